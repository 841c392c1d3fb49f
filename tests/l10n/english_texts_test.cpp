// The English texts whose forms and joins other code relies on.

#include "l10n/app_localizations.h"
#include "l10n/l10n.h"
#include "l10n/pseudo_locale.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <map>
#include <string>

namespace quill::l10n {
namespace {

// Looks the catalogue up on each call and hands back shared ownership. In `make(*english())` the
// temporary pointer lives until the end of the full expression, so the reference passed to the
// accessor stays valid for the call. Code that keeps such a reference across statements must hold
// the pointer in a variable first, as the later tests do.
std::shared_ptr<const AppLocalizations> english() {
    return lookupAppLocalizations({QStringLiteral("en"), {}});
}

// One row of the table below. The generic lambdas there take `auto& t`, which becomes `const
// AppLocalizations&` through the signature of `make`, so a row can only call const accessors.
struct TextCase {
    const char* what;
    std::function<QString(const AppLocalizations&)> make;
    QString expected;
};

// Holds no state; it only binds the parameter type, so that one TEST_P body runs once for each
// table row. The default instance names end in the row's position, so a row inserted in the middle
// shifts the numbers of those after it.
class EnglishText : public testing::TestWithParam<TextCase> {};

TEST_P(EnglishText, Reads) {
    // The accessor returns a QString by value, so the result doesn't depend on the catalogue
    // pointer created inside this expression.
    EXPECT_EQ(GetParam().make(*english()), GetParam().expected);
}

// At namespace scope, so the table's lambdas can use it without a capture.
const QString kFocus = QStringLiteral("Focus");
// Stands for an argument with no text. The rows using it show that the fixed words around the
// argument stay as they are: "About " keeps its trailing space and "In ." keeps its full stop.
const QString kEmpty;

INSTANTIATE_TEST_SUITE_P(
    Texts, EnglishText,
    testing::Values(
        TextCase{"cues 0", [](auto& t) { return t.editorCueCount(0); }, "0 cues"},
        TextCase{"cues 1", [](auto& t) { return t.editorCueCount(1); }, "1 cue"},
        TextCase{"cues 2", [](auto& t) { return t.editorCueCount(2); }, "2 cues"},
        TextCase{"cues -3", [](auto& t) { return t.editorCueCount(-3); }, "-3 cues"},
        TextCase{"timeline 1", [](auto& t) { return t.editorTimelineLabel(1, "25 min"); },
                 "Timeline, 1 period, 25 min. Tap a block to change it."},
        TextCase{"timeline 3", [](auto& t) { return t.editorTimelineLabel(3, "1 h"); },
                 "Timeline, 3 periods, 1 h. Tap a block to change it."},
        TextCase{"round suffix", [](auto& t) { return t.editorRoundSuffix(2, 4); },
                 QStringLiteral(" \u00B7 Round 2 of 4")},
        TextCase{"skipped row", [](auto& t) { return t.editorSkippedRow(kFocus, 3); },
                 "Focus, round 3"},
        TextCase{"info about empty", [](auto& t) { return t.infoAbout(kEmpty); }, "About "},
        TextCase{"cue in empty", [](auto& t) { return t.editorCueIn(kEmpty); }, "In ."},
        TextCase{"periods 0", [](auto& t) { return t.textModePeriodCount(0); }, "0 periods"},
        TextCase{"periods 1", [](auto& t) { return t.textModePeriodCount(1); }, "1 period"},
        TextCase{"periods 2", [](auto& t) { return t.textModePeriodCount(2); }, "2 periods"},
        TextCase{"unknown word",
                 [](auto& t) { return t.textModeUnknownWord(kEmpty, QStringLiteral("focus")); },
                 "\"\" is not a period we know. Did you mean \"focus\"?"},
        TextCase{"use", [](auto& t) { return t.textModeUse(QStringLiteral("break")); },
                 "Use \"break\""},
        TextCase{"from by",
                 [](auto& t) {
                     // The order of the arguments matters: the first takes the possessive and the
                     // second follows it, so ("Ada", "Deep") reads "From Ada's Deep". Both are
                     // strings, so the compiler would accept them swapped, and only the expected
                     // text tells the difference.
                     return t.presetFromSourceBy(QStringLiteral("Ada"), QStringLiteral("Deep"));
                 },
                 "From Ada's Deep"},
        TextCase{"end by", [](auto& t) { return t.presetEndByTime(QStringLiteral("09:07")); },
                 "End by 09:07"},
        TextCase{"strip 0", [](auto& t) { return t.uiStripLabel(0, "0 min"); }, "0 periods, 0 min"},
        TextCase{"strip 1", [](auto& t) { return t.uiStripLabel(1, "25 min"); },
                 "1 period, 25 min"},
        TextCase{"strip 2 running", [](auto& t) { return t.uiStripLabelRunning(2, "30 min"); },
                 "2 periods, 30 min, in progress"},
        TextCase{"rounds 1", [](auto& t) { return t.modelsRounds(1); },
                 QStringLiteral("\u00D71 round")},
        TextCase{"rounds 4", [](auto& t) { return t.modelsRounds(4); },
                 QStringLiteral("\u00D74 rounds")},
        TextCase{"for some 1", [](auto& t) { return t.scenesForSomeCount(1); },
                 QStringLiteral(" \u00B7 1 for some periods")},
        TextCase{"steps 1", [](auto& t) { return t.setupStepsLeft(1); }, "1 step left"},
        TextCase{"steps 7", [](auto& t) { return t.setupStepsLeft(7); }, "7 steps left"},
        TextCase{"percent", [](auto& t) { return t.setupPercent(13); }, "Your set-up is 13% done"},
        TextCase{"page", [](auto& t) { return t.introPage(1, 3); }, "Page 1 of 3"},
        TextCase{"brand", [](auto& t) { return t.batteryBrandBody(QStringLiteral("Samsung")); },
                 "Samsung phones can stop apps in the background to save battery. That can make "
                 "alarms late or silent."},
        TextCase{"two lines", [](auto& t) { return t.onboardingTitle(); },
                 "Pick a rhythm.\nPress start."},
        TextCase{"ellipsis", [](auto& t) { return t.presetEndByPick(); },
                 QStringLiteral("End by\u2026")},
        TextCase{"app name", [](auto& t) { return t.appName(); }, "Quillmere"},
        // The messages with unusual forms: zero, two, other alone, and a select
        // between two plurals of one count.
        TextCase{"live 0", [](auto& t) { return t.groupsLive(0); }, "Room open"},
        TextCase{"live 1", [](auto& t) { return t.groupsLive(1); }, "1 person focusing together"},
        TextCase{"live 3", [](auto& t) { return t.groupsLive(3); }, "3 people focusing together"},
        TextCase{"distractions 1", [](auto& t) { return t.nudgeDistractions(1); },
                 "Picked up the phone once during focus."},
        TextCase{"distractions 2", [](auto& t) { return t.nudgeDistractions(2); },
                 "Picked up the phone twice during focus."},
        TextCase{"distractions 3", [](auto& t) { return t.nudgeDistractions(3); },
                 "Picked up the phone 3 times during focus."},
        TextCase{"here 1", [](auto& t) { return t.roomsHereCount(1); }, "1 here"},
        TextCase{"here 0", [](auto& t) { return t.roomsHereCount(0); }, "0 here"},
        TextCase{"members class 1",
                 [](auto& t) { return t.groupsMemberCount(QStringLiteral("class"), 1); },
                 "1 student"},
        TextCase{"members enum class 2",
                 [](auto& t) { return t.groupsMemberCount(QStringLiteral("GroupKind.class"), 2); },
                 "2 students"},
        TextCase{"members team 1",
                 [](auto& t) { return t.groupsMemberCount(QStringLiteral("team"), 1); },
                 "1 member"},
        TextCase{"members other 0",
                 [](auto& t) { return t.groupsMemberCount(QStringLiteral(""), 0); }, "0 members"},
        // This device knows only which address it asked a link for, not whose link
        // it was given.
        TextCase{"link asked here",
                 [](auto& t) { return t.accountLinkConfirmFor(QStringLiteral("ada@example.com")); },
                 "This device asked for a sign-in link for ada@example.com. Signing in backs up "
                 "this device's presets and history to the account this link belongs to."}));

// Keys that repeat another key read exactly like it, in English and in the
// pseudo-locale, wherever both keys exist.
TEST(RepeatedKeys, ReadLikeTheKeyTheyRepeat) {
    // The path is joined at compile time, so QUILL_SOURCE_DIR must be a string literal, and the
    // source tree must still be there when the test runs.
    QFile f(QStringLiteral(QUILL_SOURCE_DIR "/src/l10n/texts/en/repeated.json"));
    // ASSERT rather than EXPECT, because nothing after it means anything without the file; it
    // leaves the test at once.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Malformed JSON raises no error here: fromJson gives a null document, whose object is empty.
    // The loop below would then do nothing, and the check on `compared` is what turns that into a
    // failure.
    const QJsonObject repeats = QJsonDocument::fromJson(f.readAll()).object();
    // Maps a key's name to its position in getterKeys(). getterText() takes that position, not the
    // name, so the two must share one order.
    std::map<std::string, std::size_t> index;
    const auto keys = AppLocalizations::getterKeys();
    for (std::size_t i = 0; i < keys.size(); ++i) index[keys[i]] = i;

    // Kept in a variable for the whole test, since both the loop over the file and the accessor
    // checks after it read from it.
    const auto xa = lookupAppLocalizations({QStringLiteral("en"), QStringLiteral("XA")});
    // Counts the pairs really compared, as opposed to entries read from the file.
    int compared = 0;
    // Each entry maps a repeating key to an object whose "sameAs" names the key it repeats.
    for (auto it = repeats.begin(); it != repeats.end(); ++it) {
        const auto key = index.find(it.key().toStdString());
        // An entry without a "sameAs" string doesn't stop the chain: each step yields an empty
        // value, and the lookup is made with an empty name.
        const auto target =
            index.find(it.value().toObject().value(u"sameAs").toString().toStdString());
        // Both ends must be getters for getterText() to reach them, so an entry with either end
        // absent from the index is passed over without a failure.
        if (key == index.end() || target == index.end()) continue;
        // The two texts are compared with each other, not with a fixed wording, so rewording both
        // together keeps this passing. The fixed wordings are checked from the .tsv list further
        // down.
        EXPECT_EQ(english()->getterText(key->second), english()->getterText(target->second))
            << key->first;
        // Checked separately because agreement in English doesn't prove agreement in the second
        // catalogue.
        EXPECT_EQ(xa->getterText(key->second), xa->getterText(target->second)) << key->first;
        ++compared;
    }
    // Keeps the test from passing with nothing checked, which would happen if the file parsed to
    // nothing or if its names no longer matched any getter.
    EXPECT_GT(compared, 0);

    // These pairs are called through their named accessors rather than by position, so they also
    // cover presetFrom, presetRowFrom and presetFromSource, which take an argument and can't be
    // read through getterText().
    const QString from = QStringLiteral("Alex");
    // Both elements must have the same shared_ptr type for the braced list to deduce. The list
    // holds its own copies of the pointers, which keeps both catalogues alive through the loop.
    for (const auto& texts : {english(), xa}) {
        EXPECT_EQ(texts->presetFrom(from), texts->presetFromSource(from));
        EXPECT_EQ(texts->presetRowFrom(from), texts->presetFromSource(from));
        EXPECT_EQ(texts->homeTabFocus(), texts->homeTitle());
        EXPECT_EQ(texts->kindFocus(), texts->homeTitle());
        EXPECT_EQ(texts->scenesFocus(), texts->homeTitle());
        EXPECT_EQ(texts->groupsFocus(), texts->homeTitle());
    }
    // The equalities above would also hold if both sides were wrong in the same way. This ties one
    // of them to pseudoText() of the English word, and through the loop's equalities the same text
    // is then expected of homeTitle, homeTabFocus, scenesFocus and groupsFocus.
    EXPECT_EQ(xa->kindFocus(), pseudoText(u"Focus"));
}

// Pairs a method with the one it repeats. Rows are filled by position, and `repeat` and `original`
// have the same type, so the compiler can't notice if they are exchanged.
struct RepeatedMethod {
    // Only labels a failure message. It isn't looked up, so a misspelt name here changes no
    // result.
    const char* key;
    std::function<QString(const AppLocalizations&)> repeat;
    std::function<QString(const AppLocalizations&)> original;
    // Both methods must give exactly this in English; the pseudo-locale has no literal of its own
    // to compare with.
    QString english;
};

// Methods that repeat another key's message give its text for the same arguments,
// in English and in the pseudo-locale.
TEST(RepeatedKeys, MethodsReadLikeTheMethodTheyRepeat) {
    // The arguments are chosen to differ, "Alpha" from "Beta" and 2 from 4, so that a swapped,
    // dropped or doubled argument changes the result. With equal arguments, "Alpha: Beta" and
    // "Beta: Alpha" could not be told apart. Each row passes the same arguments to both of its
    // methods; otherwise the comparison in the pseudo-locale would fail for a reason unrelated to
    // the messages.
    const RepeatedMethod methods[] = {
        {"alarmBackTo",
         [](const AppLocalizations& t) { return t.alarmBackTo(QStringLiteral("Alpha")); },
         [](const AppLocalizations& t) { return t.desktopBackTo(QStringLiteral("Alpha")); },
         QStringLiteral("Back to Alpha")},
        {"alarmStartQuestion",
         [](const AppLocalizations& t) { return t.alarmStartQuestion(QStringLiteral("Alpha")); },
         [](const AppLocalizations& t) { return t.runStartQuestion(QStringLiteral("Alpha")); },
         QStringLiteral("Start Alpha?")},
        {"alarmTitleLine",
         [](const AppLocalizations& t) {
             return t.alarmTitleLine(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         [](const AppLocalizations& t) {
             // roomsMemberLine is compared with this method too, so a new wording here affects
             // both rows.
             return t.examPlanSessionTitle(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         QStringLiteral("Alpha: Beta")},
        {"breakLeftIn",
         [](const AppLocalizations& t) {
             return t.breakLeftIn(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         [](const AppLocalizations& t) {
             return t.runLeftIn(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         QStringLiteral("Alpha left in Beta")},
        {"editorInRoundRange", [](const AppLocalizations& t) { return t.editorInRoundRange(2, 4); },
         [](const AppLocalizations& t) { return t.tasksInRoundRange(2, 4); },
         QStringLiteral("In rounds 2 to 4")},
        {"examsRemoveTopic",
         [](const AppLocalizations& t) { return t.examsRemoveTopic(QStringLiteral("Alpha")); },
         [](const AppLocalizations& t) { return t.tasksRemove(QStringLiteral("Alpha")); },
         QStringLiteral("Remove Alpha")},
        {"focusWeekPair",
         [](const AppLocalizations& t) {
             return t.focusWeekPair(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         [](const AppLocalizations& t) {
             // The same original serves focusWeekPair, scenesPair and tasksPair. Despite its name
             // it takes two strings and only joins them with a comma and a space.
             return t.tasksPeriodRounds(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         QStringLiteral("Alpha, Beta")},
        {"frameAt",
         [](const AppLocalizations& t) {
             return t.frameAt(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         [](const AppLocalizations& t) {
             // Five rows lean on missedWhen: frameAt, historyAt, missedAt, plannerAt and prayerAt.
             // Changing its English wording means changing all five and their expected texts
             // together.
             return t.missedWhen(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         QStringLiteral("Alpha at Beta")},
        {"frameNext",
         [](const AppLocalizations& t) {
             return t.frameNext(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         [](const AppLocalizations& t) {
             return t.runNext(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         QStringLiteral("Next: Alpha, Beta")},
        {"groupsDeleteQuestion",
         [](const AppLocalizations& t) { return t.groupsDeleteQuestion(QStringLiteral("Alpha")); },
         [](const AppLocalizations& t) { return t.presetDeleteTitle(QStringLiteral("Alpha")); },
         QStringLiteral("Delete Alpha?")},
        {"historyAt",
         [](const AppLocalizations& t) {
             return t.historyAt(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         [](const AppLocalizations& t) {
             return t.missedWhen(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         QStringLiteral("Alpha at Beta")},
        {"historyCalendarLabel",
         [](const AppLocalizations& t) {
             return t.historyCalendarLabel(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         [](const AppLocalizations& t) {
             // The join is a single space with no punctuation, so an extra space or a comma in
             // either message fails the row.
             return t.insightsBestTimeLabel(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         QStringLiteral("Alpha Beta")},
        {"missedAt",
         [](const AppLocalizations& t) {
             return t.missedAt(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         [](const AppLocalizations& t) {
             return t.missedWhen(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         QStringLiteral("Alpha at Beta")},
        {"missedMoveTo",
         [](const AppLocalizations& t) { return t.missedMoveTo(QStringLiteral("Alpha")); },
         [](const AppLocalizations& t) { return t.tasksMoveTo(QStringLiteral("Alpha")); },
         QStringLiteral("Move to Alpha")},
        {"plannerAt",
         [](const AppLocalizations& t) {
             return t.plannerAt(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         [](const AppLocalizations& t) {
             return t.missedWhen(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         QStringLiteral("Alpha at Beta")},
        {"prayerAt",
         [](const AppLocalizations& t) {
             return t.prayerAt(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         [](const AppLocalizations& t) {
             return t.missedWhen(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         QStringLiteral("Alpha at Beta")},
        {"presetFrom",
         [](const AppLocalizations& t) { return t.presetFrom(QStringLiteral("Alpha")); },
         [](const AppLocalizations& t) { return t.presetFromSource(QStringLiteral("Alpha")); },
         QStringLiteral("From Alpha")},
        {"presetRowFrom",
         [](const AppLocalizations& t) { return t.presetRowFrom(QStringLiteral("Alpha")); },
         [](const AppLocalizations& t) { return t.presetFromSource(QStringLiteral("Alpha")); },
         QStringLiteral("From Alpha")},
        {"presetStartTotal",
         [](const AppLocalizations& t) { return t.presetStartTotal(QStringLiteral("Alpha")); },
         [](const AppLocalizations& t) { return t.runWithStartTotal(QStringLiteral("Alpha")); },
         QStringLiteral("Start \u00B7 Alpha")},
        {"roomsMemberLine",
         [](const AppLocalizations& t) {
             return t.roomsMemberLine(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         [](const AppLocalizations& t) {
             return t.examPlanSessionTitle(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         QStringLiteral("Alpha: Beta")},
        {"roomsRemoveQuestion",
         [](const AppLocalizations& t) { return t.roomsRemoveQuestion(QStringLiteral("Alpha")); },
         [](const AppLocalizations& t) { return t.examsRemoveTitle(QStringLiteral("Alpha")); },
         QStringLiteral("Remove Alpha?")},
        {"runPeriodRound",
         [](const AppLocalizations& t) { return t.runPeriodRound(QStringLiteral("Alpha"), 2, 4); },
         [](const AppLocalizations& t) {
             return t.alarmPeriodRound(QStringLiteral("Alpha"), 2, 4);
         },
         QStringLiteral("Alpha \u00B7 Round 2 of 4")},
        {"scenesPair",
         [](const AppLocalizations& t) {
             return t.scenesPair(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         [](const AppLocalizations& t) {
             return t.tasksPeriodRounds(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         QStringLiteral("Alpha, Beta")},
        {"scenesRound", [](const AppLocalizations& t) { return t.scenesRound(2); },
         [](const AppLocalizations& t) { return t.tasksRound(2); }, QStringLiteral("round 2")},
        {"scenesRounds", [](const AppLocalizations& t) { return t.scenesRounds(2, 4); },
         [](const AppLocalizations& t) { return t.tasksRounds(2, 4); },
         QStringLiteral("rounds 2 to 4")},
        {"taskAppsDisconnectQuestion",
         [](const AppLocalizations& t) {
             return t.taskAppsDisconnectQuestion(QStringLiteral("Alpha"));
         },
         [](const AppLocalizations& t) {
             return t.calendarSyncDisconnectQuestion(QStringLiteral("Alpha"));
         },
         QStringLiteral("Disconnect Alpha?")},
        {"tasksPair",
         [](const AppLocalizations& t) {
             return t.tasksPair(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         [](const AppLocalizations& t) {
             return t.tasksPeriodRounds(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         QStringLiteral("Alpha, Beta")},
        {"trayCountingUp",
         [](const AppLocalizations& t) { return t.trayCountingUp(QStringLiteral("Alpha")); },
         [](const AppLocalizations& t) { return t.runCountingUp(QStringLiteral("Alpha")); },
         QStringLiteral("Alpha \u00B7 counting up")},
        {"trayLeft", [](const AppLocalizations& t) { return t.trayLeft(QStringLiteral("Alpha")); },
         [](const AppLocalizations& t) { return t.runLeft(QStringLiteral("Alpha")); },
         QStringLiteral("Alpha left")},
        {"trayPeriodDone",
         [](const AppLocalizations& t) { return t.trayPeriodDone(QStringLiteral("Alpha")); },
         [](const AppLocalizations& t) { return t.runPeriodDone(QStringLiteral("Alpha")); },
         QStringLiteral("Alpha done")},
        {"traySoFar",
         [](const AppLocalizations& t) { return t.traySoFar(QStringLiteral("Alpha")); },
         [](const AppLocalizations& t) { return t.runSoFar(QStringLiteral("Alpha")); },
         QStringLiteral("Alpha so far")},
        {"trayStart",
         [](const AppLocalizations& t) { return t.trayStart(QStringLiteral("Alpha")); },
         [](const AppLocalizations& t) { return t.alarmStartPeriod(QStringLiteral("Alpha")); },
         QStringLiteral("Start Alpha")},
        {"voicePeriodLine",
         [](const AppLocalizations& t) {
             return t.voicePeriodLine(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         [](const AppLocalizations& t) {
             // This text ends in a full stop, "Alpha, Beta.", which sets it apart from the "Alpha,
             // Beta" of tasksPeriodRounds; the two originals aren't interchangeable.
             return t.voicePeriodLength(QStringLiteral("Alpha"), QStringLiteral("Beta"));
         },
         QStringLiteral("Alpha, Beta.")},
    };
    const auto xa = lookupAppLocalizations({QStringLiteral("en"), QStringLiteral("XA")});
    // By reference, so the two std::function members of each row aren't copied on each pass.
    for (const RepeatedMethod& m : methods) {
        // Checking each side against the literal, instead of one against the other, shows in the
        // failure which of the two methods moved away from the wording.
        EXPECT_EQ(m.repeat(*english()), m.english) << m.key;
        EXPECT_EQ(m.original(*english()), m.english) << m.key;
        // Here the two sides can only be compared with each other. A failure on this line alone
        // means that the English messages agree while their pseudo-locale forms don't.
        EXPECT_EQ(m.repeat(*xa), m.original(*xa)) << m.key;
    }
}

// The English texts of the repeating getters, listed with them (key, a tab, text):
// the keys they repeat must read exactly so.
TEST(RepeatedKeys, ReadTheirListedEnglishText) {
    QFile f(QStringLiteral(QUILL_SOURCE_DIR "/tests/l10n/repeated_english.tsv"));
    // Text mode turns a CRLF line ending into a single newline. Without it, a file with CRLF
    // endings would leave a carriage return at the end of each text, since only one character is
    // cut off below.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    // The same name-to-position map as in the first test, needed because the list names its keys
    // while getterText() wants a position.
    std::map<std::string, std::size_t> index;
    const auto keys = AppLocalizations::getterKeys();
    for (std::size_t i = 0; i < keys.size(); ++i) index[keys[i]] = i;
    // Held once for the whole loop instead of being looked up again for each line.
    const auto en = english();
    int listed = 0;
    while (!f.atEnd()) {
        // readLine() keeps the newline and chopped(1) removes it, so "kindFocus", a tab, "Focus"
        // and a newline split into exactly two parts. The last character goes whatever it is, so
        // the final line must end in a newline too, or its text would lose a letter.
        const QStringList parts = QString::fromUtf8(f.readLine()).chopped(1).split(u'\t');
        // Guards parts[1] below. A blank line gives one part and a text containing a tab gives
        // three; either one ends the test here instead of reading past the list or comparing half
        // a text.
        ASSERT_EQ(parts.size(), 2);
        // Counted before the lookup, so a row whose key isn't found still adds to the total.
        ++listed;
        const auto it = index.find(parts[0].toStdString());
        if (it == index.end()) continue;  // its text arrives with another area's file
        EXPECT_EQ(en->getterText(it->second), parts[1]) << it->first;
    }
    // Catches rows lost from or added to the list, which the loop can't notice by itself. Whoever
    // changes the number of rows in the .tsv file must change this number as well.
    EXPECT_EQ(listed, 104);
}

// Walks each position in getterKeys(), which covers the getters that no table or list above
// mentions. Messages that take arguments aren't reached this way.
TEST(EnglishTexts, NoTextIsEmpty) {
    const auto en = english();
    for (std::size_t i = 0; i < AppLocalizations::getterKeys().size(); ++i) {
        // trimmed() makes a text of nothing but spaces or line breaks count as empty. The key at
        // the same position is added to the message, since the position alone wouldn't tell which
        // text failed.
        EXPECT_FALSE(en->getterText(i).trimmed().isEmpty()) << AppLocalizations::getterKeys()[i];
    }
}

}  // namespace
}  // namespace quill::l10n
