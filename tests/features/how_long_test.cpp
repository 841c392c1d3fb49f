/*
 * Exercises the model behind a sheet that asks how long a preset should run. The tests wrap a
 * pomodoro document and its offered lengths in a model, pick a length or an end time, then read
 * the pill texts, the caption, the fitted plan and whether Start is enabled. The clock is passed
 * in as epoch seconds, so results don't depend on when the tests run. For an end time the order of
 * calls matters, since the plan is fitted at the pick and again at the start. The last tests cover
 * presets without a sheet and the time format.
 */
#include "features/presets/how_long.h"

#include "editing/fit.h"
#include "engine/templates.h"
#include "l10n/l10n.h"
#include "state/try_expand.h"
#include "util/format.h"

#include <gtest/gtest.h>

using namespace quill;
using features::presets::HowLongModel;

namespace {

// A pomodoro of four 25-minute rounds, as the technique builds it.
JsonPtr pomodoro() {
    return makeJson(engine::buildTemplate("pomodoro"));
}

// Local 09:30 on Monday 14 December 2026, in epoch seconds.
double at(int hour, int minute, int second = 0) {
    // QDateTime without a zone reads the time as local, which matches the picked ends, since those
    // are plain clock times.
    return QDateTime(QDate(2026, 12, 14), QTime(hour, minute, second)).toMSecsSinceEpoch() / 1000.0;
}

// Length of a plan in seconds, or -1 if it can't be expanded. No real length is -1, so a plan that
// fails to expand shows up as a mismatch instead of a crash.
int64_t totalOf(const JsonPtr& plan) {
    auto t = state::tryExpand(*plan);
    return t ? t->total : -1;
}

HowLongModel sheetFor(const JsonPtr& doc) {
    return HowLongModel(doc, "Deep work", features::presets::offeredLengths(doc));
}

}  // namespace

TEST(HowLongModelTest, OpensOnTheSavedLengthAndStartsTheStoredDocument) {
    const JsonPtr doc = pomodoro();
    HowLongModel model = sheetFor(doc);
    const int64_t saved = totalOf(doc);
    EXPECT_EQ(model.saved(), saved);
    EXPECT_TRUE(model.selected(saved));
    EXPECT_NE(std::find(model.lengths().begin(), model.lengths().end(), saved),
              model.lengths().end());
    EXPECT_LE(model.lengths().size(), 5u);
    // Ascending order is what lets the pill tests below take front() as the shortest length and
    // back() as the longest.
    EXPECT_TRUE(std::is_sorted(model.lengths().begin(), model.lengths().end()));
    EXPECT_EQ(model.caption(*l10n::current()), l10n::current()->presetSavedLength());
    EXPECT_EQ(model.endPillLabel(*l10n::current()), l10n::current()->presetEndByPick());
    EXPECT_TRUE(model.startEnabled());
    EXPECT_EQ(model.startPlan(at(9, 30)), doc);  // the very document, unchanged
}

// One pick of the sheet and what it then shows.
struct PickCase {
    const char* name;
    int direction;  // -1: the shortest pill, +1: the longest
    bool stretch;
};

class HowLongPillTest : public ::testing::TestWithParam<PickCase> {};

TEST_P(HowLongPillTest, ALengthPillRefitsTheFocusPeriods) {
    const JsonPtr doc = pomodoro();
    HowLongModel model = sheetFor(doc);
    ASSERT_GE(model.lengths().size(), 2u);
    const int64_t pick =
        GetParam().direction < 0 ? model.lengths().front() : model.lengths().back();
    // The saved length needs no refit, so each case relies on the preset offering something
    // shorter and something longer than it.
    ASSERT_NE(pick, model.saved());
    model.pickLength(pick);
    EXPECT_TRUE(model.selected(pick));
    EXPECT_FALSE(model.selected(model.saved()));
    EXPECT_EQ(totalOf(model.plan()), pick);
    EXPECT_EQ(model.caption(*l10n::current()), GetParam().stretch
                                                   ? l10n::current()->presetStretchToFit()
                                                   : l10n::current()->presetShrinkToFit());
    // A picked length doesn't depend on the clock, so Start hands over the plan already shown.
    EXPECT_EQ(model.startPlan(at(9, 30)), model.plan());
}

