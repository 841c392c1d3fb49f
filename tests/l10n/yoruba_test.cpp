// Checks the Yoruba catalogue's fixed pieces, word orders and shared texts.

#include "l10n/app_localizations.h"
#include "l10n/l10n.h"

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <memory>

namespace quill::l10n {
namespace {

// Looks the catalogue up anew for each test. The callers assert the pointer before they use it, so
// a failed lookup ends that test instead of dereferencing null.
std::shared_ptr<const AppLocalizations> yoruba() {
    return lookupAppLocalizations({QStringLiteral("yo"), QStringLiteral("NG")});
}

// One call on the catalogue with the text it must give. A call is stored instead of its result, so
// the table can be built before a catalogue has been looked up.
struct YorubaCase {
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only letters, digits or underscores, as GoogleTest demands.
    const char* name;
    std::function<QString(const AppLocalizations&)> text;
    const char* expected;  // UTF-8
};

class YorubaText : public testing::TestWithParam<YorubaCase> {};

// Compares the exact characters, so tone marks and dots below must be encoded in the table just as
// the catalogue encodes them; text that merely looks the same can still fail.
TEST_P(YorubaText, ReadsAsWritten) {
    const auto yo = yoruba();
    ASSERT_TRUE(yo);
    EXPECT_EQ(GetParam().text(*yo), QString::fromUtf8(GetParam().expected));
}

// Arguments are given in the order of the method's signature, and the expected text shows where
// each one lands. groupsCounted(3, 20, "class") puts the 3 first, then the noun chosen by "class",
// then the 20; groupsCountedTooFew(5, 20, "team") starts with the noun instead. Swapping two
// placeholders in the catalogue therefore fails here even though the sentence still formats.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, YorubaText,
    testing::Values(
        YorubaCase{"AppNameIsTheProductName", [](auto& t) { return t.appName(); }, "Quillmere"},
        // The count follows the noun; the one form writes the digit 1 itself.
        YorubaCase{"CueCountOther", [](auto& t) { return t.editorCueCount(3); }, "Àmì 3"},
        YorubaCase{"CueCountOne", [](auto& t) { return t.editorCueCount(1); }, "Àmì 1"},
        YorubaCase{"PeriodCountOther", [](auto& t) { return t.textModePeriodCount(4); }, "Apá 4"},
        YorubaCase{"SummaryCuesInLowerCase", [](auto& t) { return t.modelsCues(2); }, "àmì 2"},
        YorubaCase{"RoundsKeepTheSignBeforeTheCount", [](auto& t) { return t.modelsRounds(4); },
                   "ìyípo ×4"},
        // Dates: a comma after the weekday in the long form, none in the short one.
        YorubaCase{"DateLong",
                   [](auto& t) { return t.dateLong(t.weekdayMonday(), 5, t.monthJune()); },
                   "Ọjọ́ Ajé, 5 Òkúdu"},
        YorubaCase{"DateDayMonth", [](auto& t) { return t.dateDayMonth(5, t.monthJune()); },
                   "5 Òkúdu"},
        // Day letters are two letters; Wednesday's and Thursday's are the short names.
        YorubaCase{"WednesdayLetterIsTheShortName",
                   [](auto& t) { return t.scheduleDayLetterWednesday(); }, "Rú"},
        YorubaCase{"ThursdayLetterIsTheShortName",
                   [](auto& t) { return t.scheduleDayLetterThursday(); }, "Bọ̀"},
        // Parameter orders of their own.
        YorubaCase{"PresetNamedBeforeItsCreator",
                   [](auto& t) { return t.presetFromSourceBy("Ada", "Pomodoro"); },
                   "Láti Pomodoro ti Ada"},
        YorubaCase{"TargetBeforeAmount",
                   [](auto& t) { return t.templatesRunsOver("10 ìṣẹ́jú", "2 wákàtí"); },
                   "Ó kọjá àfojúsùn 2 wákàtí rẹ ní 10 ìṣẹ́jú."},
        YorubaCase{"DayPartBeforeWeekday",
                   [](auto& t) { return t.insightsBestTimeLabel("Ọjọ́ Ajé", "Àárọ̀"); },
                   "Àárọ̀ Ọjọ́ Ajé"},
        YorubaCase{"LabelBeforeWeekday",
                   [](auto& t) { return t.missedSession("Ọjọ́ Ajé", "Ìṣirò"); },
                   "O pàdánù Ìṣirò ti Ọjọ́ Ajé."},
        YorubaCase{"BreakNameBeforeItsLength",
                   [](auto& t) { return t.runDoneTakeBreak("ìṣẹ́jú 5", "ìsinmi kúkúrú"); },
                   "Ó ti parí, gba ìsinmi kúkúrú ìṣẹ́jú 5"},
        YorubaCase{"CountedReadsCountingKindMembers",
                   [](auto& t) { return t.groupsCounted(3, 20, "class"); },
                   "3 nínú akẹ́kọ̀ọ́ 20 ló ń ka àwọn ìjókòó wọn."},
        YorubaCase{"TooFewReadsKindLeastMembers",
                   [](auto& t) { return t.groupsCountedTooFew(5, 20, "team"); },
                   "Ọmọ ẹgbẹ́ tí kò tó 5 nínú 20 ló ń ka àwọn ìjókòó wọn, nítorí náà kò sí "
                   "nǹkan láti fi hàn síbẹ̀."},
        // Straight double quotation marks around the words.
        YorubaCase{"UnknownWordQuoted",
                   [](auto& t) { return t.textModeUnknownWord("fcous", "focus"); },
                   "\"fcous\" kì í ṣe apá tí a mọ̀. Ṣé \"focus\" lò ń sọ?"},
        YorubaCase{"UnknownWordEmptyKeepsTheQuotes", [](auto& t) { return t.textModeUse(""); },
                   "Lo \"\""},
        // The spoken lengths write one as a word.
        YorubaCase{"OneMinuteSpokenAsAWord", [](auto& t) { return t.voiceMinutes(1); },
                   "ìṣẹ́jú kan"},
        YorubaCase{"MinutesSpokenWithDigits", [](auto& t) { return t.voiceMinutes(2); }, "ìṣẹ́jú 2"},
        // The two form of the distraction nudge.
        YorubaCase{"NudgeTwice", [](auto& t) { return t.nudgeDistractions(2); },
                   "O gbé fóònù lẹ́ẹ̀mejì nígbà àfiyèsí."},
        YorubaCase{"NudgeThree", [](auto& t) { return t.nudgeDistractions(3); },
                   "O gbé fóònù ní ìgbà 3 nígbà àfiyèsí."},
        YorubaCase{"GroupsLiveZero", [](auto& t) { return t.groupsLive(0); }, "Yàrá ṣí sílẹ̀"},
        YorubaCase{"RoomsHereHasOnlyOneForm", [](auto& t) { return t.roomsHereCount(1); },
                   "1 wà níbí"},
        // The sessions calendar's header names the month, then the year.
        YorubaCase{"CalendarHeaderIsMonthThenYear",
                   [](auto& t) { return t.historyCalendarLabel(t.monthJune(), "2026"); },
                   "Òkúdu 2026"}),
    [](const testing::TestParamInfo<YorubaCase>& info) { return std::string(info.param.name); });

// Two calls that must give the same Yoruba text. No wording is written down, so a translation may
// change freely as long as both keys change together.
struct SharedCase {
    const char* name;
    std::function<QString(const AppLocalizations&)> key;
    std::function<QString(const AppLocalizations&)> sameAs;
};

class YorubaShared : public testing::TestWithParam<SharedCase> {};

// Both sides come from the same catalogue object, so the test compares two keys with each other
// and not with a fixed text.
TEST_P(YorubaShared, ReadsLikeTheOtherKey) {
    const auto yo = yoruba();
    ASSERT_TRUE(yo);
    EXPECT_EQ(GetParam().key(*yo), GetParam().sameAs(*yo));
    // Two empty texts would count as equal above, so this rules out a pair of keys that both lack
    // a translation.
    EXPECT_FALSE(GetParam().key(*yo).isEmpty());
}

// Some reference texts serve two rows: homeTitle, scheduleTitle and scheduleReadyCheck. Rewording
// one of them alone fails both of its rows. For the keys with a parameter, both sides get the same
// "X", so the place of the value in the sentence is compared as well.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, YorubaShared,
    testing::Values(
        SharedCase{"BatteryOpenIsUnlock", [](auto& t) { return t.batteryOpen(); },
                   [](auto& t) { return t.taskLockUnlock(); }},
        SharedCase{"CommonDoneIsFinish", [](auto& t) { return t.commonDone(); },
                   [](auto& t) { return t.runFinish(); }},
        SharedCase{"TransitionIsTheReadyCheck", [](auto& t) { return t.kindTransition(); },
                   [](auto& t) { return t.scheduleReadyCheck(); }},
        SharedCase{"ReadyTitleIsTheReadyCheck", [](auto& t) { return t.readyTitle(); },
                   [](auto& t) { return t.scheduleReadyCheck(); }},
        SharedCase{"SetupStepDoneIsItIsDone", [](auto& t) { return t.setupStepDone(); },
                   [](auto& t) { return t.tasksItIsDone(); }},
        SharedCase{"RecapFocusedIsFocus", [](auto& t) { return t.recapFocused(); },
                   [](auto& t) { return t.homeTitle(); }},
        SharedCase{"RunPlannedIsPlan", [](auto& t) { return t.runPlanned(); },
                   [](auto& t) { return t.scheduleTitle(); }},
        SharedCase{"HistoryPlannedIsPlan", [](auto& t) { return t.historyPlanned(); },
                   [](auto& t) { return t.scheduleTitle(); }},
        SharedCase{"ShareRecapIsTheSheetTitle", [](auto& t) { return t.historyShareRecap(); },
                   [](auto& t) { return t.recapSheetTitle(); }},
        SharedCase{"EveryPresetIsAllPresets", [](auto& t) { return t.taskAppsEveryPreset(); },
                   [](auto& t) { return t.groupsAllPresets(); }},
        SharedCase{"AlarmIsDoneIsPeriodDone", [](auto& t) { return t.alarmIsDone("X"); },
                   [](auto& t) { return t.runPeriodDone("X"); }},
        SharedCase{"WidgetPausedIsPaused", [](auto& t) { return t.widgetPaused(); },
                   [](auto& t) { return t.runPaused(); }},
        SharedCase{"TabFocusIsFocus", [](auto& t) { return t.homeTabFocus(); },
                   [](auto& t) { return t.homeTitle(); }}),
    [](const testing::TestParamInfo<SharedCase>& info) { return std::string(info.param.name); });

