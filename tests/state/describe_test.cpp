/*
 * Checks the short text that describe() makes of a parsed document. A table pairs documents with
 * the exact text expected, and a second test swaps the current catalogue to show that the wording
 * is taken from it.
 */
#include "state/describe.h"

#include "l10n/l10n.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::state;

struct DescribeCase {
    const char* document;
    const char* expected;
};

TEST(Describe, SummarisesDocuments) {
    // Counts follow the expanded sequence: one focus repeated 4 times reads as 4 focus periods
    // with ×4 rounds, while a repeat of 1 adds no rounds part. Breaks alone give an empty text.
    const DescribeCase cases[] = {
        {R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT25M",)"
         R"("cues":[{"at":"PT5M"},{"at":"PT10M"}]}]})",
         "1 focus period · 2 cues"},
        {R"({"format":"seq/1","sequence":[{"repeat":1,"body":[{"kind":"focus","duration":"PT1M"}]}]})",
         "1 focus period"},
        {R"({"format":"seq/1","sequence":[{"repeat":4,"body":[{"kind":"focus","duration":"PT25M"},)"
         R"({"kind":"short-break","duration":"PT5M"}]}]})",
         "4 focus periods · ×4 rounds"},
        {R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT25M","open":{}}]})",
         "1 focus period · until you stop"},
        {R"({"format":"seq/1","sequence":[{"kind":"short-break","duration":"PT5M"}]})", ""},
        {R"({"format":"seq/1","sequence":"x"})", "Cannot be read"},
        {R"([])", "Cannot be read"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(Json::parse(c.document)).toStdString(), c.expected) << c.document;
    }
}

TEST(Describe, ReadsTheCurrentCatalogue) {
    const auto english = l10n::current();
    const auto pseudo = l10n::lookupAppLocalizations({QStringLiteral("en"), QStringLiteral("XA")});
    l10n::setCurrent(pseudo);
    const QString text = describe(Json::parse(R"({"format":"seq/1","sequence":"x"})"));
    // Put back before the checks, so tests that run later find the catalogue unchanged; text is
    // already built by then.
    l10n::setCurrent(english);
    EXPECT_EQ(text, pseudo->modelsCannotRead());
    EXPECT_NE(text, english->modelsCannotRead());
}