INSTANTIATE_TEST_SUITE_P(Pills, HowLongPillTest,
                         ::testing::Values(PickCase{"shorter", -1, false},
                                           PickCase{"longer", +1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// End-by picks against a fake clock.
struct EndCase {
    const char* name;
    QTime pickedAt;   // the clock when the time is picked
    QTime end;        // the picked end
    QTime startedAt;  // the clock when Start is pressed
    // Whether the end can be met, judged by the clock at pickedAt.
    bool fitsAtPick;
    // The same question at startedAt. It can differ from fitsAtPick: 12:00 is reachable at 09:30
    // but not at 12:01.
    bool fitsAtStart;
    QString label;
};

class HowLongEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(HowLongEndTest, EndByFitsWithTheClockOfThePickAndOfTheStart) {
    const EndCase& c = GetParam();
    const JsonPtr doc = pomodoro();
    HowLongModel model = sheetFor(doc);
    const double pickNow = at(c.pickedAt.hour(), c.pickedAt.minute(), c.pickedAt.second());
    model.pickEnd(c.end, pickNow);
    const auto texts = l10n::current();
    EXPECT_EQ(model.endPillLabel(*l10n::current()), texts->presetEndByTime(c.label));
    // An end time replaces the length choice, so the pill of the saved length is no longer marked.
    EXPECT_FALSE(model.selected(model.saved()));
    EXPECT_EQ(model.startEnabled(), c.fitsAtPick);
    if (c.fitsAtPick) {
        // The slot runs from the pick, not from when the sheet opened.
        const int64_t slot = QTime(c.pickedAt).secsTo(c.end);
        // From 09:30 to 12:00 the plan must fill exactly 9000 seconds.
        EXPECT_EQ(totalOf(model.plan()), slot);
    } else {
        EXPECT_EQ(model.caption(*l10n::current()), texts->presetTooLittleTime("Deep work"));
    }
    const double startNow = at(c.startedAt.hour(), c.startedAt.minute(), c.startedAt.second());
    // Has to run before the checks below: startEnabled() and caption() take no clock, so they can
    // only reflect the start time once startPlan() has refitted the model to it.
    const JsonPtr started = model.startPlan(startNow);
    EXPECT_EQ(started != nullptr, c.fitsAtStart);
    EXPECT_EQ(model.startEnabled(), c.fitsAtStart);
    if (c.fitsAtStart) {
        // A sheet left open from 09:30 to 09:50 gets 7800 seconds instead of 9000, so the plan
        // still ends at 12:00.
        EXPECT_EQ(totalOf(started), QTime(c.startedAt).secsTo(c.end));
    } else {
        EXPECT_EQ(model.caption(*l10n::current()), texts->presetTooLittleTime("Deep work"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    EndBy, HowLongEndTest,
    ::testing::Values(
        EndCase{"laterStretches", {9, 30}, {12, 0}, {9, 30}, true, true, "12:00"},
        EndCase{"sheetLeftOpenEndsOnTime", {9, 30}, {12, 0}, {9, 50}, true, true, "12:00"},
        EndCase{"pastTime", {9, 30}, {9, 0}, {9, 30}, false, false, "09:00"},
        EndCase{"padsHoursAndMinutes", {6, 0}, {7, 5}, {6, 0}, true, true, "07:05"},
        EndCase{"becomesPastBeforeStart", {9, 30}, {12, 0}, {12, 1}, true, false, "12:00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HowLongModelTest, ALengthPillAfterATooLatePickEnablesStartAgain) {
    HowLongModel model = sheetFor(pomodoro());
    // 08:00 is already past at 09:30. It counts as too late today and isn't taken as 08:00
    // tomorrow.
    model.pickEnd(QTime(8, 0), at(9, 30));
    EXPECT_FALSE(model.startEnabled());
    model.pickLength(model.lengths().front());
    EXPECT_TRUE(model.startEnabled());
    EXPECT_FALSE(model.endTime().has_value());
    EXPECT_EQ(model.endPillLabel(*l10n::current()), l10n::current()->presetEndByPick());
}

TEST(HowLongModelTest, TheEndPickerOpensOnNowPlusTheSavedLength) {
    HowLongModel model = sheetFor(pomodoro());
    const double now = at(9, 30);
    // The picker shows hours and minutes only, so the seconds are dropped from the expected time.
    // addSecs wraps at midnight, as a clock does.
    const QTime expected = QTime(9, 30).addSecs(static_cast<int>(model.saved()));
    EXPECT_EQ(model.initialEndTime(now), QTime(expected.hour(), expected.minute()));
    // Once an end is picked, the picker reopens on it rather than on the computed time.
    model.pickEnd(QTime(11, 15), now);
    EXPECT_EQ(model.initialEndTime(now), QTime(11, 15));
}

TEST(HowLongModelTest, PresetsWithParametersOrOpenPeriodsGetNoSheet) {
    const JsonPtr open = makeJson(Json::parse(
        R"({"format":"seq/1","name":"Flow","sequence":[{"kind":"focus","duration":"PT25M","open":{}}]})"));
    EXPECT_TRUE(features::presets::offeredLengths(open).empty());
    const JsonPtr params = makeJson(Json::parse(
        R"({"format":"seq/1","name":"Ask","params":[{"key":"len","label":"Length","type":"duration","default":"PT25M"}],"sequence":[{"kind":"focus","duration":"{len}"}]})"));
    EXPECT_TRUE(features::presets::offeredLengths(params).empty());
    // Valid JSON whose sequence is a number, so parsing succeeds but there is nothing to expand.
    // The result is an empty list, not an exception.
    const JsonPtr unreadable = makeJson(Json::parse(R"({"format":"seq/1","sequence":7})"));
    EXPECT_TRUE(features::presets::offeredLengths(unreadable).empty());
    EXPECT_FALSE(features::presets::offeredLengths(pomodoro()).empty());
}

TEST(HowLongModelTest, TimeFormatFollowsTheLocale) {
    EXPECT_EQ(features::presets::endTimeFormat(QLocale(QLocale::English, QLocale::UnitedStates)),
              "h:mm AP");
    EXPECT_EQ(features::presets::endTimeFormat(QLocale(QLocale::English, QLocale::UnitedKingdom)),
              "HH:mm");
    EXPECT_EQ(features::presets::pad2(7), "07");
    EXPECT_EQ(features::presets::pad2(12), "12");
}