// The reverse of the shared texts: these pairs must differ. Copying one wording over the other for
// the sake of uniformity would fail here.
TEST(YorubaCatalogue, OwnStartsByItselfTexts) {
    const auto yo = yoruba();
    ASSERT_TRUE(yo);
    EXPECT_NE(yo->widgetStartsByItself(), yo->scheduleStartsByItself());
    EXPECT_NE(yo->widgetStartsByItselfLower(), yo->plannerStartsByItself());
}

// Both labels join two parts, yet in opposite orders. By the table above, the calendar label keeps
// its arguments in order and gives "A B", while the best time label puts the second one first and
// gives "B A". Reusing one pattern for both would make them equal.
TEST(YorubaCatalogue, CalendarHeaderDoesNotFollowTheBestTimeOrder) {
    const auto yo = yoruba();
    ASSERT_TRUE(yo);
    EXPECT_NE(yo->historyCalendarLabel("A", "B"), yo->insightsBestTimeLabel("A", "B"));
}

TEST(YorubaCatalogue, LookupGivesTheYorubaLocaleName) {
    const auto yo = yoruba();
    ASSERT_TRUE(yo);
    // The lookup is made with the region NG, but the catalogue reports the language alone. The
    // pseudo-locale differs in this: its name keeps the region, as en_XA.
    EXPECT_EQ(yo->localeName(), QStringLiteral("yo"));
    // kindName gets a plain pointer, which stays valid because the local shared_ptr holds the
    // catalogue through the call. The kind given as a string must lead to the text that the shared
    // table also demands of kindTransition.
    EXPECT_EQ(kindName(QStringLiteral("transition"), yo.get()), yo->scheduleReadyCheck());
}

}  // namespace
}  // namespace quill::l10n
