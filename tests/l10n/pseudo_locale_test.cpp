/*
 * Checks how English catalogue texts turn into the accented, lengthened and bracketed texts of
 * en_XA. The tests climb from one stretch of text to a whole catalogue: pseudoRun accents a run
 * and appends number words, pseudoMessage does this to the runs of a parsed message and brackets
 * the whole, and lookupAppLocalizations serves the outcome for en with XA. Parameter values go in
 * after the transformation, so they come out plain. The expected strings are spelled out, so a
 * change to the accents or the padding rule has to be carried into them by hand.
 */
#include "l10n/pseudo_locale.h"

#include "l10n/app_localizations.h"
#include "l10n/l10n.h"

#include <gtest/gtest.h>

#include <vector>

namespace quill::l10n {
namespace {

// One run and its expected result, both as null-terminated UTF-16, whose length is found by
// looking for the terminator. The cases hold string literals, which outlive the tests.
struct RunCase {
    const char16_t* english;
    const char16_t* pseudo;
};

class PseudoRun : public testing::TestWithParam<RunCase> {};

// A single run gets no brackets; those belong to the whole message and are checked in the
// PseudoMessage tests.
TEST_P(PseudoRun, AccentsAndPadsTheRun) {
    EXPECT_EQ(pseudoRun(QStringView(GetParam().english)), QString::fromUtf16(GetParam().pseudo));
}

// The letter q is outside the accent table, so runs of q come back unchanged and show the padding
// alone. The count takes in everything but spaces: "Play once" has 8 such characters and gets two
// words, while "Usual" has 5 and gets one.
INSTANTIATE_TEST_SUITE_P(
    Runs, PseudoRun,
    testing::Values(
        RunCase{u"Usual", u"\u00DB\u0161\u00FB\u00E5\u013C one"},
        RunCase{u"Play once", u"\u00DE\u013C\u00E5\u00FD \u00F6\u00F1\u00E7\u00E9 one two"},
        // 7 characters other than spaces get one word, 8 two, 15 two, 16 three.
        RunCase{u"abcdefg", u"\u00E5\u0180\u00E7\u00F0\u00E9\u0192\u011D one"},
        RunCase{u"qqqqqqqq", u"qqqqqqqq one two"},
        RunCase{u"qqqqqqqqqqqqqqq", u"qqqqqqqqqqqqqqq one two"},
        RunCase{u"qqqqqqqqqqqqqqqq", u"qqqqqqqqqqqqqqqq one two three"},
        // Spaces do not count.
        RunCase{u"q v", u"q v one"},
        // Punctuation alone is padded; the words follow it.
        RunCase{u".", u". one"}, RunCase{u"?", u"? one"},
        RunCase{u"Something went wrong (",
                u"\u0160\u00F6\u0271\u00E9\u0163\u0125\u00EE\u00F1\u011D \u0175\u00E9\u00F1\u0163 "
                u"\u0175\u0155\u00F6\u00F1\u011D ( one two three"},
        // Leading spaces stay in front, trailing ones after the words.
        RunCase{u" is still running",
                u" \u00EE\u0161 \u0161\u0163\u00EE\u013C\u013C \u0155\u00FB\u00F1\u00F1\u00EE\u00F1"
                u"\u011D one two"},
        RunCase{u"Added ", u"\u00C5\u00F0\u00F0\u00E9\u00F0 one "},
        // A run of spaces only stays as it is.
        RunCase{u" ", u" "}, RunCase{u"", u""},
        // Letters outside the table, digits and signs stay.
        RunCase{u"qvxBFJKMQVXZ 1 \u2019\u2026\u00B7\u203A\u00D7",
                u"qvxBFJKMQVXZ 1 \u2019\u2026\u00B7\u203A\u00D7 one two three"},
        // A line break stays; the run is padded once, at its end.
        RunCase{u"Pick.\nPress.",
                u"\u00DE\u00EE\u00E7\u0137.\n\u00DE\u0155\u00E9\u0161\u0161. one two"}));

// The eight-character steps of the short cases do not carry on for long runs: 147 characters give
// thirteen words, and the fourteenth comes at 148. From there the padding stops growing, as the
// run of 400 shows.
TEST(PseudoRun, NeverMoreThanFourteenWords) {
    const QString words = QStringLiteral(
        " one two three four five six seven eight nine ten eleven "
        "twelve thirteen fourteen");
    // Chopping 9 characters removes " fourteen" with its leading space, which leaves the padding
    // ending in "thirteen".
    EXPECT_EQ(pseudoRun(QString(147, u'q')), QString(147, u'q') + words.chopped(9));
    EXPECT_EQ(pseudoRun(QString(148, u'q')), QString(148, u'q') + words);
    EXPECT_EQ(pseudoRun(QString(400, u'q')), QString(400, u'q') + words);
}

// Takes a source text through parsing, transformation and formatting. The number of arguments is
// handed to the parser as the parameter count, so a test must pass exactly as many as its text
// uses.
QString formatPseudo(const char16_t* source, std::vector<MessageArg> args) {
    const std::optional<Message> m =
        parseMessage(QStringView(source), static_cast<int>(args.size()));
    // A failed parse is recorded here without stopping; the next line then returns an empty
    // string, so the missing message is not dereferenced.
    EXPECT_TRUE(m.has_value());
    return m ? formatMessage(pseudoMessage(*m), args, u"en_XA") : QString();
}

TEST(PseudoMessage, RunsAreCutAtParametersAndTheWholeIsBracketed) {
    const QString name = QStringLiteral("Deep work");
    // The run after the parameter is " is still running": its leading space stays in front, and
    // its 14 other characters earn two words. The name keeps its plain letters.
    EXPECT_EQ(formatPseudo(u"{0} is still running", {MessageArg(name)}),
              QStringLiteral("[Deep work \u00EE\u0161 \u0161\u0163\u00EE\u013C\u013C "
                             "\u0155\u00FB\u00F1\u00F1\u00EE\u00F1\u011D one two]"));
    // Two runs are padded separately. "Something went wrong (" has 19 characters besides spaces
    // and gets three words, ")." has 2 and gets one. The first run ends without a space, so its
    // last word touches the value: "threeE1".
    EXPECT_EQ(formatPseudo(u"Something went wrong ({0}).", {MessageArg(QStringLiteral("E1"))}),
              QStringLiteral("[\u0160\u00F6\u0271\u00E9\u0163\u0125\u00EE\u00F1\u011D "
                             "\u0175\u00E9\u00F1\u0163 \u0175\u0155\u00F6\u00F1\u011D ( one two "
                             "threeE1). one]"));
    // A space between two parameters stays one space; a text ending with a
    // parameter ends with its value and the bracket.
    EXPECT_EQ(formatPseudo(u"{0} {1}", {MessageArg(QStringLiteral("a")), MessageArg(int64_t{7})}),
              QStringLiteral("[a 7]"));
}

// Padding is counted inside the chosen form, so the forms of one message can differ in their
// number of words.
TEST(PseudoMessage, EveryFormIsTransformedOnItsOwn) {
    const char16_t* plural = u"{0,plural,one{Added 1 topic}other{Added {0} topics}}";
    // The one form writes its 1 as text, which makes "Added 1 topic" a single run of 11 characters
    // with two words at its end.
    EXPECT_EQ(formatPseudo(plural, {MessageArg(int64_t{1})}),
              QStringLiteral("[\u00C5\u00F0\u00F0\u00E9\u00F0 1 \u0163\u00F6\u00FE\u00EE\u00E7 "
                             "one two]"));
    // Here {0} splits the form into "Added " and " topics", with one word each. The trailing space
    // of the first run moves behind its word and keeps "one" apart from the 3.
    EXPECT_EQ(formatPseudo(plural, {MessageArg(int64_t{3})}),
              QStringLiteral("[\u00C5\u00F0\u00F0\u00E9\u00F0 one 3 \u0163\u00F6\u00FE\u00EE"
                             "\u00E7\u0161 one]"));
    // The keys of a select must stay unaccented, or the plain argument "team" would no longer find
    // its form.
    const char16_t* select = u"{0,select,class{Class}team{Team}other{Group}}";
    EXPECT_EQ(formatPseudo(select, {MessageArg(QStringLiteral("team"))}),
              QStringLiteral("[\u0162\u00E9\u00E5\u0271 one]"));
    // A qualified value such as "GroupKind.class" picks the same form as "class".
    EXPECT_EQ(formatPseudo(select, {MessageArg(QStringLiteral("GroupKind.class"))}),
              QStringLiteral("[\u00C7\u013C\u00E5\u0161\u0161 one]"));
    // A value that matches no key falls to the other form.
    EXPECT_EQ(formatPseudo(select, {MessageArg(QStringLiteral("x"))}),
              QStringLiteral("[\u011C\u0155\u00F6\u00FB\u00FE one]"));
}

TEST(PseudoCatalogue, IsDerivedFromEveryEnglishText) {
    const auto en = lookupAppLocalizations({QStringLiteral("en"), {}});
    const auto xa = lookupAppLocalizations({QStringLiteral("en"), QStringLiteral("XA")});
    EXPECT_EQ(xa->localeName(), QStringLiteral("en_XA"));
    // The pseudo catalogue is an English catalogue by type, so code that looks for
    // AppLocalizationsEn accepts it too.
    EXPECT_NE(dynamic_cast<const AppLocalizationsEn*>(xa.get()), nullptr);
    // The same index must mean the same text in both catalogues and in getterKeys, whose entry
    // names the text when a comparison fails.
    for (std::size_t i = 0; i < AppLocalizations::getterKeys().size(); ++i) {
        EXPECT_EQ(xa->getterText(i), pseudoText(en->getterText(i)))
            << AppLocalizations::getterKeys()[i];
    }
    // The loop above would still pass if pseudoText itself changed, since both sides would change
    // together. These literal texts pin the actual result.
    EXPECT_EQ(xa->editorSoundUsual(), QStringLiteral("[\u00DB\u0161\u00FB\u00E5\u013C one]"));
    EXPECT_EQ(xa->editorPlayOnce(),
              QStringLiteral("[\u00DE\u013C\u00E5\u00FD \u00F6\u00F1\u00E7\u00E9 one two]"));
    // Plural rules of English; the parameters are never accented.
    EXPECT_EQ(xa->editorCueCount(1), QStringLiteral("[1 \u00E7\u00FB\u00E9 one]"));
    EXPECT_EQ(xa->editorCueCount(2), QStringLiteral("[2 \u00E7\u00FB\u00E9\u0161 one]"));
    EXPECT_EQ(xa->commonStillRunning(QStringLiteral("Deep")),
              QStringLiteral("[Deep \u00EE\u0161 \u0161\u0163\u00EE\u013C\u013C "
                             "\u0155\u00FB\u00F1\u00F1\u00EE\u00F1\u011D one two]"));
}

TEST(PseudoCatalogue, GivesTheExamplesOfItsRules) {
    const auto xa = lookupAppLocalizations({QStringLiteral("en"), QStringLiteral("XA")});
    // The code 503 is a number argument and lands directly behind "three", just as the string
    // value does in the message test above.
    EXPECT_EQ(xa->cloudSomethingWrong(503),
              QStringLiteral("[\u0160\u00F6\u0271\u00E9\u0163\u0125\u00EE\u00F1\u011D "
                             "\u0175\u00E9\u00F1\u0163 \u0175\u0155\u00F6\u00F1\u011D ( one two "
                             "three503). one]"));
    EXPECT_EQ(xa->aiTopicsAdded(1),
              QStringLiteral("[\u00C5\u00F0\u00F0\u00E9\u00F0 1 \u0163\u00F6\u00FE\u00EE\u00E7 "
                             "one two]"));
    EXPECT_EQ(xa->aiTopicsAdded(12),
              QStringLiteral("[\u00C5\u00F0\u00F0\u00E9\u00F0 one 12 \u0163\u00F6\u00FE\u00EE"
                             "\u00E7\u0161 one]"));
    EXPECT_EQ(xa->groupsKind(QStringLiteral("class")),
              QStringLiteral("[\u00C7\u013C\u00E5\u0161\u0161 one]"));
    EXPECT_EQ(xa->groupsKind(QStringLiteral("GroupKind.team")),
              QStringLiteral("[\u0162\u00E9\u00E5\u0271 one]"));
    EXPECT_EQ(xa->groupsKind(QStringLiteral("club")),
              QStringLiteral("[\u011C\u0155\u00F6\u00FB\u00FE one]"));
    // A text that ends with a parameter ends with its value and the bracket.
    EXPECT_EQ(xa->infoAbout(QStringLiteral("Rounds")),
              QStringLiteral("[\u00C5\u0180\u00F6\u00FB\u0163 one Rounds]"));
}

}  // namespace
}  // namespace quill::l10n
