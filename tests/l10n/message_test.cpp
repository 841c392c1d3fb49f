/*
 * Checks the message syntax in two stages: parseMessage turns a pattern into a Message or returns
 * nothing, and formatMessage fills it with arguments for a locale. Most tests go through the
 * format helper, which runs both stages; the malformed patterns go to the parser alone. Tables of
 * cases cover the plural and select choices, and separate tests cover joining, nesting and
 * quoting.
 */
#include "l10n/message.h"

#include <gtest/gtest.h>

#include <vector>

namespace quill::l10n {
namespace {

QString format(const char16_t* source, std::vector<MessageArg> args, QStringView locale = u"en") {
    // The parser is told how many arguments there will be, so it can refuse an index beyond them
    // before any formatting happens.
    const std::optional<Message> m =
        parseMessage(QStringView(source), static_cast<int>(args.size()));
    // A failed parse is recorded with its pattern, and the early return then keeps the empty
    // optional from being dereferenced.
    EXPECT_TRUE(m.has_value()) << QString::fromUtf16(source).toStdString();
    if (!m) return {};
    return formatMessage(*m, args, locale);
}

struct PluralCase {
    const char16_t* source;
    const char16_t* locale;
    int64_t count;
    const char16_t* expected;
};

class PluralChoice : public testing::TestWithParam<PluralCase> {};

// The count serves both as the selector and as the value printed by {0} inside the chosen form.
TEST_P(PluralChoice, ChoosesTheFormOfTheCount) {
    const PluralCase& c = GetParam();
    EXPECT_EQ(format(c.source, {MessageArg(c.count)}, c.locale), QString::fromUtf16(c.expected));
}

// These patterns differ in which explicit forms they offer beside the required other: one; one and
// two; zero and one; or none.
constexpr const char16_t* kOneOther = u"{0,plural,one{1 cue}other{{0} cues}}";
constexpr const char16_t* kOneTwo = u"{0,plural,one{once}two{twice}other{{0} times}}";
constexpr const char16_t* kZeroOne = u"{0,plural,zero{Room open}one{1 here}other{{0} here}}";
constexpr const char16_t* kOtherOnly = u"{0,plural,other{{0} here}}";

// Explicit forms for 0, 1 and 2 win in every locale tried, even where the language has no such
// plural category: English 2 gives "twice" and 0 gives "Room open". A count without its own form
// takes other, so 0 with kOneOther gives "0 cues". The sign counts too: -1 gives "-1 cues", not
// the singular.
INSTANTIATE_TEST_SUITE_P(
    Counts, PluralChoice,
    testing::Values(
        PluralCase{kOneOther, u"en", 0, u"0 cues"}, PluralCase{kOneOther, u"en", 1, u"1 cue"},
        PluralCase{kOneOther, u"en", 2, u"2 cues"}, PluralCase{kOneOther, u"en", 3, u"3 cues"},
        PluralCase{kOneOther, u"en", -1, u"-1 cues"}, PluralCase{kOneOther, u"en_XA", 1, u"1 cue"},
        // Languages without plural rules: explicit forms only for their own counts.
        PluralCase{kOneOther, u"yo", 0, u"0 cues"}, PluralCase{kOneOther, u"yo", 1, u"1 cue"},
        PluralCase{kOneOther, u"ha", 2, u"2 cues"}, PluralCase{kOneOther, u"ig", 3, u"3 cues"},
        PluralCase{kOneTwo, u"en", 1, u"once"}, PluralCase{kOneTwo, u"en", 2, u"twice"},
        PluralCase{kOneTwo, u"pcm", 2, u"twice"}, PluralCase{kOneTwo, u"en", 3, u"3 times"},
        PluralCase{kZeroOne, u"en", 0, u"Room open"}, PluralCase{kZeroOne, u"yo", 0, u"Room open"},
        PluralCase{kZeroOne, u"en", 1, u"1 here"}, PluralCase{kZeroOne, u"en", 2, u"2 here"},
        PluralCase{kOtherOnly, u"en", 1, u"1 here"}, PluralCase{kOtherOnly, u"en", 0, u"0 here"},
        PluralCase{kOtherOnly, u"en", -5, u"-5 here"}));

struct SelectCase {
    const char16_t* value;
    const char16_t* expected;
};

class SelectChoice : public testing::TestWithParam<SelectCase> {};

TEST_P(SelectChoice, ChoosesTheCaseOfTheValue) {
    const QString value = QString::fromUtf16(GetParam().value);
    EXPECT_EQ(format(u"New {0,select,class{class}team{team}other{group}}!", {MessageArg(value)}),
              QString::fromUtf16(GetParam().expected));
}

// A dotted value is matched by what follows its last dot: "a.b.class" selects class, while "team."
// leaves nothing to match and falls to other. Matching is case-sensitive, so "Class" also falls to
// other.
INSTANTIATE_TEST_SUITE_P(
    Values, SelectChoice,
    testing::Values(SelectCase{u"class", u"New class!"}, SelectCase{u"team", u"New team!"},
                    SelectCase{u"club", u"New group!"}, SelectCase{u"", u"New group!"},
                    SelectCase{u"GroupKind.team", u"New team!"},
                    SelectCase{u"a.b.class", u"New class!"}, SelectCase{u"team.", u"New group!"},
                    SelectCase{u"Class", u"New group!"}));

TEST(Message, JoinsPiecesAndParametersInTheirOrder) {
    EXPECT_EQ(format(u"From {1} wey {0} make",
                     {MessageArg(QStringLiteral("Ada")), MessageArg(QStringLiteral("Deep"))}),
              QStringLiteral("From Deep wey Ada make"));
    // An empty text leaves the fixed pieces as they stand, spaces included.
    EXPECT_EQ(format(u"About {0}", {MessageArg(QString())}), QStringLiteral("About "));
    EXPECT_EQ(format(u"In {0}.", {MessageArg(QString())}), QStringLiteral("In ."));
    // This number is one beyond 2^53 in size, which a double cannot hold, so a detour through
    // floating point would change the last digit.
    EXPECT_EQ(format(u"{0}", {MessageArg(int64_t{-9007199254740993})}),
              QStringLiteral("-9007199254740993"));
}

TEST(Message, PluralMayBeOnePieceOfALargerMessageAndNest) {
    // Argument 0 is used twice, once in the outer plural and again inside the class case of the
    // select. A count of 1 must therefore give both "1 period" and "a class", and 4 both "4
    // periods" and "classes".
    const char16_t* source =
        u"Timeline, {0,plural,one{1 period}other{{0} periods}}, {1}. "
        u"{2,select,class{{0,plural,one{a class}other{classes}}}other{x}}";
    EXPECT_EQ(format(source, {MessageArg(int64_t{1}), MessageArg(QStringLiteral("25 min")),
                              MessageArg(QStringLiteral("class"))}),
              QStringLiteral("Timeline, 1 period, 25 min. a class"));
    EXPECT_EQ(format(source, {MessageArg(int64_t{4}), MessageArg(QStringLiteral("2 h")),
                              MessageArg(QStringLiteral("class"))}),
              QStringLiteral("Timeline, 4 periods, 2 h. classes"));
}

TEST(Message, ApostrophesQuoteBracesOnly) {
    EXPECT_EQ(format(u"From {0}'s {1}",
                     {MessageArg(QStringLiteral("Ada")), MessageArg(QStringLiteral("Deep"))}),
              QStringLiteral("From Ada's Deep"));
    // An apostrophe before a brace opens a quoted stretch up to the next apostrophe, and a doubled
    // one prints a single apostrophe. The one in "{0}'s" above does neither and stays as written.
    EXPECT_EQ(format(u"a '{'b'}' it''s", {}), QStringLiteral("a {b} it's"));
}

TEST(Message, RefusesMalformedMessages) {
    const char16_t* bad[] = {
        u"{0",
        u"}",
        u"{1}",                // only one argument
        u"{0,plural,one{x}}",  // no other form
        u"{0,select,class{x}}",
        u"{0,choice,other{x}}",
        u"'{ unclosed",
        u"{x}",
    };
    // Each pattern is parsed with one argument declared, so {0} would be valid and {1} is out of
    // range. Refusal means an empty optional, not an exception.
    for (const char16_t* source : bad) {
        EXPECT_FALSE(parseMessage(QStringView(source), 1).has_value())
            << QString::fromUtf16(source).toStdString();
    }
}

}  // namespace
}  // namespace quill::l10n
