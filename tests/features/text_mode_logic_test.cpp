/*
 * Checks the pure text functions behind the text mode: finding a spelling fix from a parser
 * message, applying it, measuring edit distance and inserting snippets. Most tests run a table of
 * cases and stream the case's name or inputs on a mismatch, so one failing row does not hide the
 * rest. A fix travels as a TypoFix from suggestFix to applyFix, and two tests feed in the real
 * parser's message to prove that both agree on where a word starts. No state is shared between
 * tests.
 */
#include "features/text/text_mode_logic.h"

#include "engine/text.h"
#include "engine/types.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quill::features::text;

namespace {

struct FixCase {
    const char* name;
    QString text;
    QString message;
    // Empty when no suggestion may be made, which is as much a tested result as a fix.
    std::optional<TypoFix> fix;
};

// The parser's own message for `text`, or "" when it parses.
QString parserMessage(const QString& text) {
    // Only the error matters here, so the parsed result is dropped. An empty return therefore
    // means success, which the tests below rely on.
    try {
        quill::engine::parseText(text.toStdString());
    } catch (const quill::engine::SeqError& error) {
        return QString::fromStdString(error.message());
    }
    return {};
}

}  // namespace

TEST(SuggestFix, Table) {
    // The messages are made up and their wording varies, since the column is what counts. It is
    // 1-based while TypoFix holds a 0-based offset: "column 12" gives 11, where "brk" starts after
    // the ten characters of "focus 25m," and a blank.
    const FixCase cases[] = {
        {"misspelt focus", "focsu 25m", "unknown word at column 1", TypoFix{"focsu", "focus", 0}},
        {"typed case kept", "Brek 5m", "unknown word at column 1", TypoFix{"Brek", "break", 0}},
        {"later word", "focus 25m, brk 5m", "x at column 12", TypoFix{"brk", "break", 11}},
        {"exact period word", "focus 25m", "bad at column 1", std::nullopt},
        {"distance three", "zzzzz 5m", "bad at column 1", std::nullopt},
        {"column past the end", "focus", "ended at column 6", std::nullopt},
        {"no column", "focsu 25m", "the sequence is empty", std::nullopt},
        {"digit there", "focus 2x5m", "bad at column 7", std::nullopt},
        {"blank there", "focus  5m", "bad at column 6", std::nullopt},
        {"column zero", "focsu", "bad at column 0", std::nullopt},
        {"tie keeps the earlier word", "lon 5m", "bad at column 1", TypoFix{"lon", "long", 0}},
        // Columns count UTF-16 units: "é" is one unit, "𝄞" two.
        {"after accented label", "\"é\" focsu 5m", "bad at column 5", TypoFix{"focsu", "focus", 4}},
        {"after astral character", "\"𝄞\" brek 5m", "bad at column 6", TypoFix{"brek", "break", 5}},
    };
    for (const FixCase& c : cases) {
        EXPECT_EQ(suggestFix(c.text, c.message), c.fix) << c.name;
    }
}

// Ties the suggestion to the engine's real message, so a change in how the parser words or counts
// its column fails here even if the table above still passes.
TEST(SuggestFix, UsesTheParsersOwnColumn) {
    const QString text = QStringLiteral("focus 25m, brek 5m");
    const QString message = parserMessage(text);
    ASSERT_FALSE(message.isEmpty());
    const std::optional<TypoFix> fix = suggestFix(text, message);
    ASSERT_TRUE(fix.has_value()) << message.toStdString();
    EXPECT_EQ(applyFix(text, *fix), QStringLiteral("focus 25m, break 5m"));
    EXPECT_TRUE(parserMessage(applyFix(text, *fix)).isEmpty());
}

TEST(ApplyFix, ReplacesTheWordWhereTheErrorIsNotAnEarlierOne) {
    // "brek" also stands inside the quoted label before the faulty word.
    const QString text = QStringLiteral("focus \"brek time\" 25m, brek 5m");
    const QString message = parserMessage(text);
    const std::optional<TypoFix> fix = suggestFix(text, message);
    ASSERT_TRUE(fix.has_value()) << message.toStdString();
    // The quoted "brek" starts at 7 and the faulty one at 23, so replacing the first match would
    // damage the label.
    EXPECT_EQ(fix->at, 23);
    EXPECT_EQ(applyFix(text, *fix), QStringLiteral("focus \"brek time\" 25m, break 5m"));
}

// A fix may be applied after the text was edited. The word must still stand at its offset: "focus"
// ends before 11, and the second text has "brak" there, so both come back as they were.
TEST(ApplyFix, LeavesATextThatChangedSinceUnchanged) {
    const TypoFix fix{"brek", "break", 11};
    EXPECT_EQ(applyFix(QStringLiteral("focus"), fix), QStringLiteral("focus"));
    EXPECT_EQ(applyFix(QStringLiteral("focus 25m, brak 5m"), fix),
              QStringLiteral("focus 25m, brak 5m"));
}

// Swapped neighbours count as two edits, not one: "focsu" to "focus" is 2. Against an empty string
// the distance is the other string's length.
TEST(EditDistance, Table) {
    struct Case {
        QString a, b;
        int distance;
    } const cases[] = {
        {"", "", 0},     {"focus", "focus", 0}, {"focsu", "focus", 2},    {"brek", "break", 1},
        {"", "long", 4}, {"long", "", 4},       {"kitten", "sitting", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editDistance(c.a, c.b), c.distance)
            << c.a.toStdString() << "/" << c.b.toStdString();
    }
}

TEST(QuickInsert, SnippetsInsertWhatTheirChipsSay) {
    struct Case {
        QString snippet, inserted;
    } const cases[] = {
        {"4x (", "4x ("},
        {"focus 25m", "focus 25m "},
        {"break 5m", "break 5m "},
        {")", ")"},
        {"cue at 15m for 20s pause", "cue at 15m for 20s pause "},
        {"end on focus", ", end on focus"},
        {", ", ", "},
    };
    // Stops the test before the loop indexes a list of another size. The order of the snippets is
    // checked too.
    ASSERT_EQ(quickSnippets().size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(quickSnippets()[i], cases[i].snippet);
        EXPECT_EQ(snippetInsertion(cases[i].snippet), cases[i].inserted);
    }
}

// The caret ends after the inserted text: replacing 11 to 19 with ten characters leaves it at 21.
// A start and end of -1 append, a reversed range is put in order, and an end past the text is
// clamped to its length.
TEST(QuickInsert, SelectionAndCaretTable) {
    struct Case {
        const char* name;
        QString text;
        int start, end;
        QString insertion;
        Inserted result;
    } const cases[] = {
        {"no selection appends", "focus 25m", -1, -1, ", ", {"focus 25m, ", 11}},
        {"caret inserts", "4x ()", 4, 4, "focus 25m ", {"4x (focus 25m )", 14}},
        {"range replaced",
         "focus 25m, break 5m",
         11,
         19,
         "break 10m ",
         {"focus 25m, break 10m ", 21}},
        {"reversed range", "abcdef", 4, 1, "X", {"aXef", 2}},
        {"range past the end clamps", "abc", 1, 99, "X", {"aX", 2}},
        {"empty text", "", 0, 0, "4x (", {"4x (", 4}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(insertAt(c.text, c.start, c.end, c.insertion), c.result) << c.name;
    }
}
