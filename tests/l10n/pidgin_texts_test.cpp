// The Nigerian Pidgin texts whose fixed fragments, word orders and shared texts the
// other languages' rules pin down.

#include "catalogue_cases.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quill::l10n {
namespace {

// Makes a new catalogue at each call. In the tests below the returned pointer is a temporary that
// lives until the end of the full expression, so the reference passed to the checking function
// stays valid for that call.
std::shared_ptr<const AppLocalizations> pidgin() {
    return lookupAppLocalizations({QStringLiteral("pcm"), {}});
}

using catalogue_test::SameCase;
using catalogue_test::TextCase;

// Each case pairs a description and a call on the catalogue with the exact text expected from it.
class PidginText : public testing::TestWithParam<TextCase> {};

// A case gets its own catalogue, so no case depends on another having run.
TEST_P(PidginText, Reads) {
    catalogue_test::expectText(*pidgin(), GetParam());
}

// Lives at namespace scope so that the lambdas in the tables below can use it without a capture.
const QString kFocus = QStringLiteral("Focus");

// The counted texts show which forms this language has. Distractions have wording of their own for
// 1 and 2 ("one time", "two times") and print the digit from 3 on, while roomsHereCount uses one
// form even for 1. A live group count of 0 reads as an open room instead of a number. Tests are
// named by index because the descriptions contain spaces and commas, which GoogleTest does not
// allow in the names of parameterized tests.
INSTANTIATE_TEST_SUITE_P(
    Texts, PidginText,
    testing::Values(
        TextCase{"app name", [](auto& t) { return t.appName(); }, "Quillmere"},
        TextCase{"preset before its creator",
                 [](auto& t) {
                     // The creator is the first argument but comes last in the sentence: Ada and
                     // Deep give "From Deep wey Ada make". A pattern that kept the argument order
                     // would swap the two names.
                     return t.presetFromSourceBy(QStringLiteral("Ada"), QStringLiteral("Deep"));
                 },
                 "From Deep wey Ada make"},
        TextCase{"target before the amount",
                 [](auto& t) {
                     // The excess is passed first and the target second, yet the text names the 2
                     // h target before the 10 min.
                     return t.templatesRunsOver(QStringLiteral("10 min"), QStringLiteral("2 h"));
                 },
                 "E pass your 2 h target by 10 min."},
        TextCase{"straight quotes", [](auto& t) { return t.textModeUse(QStringLiteral("break")); },
                 "Use \"break\""},
        TextCase{"count before the noun", [](auto& t) { return t.editorCueCount(1); }, "1 signal"},
        TextCase{"count before the noun, other", [](auto& t) { return t.editorCueCount(3); },
                 "3 signals"},
        TextCase{"spoken minute with the digit", [](auto& t) { return t.voiceMinutes(1); },
                 "1 minute"},
        TextCase{"day and month", [](auto& t) { return t.dateDayMonth(5, QStringLiteral("June")); },
                 "5 June"},
        TextCase{
            "long date without a comma",
            [](auto& t) { return t.dateLong(QStringLiteral("Monday"), 5, QStringLiteral("June")); },
            "Monday 5 June"},
        TextCase{"day letter", [](auto& t) { return t.scheduleDayLetterThursday(); }, "T"},
        TextCase{"brand first",
                 [](auto& t) { return t.batteryBrandBody(QStringLiteral("Samsung")); },
                 "Samsung phones fit stop apps for background to save battery. Dat one fit make "
                 "alarms late or no sound."},
        TextCase{"distractions once", [](auto& t) { return t.nudgeDistractions(1); },
                 "You carry phone one time during focus."},
        TextCase{"distractions twice", [](auto& t) { return t.nudgeDistractions(2); },
                 "You carry phone two times during focus."},
        TextCase{"distractions other", [](auto& t) { return t.nudgeDistractions(3); },
                 "You carry phone 3 times during focus."},
        TextCase{"room open", [](auto& t) { return t.groupsLive(0); }, "Room dey open"},
        TextCase{"here, one form only", [](auto& t) { return t.roomsHereCount(1); }, "1 dey here"},
        TextCase{"class members", [](auto& t) { return t.groupsMemberCount("class", 1); },
                 "1 student"},
        TextCase{"every other in English", [](auto& t) { return t.taskAppsEveryPreset(); },
                 "All presets"},
        TextCase{"percent", [](auto& t) { return t.groupsPercent(0); }, "0%"},
        TextCase{"shortcut key stays",
                 [](auto& t) { return t.shortcutsWithKey("Pause am", "Space"); },
                 "Pause am (Space)"},
        TextCase{"example keeps the notation",
                 [](auto& t) { return t.textModeExample(QStringLiteral("4x (focus 25m)")); },
                 "Like dis: 4x (focus 25m)"},
        TextCase{"round suffix", [](auto& t) { return t.editorRoundSuffix(2, 4); },
                 QStringLiteral(" \u00B7 Round 2 for 4")},
        TextCase{"two lines", [](auto& t) { return t.onboardingTitle(); },
                 "Pick one rhythm.\nPress start."},
        TextCase{"label drawn in the phone's picture",
                 [](auto& t) { return t.iosFocusRunImmediately(); }, "Run Immediately"}),
    [](const auto& info) { return std::to_string(info.index); });

// Each case holds two calls on the catalogue and a flag: true where both must give the same text,
// false where they must differ.
class PidginShared : public testing::TestWithParam<SameCase> {};

// Both calls read the same catalogue object, so the comparison is between two keys of one
// language.
TEST_P(PidginShared, FollowsItsKey) {
    catalogue_test::expectShared(*pidgin(), GetParam());
}

// The true cases tie a key to the one whose wording it shares, so changing one text alone makes
// its case fail. Parameters take part as well: focusWeekWhereIn gets "3" and "7" as text,
// historyCountOf gets them as numbers, and both must read alike. The two paused cases at the end
// guard the opposite: there, the widget and tray wordings must stay distinct from those of the
// run.
INSTANTIATE_TEST_SUITE_P(
    Texts, PidginShared,
    testing::Values(SameCase{"keep it lets go", [](auto& t) { return t.calendarKeepIt(); },
                             [](auto& t) { return t.missedLetGo(); }, true},
                    SameCase{"step done", [](auto& t) { return t.setupStepDone(); },
                             [](auto& t) { return t.tasksItIsDone(); }, true},
                    SameCase{"tray resume", [](auto& t) { return t.trayResume(); },
                             [](auto& t) { return t.runEndKeep(); }, true},
                    SameCase{"run resume", [](auto& t) { return t.runResume(); },
                             [](auto& t) { return t.runEndKeep(); }, true},
                    SameCase{"is done", [](auto& t) { return t.alarmIsDone(kFocus); },
                             [](auto& t) { return t.runPeriodDone(kFocus); }, true},
                    SameCase{"focus kind", [](auto& t) { return t.kindFocus(); },
                             [](auto& t) { return t.homeTitle(); }, true},
                    SameCase{"focused", [](auto& t) { return t.recapFocused(); },
                             [](auto& t) { return t.homeTitle(); }, true},
                    SameCase{"planned", [](auto& t) { return t.historyPlanned(); },
                             [](auto& t) { return t.runPlanned(); }, true},
                    SameCase{"share recap", [](auto& t) { return t.historyShareRecap(); },
                             [](auto& t) { return t.recapSheetTitle(); }, true},
                    SameCase{"what happened", [](auto& t) { return t.historyWhatHappened(); },
                             [](auto& t) { return t.historyActual(); }, true},
                    SameCase{"add task", [](auto& t) { return t.tasksAddTask(); },
                             [](auto& t) { return t.setupTaskTitle(); }, true},
                    SameCase{"starts by itself",
                             [](auto& t) { return t.widgetStartsByItselfLower(); },
                             [](auto& t) { return t.plannerStartsByItself(); }, true},
                    SameCase{"where in reads like a count",
                             [](auto& t) { return t.focusWeekWhereIn("3", "7"); },
                             [](auto& t) { return t.historyCountOf(3, 7); }, true},
                    SameCase{"widget paused has its own text",
                             [](auto& t) { return t.widgetPaused(); },
                             [](auto& t) { return t.runPaused(); }, false},
                    SameCase{"bubble paused line has its own text",
                             [](auto& t) { return t.trayPaused(kFocus); },
                             [](auto& t) { return t.runPausedLine(kFocus); }, false}),
    [](const auto& info) { return std::to_string(info.index); });

// Follows the language through three entrances: the list on offer, the lookup by locale and the
// stored setting. Dropping it from any one of them would fail here.
TEST(PidginCatalogue, IsOfferedAndLooksUpByLanguage) {
    const auto& offered = appLocales();
    // The search compares whole locales, so the offered entry must have an empty country.
    EXPECT_NE(std::find(offered.begin(), offered.end(), AppLocale{QStringLiteral("pcm"), {}}),
              offered.end());
    // A country does not stop the lookup; the catalogue still reports the bare language as its
    // name.
    EXPECT_EQ(lookupAppLocalizations({QStringLiteral("pcm"), QStringLiteral("NG")})->localeName(),
              QStringLiteral("pcm"));
    // The setting uses the bare tag, since a tag with a country, such as pcm_NG, is not accepted
    // there.
    EXPECT_EQ(localeFromSetting(QStringLiteral("pcm")), (AppLocale{QStringLiteral("pcm"), {}}));
}

}  // namespace
}  // namespace quill::l10n
