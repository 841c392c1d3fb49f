// The Hausa texts whose fixed fragments, word orders and shared texts the language's rules
// pin down.

#include "catalogue_cases.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quill::l10n {
namespace {

// Fetches the Hausa catalogue through the public lookup and checks it in two ways. The first table
// calls a getter with sample arguments and gives the exact text expected. The second calls two
// getters and says whether their texts must be equal or must differ, so it holds without spelling
// out the wording. Both tables feed parameterised tests that hand the catalogue and one case to
// shared helpers. A last test checks that the locale is offered, found and named.
std::shared_ptr<const AppLocalizations> hausa() {
    return lookupAppLocalizations({QStringLiteral("ha"), {}});
}

using catalogue_test::SameCase;
using catalogue_test::TextCase;

class HausaText : public testing::TestWithParam<TextCase> {};

// Runs once for each entry of the first table, so one wrong text does not hide the others.
TEST_P(HausaText, Reads) {
    // The pointer returned by hausa() is a temporary that lives until the end of this statement,
    // so the reference is valid during the call but must not be kept. The lookup must have
    // returned a catalogue, since the result is dereferenced unchecked.
    catalogue_test::expectText(*hausa(), GetParam());
}

// Passed to both getters of the "is done" pair below, so a difference there can come only from the
// texts around it. At namespace scope the lambdas can use it without a capture.
const QString kFocus = QStringLiteral("Mai da hankali");

INSTANTIATE_TEST_SUITE_P(
    Texts, HausaText,
    testing::Values(
        TextCase{"app name", [](auto& t) { return t.appName(); }, "Quillmere"},
        TextCase{"preset before its creator",
                 [](auto& t) {
                     // The creator is the first argument and the preset the second, but the preset
                     // is printed first. Two different words make a swap visible.
                     return t.presetFromSourceBy(QStringLiteral("Ada"), QStringLiteral("Deep"));
                 },
                 "Deep na Ada"},
        TextCase{"target before the amount",
                 [](auto& t) {
                     // The amount over comes first in the call and last in the text: "2 h" is the
                     // target and "10 min" the excess.
                     return t.templatesRunsOver(QStringLiteral("10 min"), QStringLiteral("2 h"));
                 },
                 QStringLiteral("Ya wuce burinka na 2 h da 10 min.")},
        TextCase{"curly quotes", [](auto& t) { return t.textModeUse(QStringLiteral("break")); },
                 QStringLiteral("Yi amfani da \u201Cbreak\u201D")},
        TextCase{"curly quotes around both words",
                 [](auto& t) {
                     // Here the order of the arguments is kept: first the word as typed, then the
                     // suggestion, each in its own pair of curly quotes.
                     return t.textModeUnknownWord(QStringLiteral("brek"), QStringLiteral("break"));
                 },
                 QStringLiteral("\u201Cbrek\u201D ba zango ne da muka sani ba. Ko kana nufin "
                                "\u201Cbreak\u201D?")},
        TextCase{"cue count after the noun, one", [](auto& t) { return t.editorCueCount(1); },
                 "Alamu 1"},
        TextCase{"cue count after the noun, other", [](auto& t) { return t.editorCueCount(3); },
                 "Alamu 3"},
        TextCase{"period count after the noun", [](auto& t) { return t.textModePeriodCount(4); },
                 "Zanguna 4"},
        TextCase{"strip label after the noun",
                 [](auto& t) { return t.uiStripLabel(3, QStringLiteral("1 h")); },
                 "Zanguna 3, 1 h"},
        TextCase{"times sign before the count", [](auto& t) { return t.modelsRounds(4); },
                 QStringLiteral("Zagaye \u00D74")},
        TextCase{"steps left after the noun", [](auto& t) { return t.setupStepsLeft(2); },
                 "Saura matakai 2"},
        TextCase{"spoken minute as a word", [](auto& t) { return t.voiceMinutes(1); },
                 QStringLiteral("minti \u0257aya")},
        TextCase{"spoken minutes with digits", [](auto& t) { return t.voiceMinutes(2); },
                 "minti 2"},
        TextCase{"day and month joined by ga",
                 [](auto& t) { return t.dateDayMonth(5, QStringLiteral("Yuni")); }, "5 ga Yuni"},
        TextCase{"long date with a comma",
                 [](auto& t) {
                     // The part after the comma has the same form as the day and month case above,
                     // with "ga" between 5 and Yuni.
                     return t.dateLong(QStringLiteral("Litinin"), 5, QStringLiteral("Yuni"));
                 },
                 "Litinin, 5 ga Yuni"},
        TextCase{"two-letter day letter", [](auto& t) { return t.scheduleDayLetterThursday(); },
                 "Al"},
        TextCase{"brand after the noun for phones",
                 [](auto& t) { return t.batteryBrandBody(QStringLiteral("Samsung")).left(15); },
                 "Wayoyin Samsung"},
        TextCase{"label before the weekday",
                 [](auto& t) {
                     // The weekday is passed first but printed last, after the session's label and
                     // "na".
                     return t.missedSession(QStringLiteral("Litinin"), QStringLiteral("Karatu"));
                 },
                 "Ka rasa Karatu na Litinin."},
        TextCase{"break's name before its length",
                 [](auto& t) {
                     // The length is passed first and the break's name second; the text turns them
                     // round and joins them with "na".
                     return t.runDoneTakeBreak(QStringLiteral("minti 5"),
                                               QStringLiteral("\u0257an hutu"));
                 },
                 QStringLiteral("An gama, yi \u0257an hutu na minti 5")},
        TextCase{"weekday and day part joined by da",
                 [](auto& t) {
                     // Unlike the pairs that are turned round, weekday and day part stay in the
                     // order of the call, joined by "da".
                     return t.insightsBestTimeLabel(QStringLiteral("Litinin"),
                                                    QStringLiteral("Safe"));
                 },
                 "Litinin da Safe"},
        TextCase{"calendar header: month then year",
                 [](auto& t) {
                     // Two plain words with nothing between them but a space. The last case of the
                     // second table relies on this being different from the "da" form above.
                     return t.historyCalendarLabel(QStringLiteral("Yuni"), QStringLiteral("2026"));
                 },
                 "Yuni 2026"},
        TextCase{"distractions once", [](auto& t) { return t.nudgeDistractions(1); },
                 QStringLiteral("An \u0257auki waya sau \u0257aya lokacin mai da hankali.")},
        TextCase{"distractions twice", [](auto& t) { return t.nudgeDistractions(2); },
                 QStringLiteral("An \u0257auki waya sau biyu lokacin mai da hankali.")},
        TextCase{"distractions other", [](auto& t) { return t.nudgeDistractions(3); },
                 QStringLiteral("An \u0257auki waya sau 3 lokacin mai da hankali.")},
        TextCase{"room open", [](auto& t) { return t.groupsLive(0); },
                 QStringLiteral("\u018Aaki a bu\u0257e")},
        TextCase{"class members", [](auto& t) { return t.groupsMemberCount("class", 2); },
                 QStringLiteral("\u018Aalibai 2")},
        TextCase{"cue spoken as in English", [](auto& t) { return t.voiceCue("Ruwa"); }, "Ruwa."},
        TextCase{"megabytes as in English", [](auto& t) { return t.soundMegabytes(12); }, "12 MB"},
        TextCase{"round suffix", [](auto& t) { return t.editorRoundSuffix(2, 4); },
                 QStringLiteral(" \u00B7 Zagaye 2 cikin 4")},
        TextCase{"label drawn in the phone's picture",
                 [](auto& t) { return t.iosFocusRunImmediately(); }, "Run Immediately"}),
    [](const auto& info) { return std::to_string(info.index); });

// A separate fixture is needed because a parameterised fixture takes one parameter type, and these
// cases compare two getters.
class HausaShared : public testing::TestWithParam<SameCase> {};

TEST_P(HausaShared, FollowsItsKey) {
    catalogue_test::expectShared(*hausa(), GetParam());
}

// The final flag is true when both texts must be equal and false when they must differ. Focus
// needs both: the tab reads like recapFocused and must not read like homeTitle, while the kind and
// the group focus do read like homeTitle. Merging all of these into one text would therefore break
// a case. Getters that take an argument receive the same one on both sides. In the last case the
// same two words give "Yuni 2026" on one side and "Yuni da 2026" on the other.
INSTANTIATE_TEST_SUITE_P(
    Texts, HausaShared,
    testing::Values(
        SameCase{"focus tab reads focused", [](auto& t) { return t.homeTabFocus(); },
                 [](auto& t) { return t.recapFocused(); }, true},
        SameCase{"focus tab differs from the title", [](auto& t) { return t.homeTabFocus(); },
                 [](auto& t) { return t.homeTitle(); }, false},
        SameCase{"focus kind", [](auto& t) { return t.kindFocus(); },
                 [](auto& t) { return t.homeTitle(); }, true},
        SameCase{"group focus", [](auto& t) { return t.groupsFocus(); },
                 [](auto& t) { return t.homeTitle(); }, true},
        SameCase{"keep it lets go", [](auto& t) { return t.commonKeepIt(); },
                 [](auto& t) { return t.missedLetGo(); }, true},
        SameCase{"calendar keep it lets go", [](auto& t) { return t.calendarKeepIt(); },
                 [](auto& t) { return t.missedLetGo(); }, true},
        SameCase{"sign in reads join", [](auto& t) { return t.accountSignIn(); },
                 [](auto& t) { return t.togetherJoin(); }, true},
        SameCase{"battery open reads unlock", [](auto& t) { return t.batteryOpen(); },
                 [](auto& t) { return t.taskLockUnlock(); }, true},
        SameCase{"joining reads signing in", [](auto& t) { return t.groupsJoining(); },
                 [](auto& t) { return t.accountSigningIn(); }, true},
        SameCase{"preset from reads by", [](auto& t) { return t.presetFrom("Ada"); },
                 [](auto& t) { return t.roomsBy("Ada"); }, true},
        SameCase{"tray resume", [](auto& t) { return t.trayResume(); },
                 [](auto& t) { return t.runEndKeep(); }, true},
        SameCase{"run resume", [](auto& t) { return t.runResume(); },
                 [](auto& t) { return t.runEndKeep(); }, true},
        SameCase{"open playlist", [](auto& t) { return t.runOpenPlaylist(); },
                 [](auto& t) { return t.settingsOpenPlaylists(); }, true},
        SameCase{"is done", [](auto& t) { return t.alarmIsDone(kFocus); },
                 [](auto& t) { return t.runPeriodDone(kFocus); }, true},
        SameCase{"felt title", [](auto& t) { return t.historyFeltTitle(); },
                 [](auto& t) { return t.historyFocusFelt(); }, true},
        SameCase{"list view", [](auto& t) { return t.historyViewList(); },
                 [](auto& t) { return t.textModeSequence(); }, true},
        SameCase{"fewer action", [](auto& t) { return t.suggestionFewerAction("25 min"); },
                 [](auto& t) { return t.suggestionShorterAction("25 min"); }, true},
        SameCase{"paused in all", [](auto& t) { return t.focusWeekPausedInAll("5 min"); },
                 [](auto& t) { return t.historyNotePaused("5 min"); }, true},
        SameCase{"share recap", [](auto& t) { return t.historyShareRecap(); },
                 [](auto& t) { return t.recapSheetTitle(); }, true},
        SameCase{"add task", [](auto& t) { return t.tasksAddTask(); },
                 [](auto& t) { return t.setupTaskTitle(); }, true},
        SameCase{"widget starts by itself has its own text",
                 [](auto& t) { return t.widgetStartsByItself(); },
                 [](auto& t) { return t.scheduleStartsByItself(); }, false},
        SameCase{"lower-case starts by itself has its own text",
                 [](auto& t) { return t.widgetStartsByItselfLower(); },
                 [](auto& t) { return t.plannerStartsByItself(); }, false},
        SameCase{"calendar header is not the best-time label",
                 [](auto& t) { return t.historyCalendarLabel("Yuni", "2026"); },
                 [](auto& t) { return t.insightsBestTimeLabel("Yuni", "2026"); }, false}),
    [](const auto& info) { return std::to_string(info.index); });

// Three questions are asked separately: whether the locale is in the offered list, what a lookup
// with a region finds, and what the language is called.
TEST(HausaCatalogue, IsOfferedAndLooksUpByLanguage) {
    // Bound once so that begin and end below belong to the same container.
    const auto& offered = appLocales();
    // The search compares whole locales, so an entry for "ha" with a region filled in would not
    // satisfy it unless equality ignored the region.
    EXPECT_NE(std::find(offered.begin(), offered.end(), AppLocale{QStringLiteral("ha"), {}}),
              offered.end());
    // The request carries the region NG, but the catalogue found reports plain "ha": the language
    // alone decides.
    EXPECT_EQ(lookupAppLocalizations({QStringLiteral("ha"), QStringLiteral("NG")})->localeName(),
              QStringLiteral("ha"));
    EXPECT_EQ(languageName({QStringLiteral("ha"), {}}), QStringLiteral("Hausa"));
}

}  // namespace
}  // namespace quill::l10n
