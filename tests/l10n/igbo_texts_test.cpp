// The Igbo texts whose fixed fragments, word orders and shared texts the language's
// rules pin down.

#include "catalogue_cases.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quill::l10n {
namespace {

// Checks the Igbo catalogue, reached through the same lookup the program offers, against two
// tables and a short test of the locale itself. One table gives exact texts for sample arguments,
// which fixes word order, punctuation and number forms. The other compares pairs of getters, which
// fixes where two places share a wording and where they must not. Each entry runs as its own
// parameterised test that looks the catalogue up again and passes it to a shared helper, so the
// order of entries does not affect the results.
std::shared_ptr<const AppLocalizations> igbo() {
    return lookupAppLocalizations({QStringLiteral("ig"), {}});
}

using catalogue_test::SameCase;
using catalogue_test::TextCase;

// Has no members of its own; it exists to give the tests below a parameter of this type and a
// suite name.
class IgboText : public testing::TestWithParam<TextCase> {};

TEST_P(IgboText, Reads) {
    // Dereferencing the temporary pointer is fine for the length of this call, because temporaries
    // are destroyed at the end of the full statement. A lookup that returned nothing would break
    // here before any text is compared.
    catalogue_test::expectText(*igbo(), GetParam());
}

// Used as an argument in both tables: as the period's name in the spoken length, where it must
// come back unchanged before the comma, and on both sides of the "is done" pair.
const QString kFocus = QStringLiteral("Ntinye uche");

// Number forms are probed at their edges. One spoken minute is "otu nkeji", with the word first,
// while 25 gives "nkeji 25". Distractions take three forms: "otu ugboro" for 1, "ugboro abụọ" for
// 2 and "ugboro 3" for 3. Steps left is tried with 1 and 2 to show that only the digit changes.
// Some expected texts use escapes and others the letters themselves; both give the same QString as
// long as the source is read as UTF-8. Labels contain spaces and apostrophes, so the index serves
// as the test name.
INSTANTIATE_TEST_SUITE_P(
    Texts, IgboText,
    testing::Values(
        TextCase{"app name", [](auto& t) { return t.appName(); }, "Quillmere"},
        TextCase{"count after the noun", [](auto& t) { return t.editorCueCount(1); },
                 QStringLiteral("Mgbaama 1")},
        TextCase{"count after the noun, other", [](auto& t) { return t.editorCueCount(3); },
                 QStringLiteral("Mgbaama 3")},
        TextCase{"period count after the noun", [](auto& t) { return t.textModePeriodCount(4); },
                 QStringLiteral("Nkebi 4")},
        TextCase{"steps left", [](auto& t) { return t.setupStepsLeft(2); },
                 QStringLiteral("Nz\u1ecd\u1ee5kw\u1ee5 2 f\u1ecdd\u1ee5r\u1ee5")},
        TextCase{"steps left, one", [](auto& t) { return t.setupStepsLeft(1); },
                 QStringLiteral("Nz\u1ecd\u1ee5kw\u1ee5 1 f\u1ecdd\u1ee5r\u1ee5")},
        TextCase{"strip label counts after the noun",
                 [](auto& t) { return t.uiStripLabel(2, QStringLiteral("50 nkeji")); },
                 QStringLiteral("Nkebi 2, 50 nkeji")},
        TextCase{"rounds keep the sign before the count", [](auto& t) { return t.modelsRounds(4); },
                 QStringLiteral("\u00D74 agba")},
        TextCase{"preset before its creator",
                 [](auto& t) {
                     // Creator first in the call, preset first in the text: "Deep" must land
                     // before "nke" and "Ada" after it.
                     return t.presetFromSourceBy(QStringLiteral("Ada"), QStringLiteral("Deep"));
                 },
                 QStringLiteral("Site na Deep nke Ada")},
        TextCase{"target before the amount",
                 [](auto& t) {
                     // The second argument, the target of "2 h", is printed first and has a word
                     // after it; the amount over closes the sentence.
                     return t.templatesRunsOver(QStringLiteral("10 min"), QStringLiteral("2 h"));
                 },
                 QStringLiteral("\u1ecc gafere ebumnuche 2 h g\u1ecb site na 10 min.")},
        TextCase{"straight quotes", [](auto& t) { return t.textModeUse(QStringLiteral("break")); },
                 QStringLiteral("Jiri \"break\"")},
        TextCase{"day and month", [](auto& t) { return t.dateDayMonth(5, QStringLiteral("Juun")); },
                 QStringLiteral("5 Juun")},
        TextCase{"long date without a comma",
                 [](auto& t) {
                     // The arguments keep their order, and weekday and day are parted by a space
                     // alone. A comma added here would fail the case.
                     return t.dateLong(QStringLiteral("M\u1ecdnde"), 5, QStringLiteral("Juun"));
                 },
                 QStringLiteral("M\u1ecdnde 5 Juun")},
        TextCase{"day letter as in English", [](auto& t) { return t.scheduleDayLetterThursday(); },
                 "T"},
        TextCase{"day part before the weekday",
                 [](auto& t) {
                     // The weekday is passed first and printed second, so the day part opens the
                     // label.
                     return t.insightsBestTimeLabel(QStringLiteral("M\u1ecdnde"),
                                                    QStringLiteral("\u1ee4t\u1ee5t\u1ee5"));
                 },
                 QStringLiteral("\u1ee4t\u1ee5t\u1ee5 M\u1ecdnde")},
        TextCase{"calendar header keeps month before year",
                 [](auto& t) {
                     // Takes its arguments in the printed order, which is the opposite of the
                     // label above even though both texts are two words and a space.
                     return t.historyCalendarLabel(QStringLiteral("Juun"), QStringLiteral("2026"));
                 },
                 QStringLiteral("Juun 2026")},
        TextCase{"label before the weekday",
                 [](auto& t) {
                     // Weekday and label trade places between the call and the text, with "nke"
                     // between them.
                     return t.missedSession(QStringLiteral("M\u1ecdnde"), QStringLiteral("Maths"));
                 },
                 QStringLiteral("I tufuru Maths nke M\u1ecdnde.")},
        TextCase{"break's name before its length",
                 [](auto& t) {
                     // The break's name is the second argument yet comes first, and the length
                     // follows it with no joining word.
                     return t.runDoneTakeBreak(QStringLiteral("5 nkeji"),
                                               QStringLiteral("ezumike"));
                 },
                 QStringLiteral("Emechaala, were ezumike 5 nkeji")},
        TextCase{"spoken minute as a word", [](auto& t) { return t.voiceMinutes(1); },
                 QStringLiteral("otu nkeji")},
        TextCase{"spoken minutes with digits", [](auto& t) { return t.voiceMinutes(25); },
                 QStringLiteral("nkeji 25")},
        TextCase{"spoken length as in English",
                 [](auto& t) { return t.voicePeriodLength(kFocus, QStringLiteral("otu nkeji")); },
                 QStringLiteral("Ntinye uche, otu nkeji.")},
        TextCase{
            "brand after the noun for phones",
            [](auto& t) { return t.batteryBrandBody(QStringLiteral("Samsung")); },
            QStringLiteral("Ekwent\u1ecb Samsung nwere ike \u1ecbkw\u1ee5s\u1ecb ngwa n'az\u1ee5 "
                           "iji chekwaa batr\u1ecb. Nke ah\u1ee5 nwere ike ime ka mkpu b\u1ecba "
                           "n'az\u1ee5 oge ma \u1ecd b\u1ee5 ghara \u1ecbda.")},
        TextCase{"distractions once", [](auto& t) { return t.nudgeDistractions(1); },
                 QStringLiteral("Ị bulitere ekwentị otu ugboro n'oge ntinye uche.")},
        TextCase{"distractions twice", [](auto& t) { return t.nudgeDistractions(2); },
                 QStringLiteral("Ị bulitere ekwentị ugboro abụọ n'oge ntinye uche.")},
        TextCase{"distractions other", [](auto& t) { return t.nudgeDistractions(3); },
                 QStringLiteral("Ị bulitere ekwentị ugboro 3 n'oge ntinye uche.")},
        TextCase{"room open", [](auto& t) { return t.groupsLive(0); },
                 QStringLiteral("\u1ee4l\u1ecd emeghere")},
        TextCase{"here, one form only", [](auto& t) { return t.roomsHereCount(1); },
                 QStringLiteral("1 n\u1ecd ebe a")},
        TextCase{"class members", [](auto& t) { return t.groupsMemberCount("class", 3); },
                 QStringLiteral("\u1ee4m\u1ee5 akw\u1ee5kw\u1ecd 3")},
        TextCase{"percent", [](auto& t) { return t.groupsPercent(0); }, "0%"},
        TextCase{"shortcut key stays",
                 [](auto& t) {
                     // The action is given in Igbo and the key in English; both must pass through
                     // as they are, with the key in brackets.
                     return t.shortcutsWithKey(QStringLiteral("Kw\u1ee5s\u1ecbt\u1ee5"),
                                               QStringLiteral("Space"));
                 },
                 QStringLiteral("Kw\u1ee5s\u1ecbt\u1ee5 (Space)")},
        TextCase{"example keeps the notation",
                 [](auto& t) { return t.textModeExample(QStringLiteral("4x (focus 25m)")); },
                 QStringLiteral("Ọmụmaatụ: 4x (focus 25m)")},
        TextCase{"round suffix", [](auto& t) { return t.editorRoundSuffix(2, 4); },
                 QStringLiteral(" \u00B7 Agba 2 n'ime 4")},
        TextCase{"two lines", [](auto& t) { return t.onboardingTitle(); },
                 QStringLiteral("H\u1ecdr\u1ecd \u1ee5kp\u1ee5r\u1ee5.\nP\u1ecba malite.")},
        TextCase{"label drawn in the phone's picture",
                 [](auto& t) { return t.iosFocusRunImmediately(); }, "Run Immediately"}),
    [](const auto& info) { return std::to_string(info.index); });

// Its own fixture, since the pairs of getters have a different parameter type from the exact
// texts.
class IgboShared : public testing::TestWithParam<SameCase> {};

TEST_P(IgboShared, FollowsItsKey) {
    // The catalogue is fetched once for the case, so both getters are read from the same object.
    catalogue_test::expectShared(*igbo(), GetParam());
}

// With true the two texts must match, with false they must differ. Focus is split in two: the kind
// and the group read like recapFocused, while the tab reads like homeTitle. Several getters point
// at one partner, as trayResume and runResume both do with runEndKeep, so a change to that
// partner's text has to reach both. The last case passes "Juun" and "2026" to two getters: the
// calendar gives "Juun 2026", while the best-time label puts its second argument first and gives
// "2026 Juun".
INSTANTIATE_TEST_SUITE_P(
    Texts, IgboShared,
    testing::Values(
        SameCase{"cues read like a cue", [](auto& t) { return t.alarmCues(); },
                 [](auto& t) { return t.alarmCue(); }, true},
        SameCase{"battery open unlocks", [](auto& t) { return t.batteryOpen(); },
                 [](auto& t) { return t.taskLockUnlock(); }, true},
        SameCase{"done finishes", [](auto& t) { return t.commonDone(); },
                 [](auto& t) { return t.runFinish(); }, true},
        SameCase{"creators' presets", [](auto& t) { return t.creatorsPresets(); },
                 [](auto& t) { return t.fitPreset(); }, true},
        SameCase{"directory all", [](auto& t) { return t.directoryAll(); },
                 [](auto& t) { return t.roomsFilterAll(); }, true},
        SameCase{"fit sessions", [](auto& t) { return t.fitSessionsHeading(); },
                 [](auto& t) { return t.fitSession(); }, true},
        SameCase{"focus kind reads focused", [](auto& t) { return t.kindFocus(); },
                 [](auto& t) { return t.recapFocused(); }, true},
        SameCase{"group focus reads focused", [](auto& t) { return t.groupsFocus(); },
                 [](auto& t) { return t.recapFocused(); }, true},
        SameCase{"tab focus reads the title", [](auto& t) { return t.homeTabFocus(); },
                 [](auto& t) { return t.homeTitle(); }, true},
        SameCase{"tray resume", [](auto& t) { return t.trayResume(); },
                 [](auto& t) { return t.runEndKeep(); }, true},
        SameCase{"run resume", [](auto& t) { return t.runResume(); },
                 [](auto& t) { return t.runEndKeep(); }, true},
        SameCase{"run planned reads the plan", [](auto& t) { return t.runPlanned(); },
                 [](auto& t) { return t.scheduleTitle(); }, true},
        SameCase{"history planned reads the plan", [](auto& t) { return t.historyPlanned(); },
                 [](auto& t) { return t.scheduleTitle(); }, true},
        SameCase{"open playlist", [](auto& t) { return t.runOpenPlaylist(); },
                 [](auto& t) { return t.settingsOpenPlaylists(); }, true},
        SameCase{"history sessions", [](auto& t) { return t.historySessions(); },
                 [](auto& t) { return t.fitSession(); }, true},
        SameCase{"share recap", [](auto& t) { return t.historyShareRecap(); },
                 [](auto& t) { return t.recapSheetTitle(); }, true},
        SameCase{"paused in all", [](auto& t) { return t.focusWeekPausedInAll("5 nkeji"); },
                 [](auto& t) { return t.historyNotePaused("5 nkeji"); }, true},
        SameCase{"add task", [](auto& t) { return t.tasksAddTask(); },
                 [](auto& t) { return t.setupTaskTitle(); }, true},
        SameCase{"is done", [](auto& t) { return t.alarmIsDone(kFocus); },
                 [](auto& t) { return t.runPeriodDone(kFocus); }, true},
        SameCase{"widget paused", [](auto& t) { return t.widgetPaused(); },
                 [](auto& t) { return t.runPaused(); }, true},
        SameCase{"starts by itself", [](auto& t) { return t.widgetStartsByItselfLower(); },
                 [](auto& t) { return t.plannerStartsByItself(); }, true},
        SameCase{"calendar header is not the best-time order",
                 [](auto& t) { return t.historyCalendarLabel("Juun", "2026"); },
                 [](auto& t) { return t.insightsBestTimeLabel("Juun", "2026"); }, false}),
    [](const auto& info) { return std::to_string(info.index); });

// Covers the ways the program gets hold of the locale: the offered list, a lookup that carries a
// region, and a stored setting.
TEST(IgboCatalogue, IsOfferedAndLooksUpByLanguage) {
    // Held in one variable because the two iterators and the end they are compared with must come
    // from the same list.
    const auto& offered = appLocales();
    // std::find returns the end when nothing matches, so being different from the end means the
    // locale is present.
    EXPECT_NE(std::find(offered.begin(), offered.end(), AppLocale{QStringLiteral("ig"), {}}),
              offered.end());
    // A region the request adds does not stop the match: asking for "ig" with NG yields the
    // catalogue whose name is "ig".
    EXPECT_EQ(lookupAppLocalizations({QStringLiteral("ig"), QStringLiteral("NG")})->localeName(),
              QStringLiteral("ig"));
    // The bare code must turn into a locale whose second part is empty. The brackets round the
    // expected value are needed because the preprocessor does not treat braces as grouping, and
    // the comma inside them would otherwise split it into two macro arguments.
    EXPECT_EQ(localeFromSetting(QStringLiteral("ig")), (AppLocale{QStringLiteral("ig"), {}}));
}

}  // namespace
}  // namespace quill::l10n
