#include "schedule/schedule_actions.h"
#include "run/controller_fixture.h"
#include "schedule/local_time.h"
#include "schedule_support.h"
#include "state/settings_notifier.h"

#include <gtest/gtest.h>

using namespace quill::schedule;
using namespace scheduletest;

namespace {

class ScheduleActionsTest : public runtest::ControllerFixture {
protected:
    ScheduleActionsTest() {
        clock.set(secondsAt("2026-05-04T10:20:00Z"));
        wait(db->savePreset(quill::data::PresetsCompanion::insert("p", "Deep", kFocusDoc, 1, 1,
                                                                  {.color = std::string("lamp")})));
        wait(db->savePreset(quill::data::PresetsCompanion::insert("b", "Broken", kBrokenDoc, 1, 1,
                                                                  {.color = std::string("lamp")})));
        wait(db->savePreset(quill::data::PresetsCompanion::insert(
            "x", "Gone", kFocusDoc, 1, 1, {.deletedAt = std::optional<int64_t>(5)})));
    }

    ScheduleActions actions() { return container().read(scheduleActionsProvider); }

    void put(quill::data::ScheduleRow row) {
        row.createdAt = 1;
        row.updatedAt = 1;
        auto companion = quill::data::SchedulesCompanion::insert(
            row.id, row.presetId, row.days, row.minute, row.createdAt, row.updatedAt,
            {.date = row.date, .start = row.start, .remindMinutes = row.remindMinutes});
        wait(db->saveSchedule(std::move(companion)));
    }

    quill::data::ScheduleRow stored(const std::string& id) {
        auto row = wait(db->schedule(id));
        if (!row) throw std::runtime_error("no schedule " + id);
        return *row;
    }

    std::string payload(const std::string& id, const char* when) {
        return "schedule:" + id + ":" + std::to_string(at(when).toMSecsSinceEpoch());
    }

    // The lists handed to the alarm service, in call order.
    const std::vector<std::vector<quill::run::PlannedAlarm>>& plans() const {
        return alarms->schedulePlans;
    }
};

TEST_F(ScheduleActionsTest, SaveStoresTheDateOnlyForOneOffs) {
    wait(actions().save(QDate(2026, 3, 5), 31, 540, "p", 10, StartMode::ready, "weekly"));
    wait(actions().save(QDate(2026, 3, 5), 0, 540, "p", std::nullopt, StartMode::start, "once"));
    wait(actions().save(std::nullopt, 0, 600, "p", std::nullopt, StartMode::ask));
    const auto weekly = stored("weekly");
    EXPECT_EQ(weekly.date, std::nullopt);
    EXPECT_EQ(weekly.start, "ready");
    EXPECT_EQ(weekly.remindMinutes, 10);
    EXPECT_TRUE(weekly.dirty);
    EXPECT_EQ(stored("once").date, "2026-03-05");
    const auto all = wait(db->activeSchedules());
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].id.size(), 36u);  // a new UUID
    EXPECT_EQ(plans().size(), 3u);
}

TEST_F(ScheduleActionsTest, EditKeepsCreatedAtAndClearsTheSkip) {
    wait(actions().save(std::nullopt, 127, 540, "p", std::nullopt, StartMode::ask, "s"));
    const int64_t created = stored("s").createdAt;
    clock.advance(60);
    wait(actions().skip({stored("s"), at("2026-05-05T09:00:00Z")}));
    EXPECT_EQ(stored("s").skipUntil, at("2026-05-05T09:00:00Z").toMSecsSinceEpoch());
    wait(actions().save(std::nullopt, 127, 545, "p", std::nullopt, StartMode::ask, "s"));
    const auto row = stored("s");
    EXPECT_EQ(row.createdAt, created);
    EXPECT_EQ(row.skipUntil, std::nullopt);
    EXPECT_EQ(row.minute, 545);
    EXPECT_GT(row.updatedAt, created);
}

TEST_F(ScheduleActionsTest, RemoveSoftDeletesAndReplans) {
    put(schedule("s", "p", 127, std::nullopt, 700));
    wait(actions().replan());
    EXPECT_FALSE(plans().back().empty());
    wait(actions().remove("s"));
    EXPECT_TRUE(stored("s").deletedAt.has_value());
    EXPECT_TRUE(plans().back().empty());
}

TEST_F(ScheduleActionsTest, ReplanPostsThePlanAndRefreshesTheFrames) {
    put(schedule("s", "p", 0, "2026-05-04", 700, "ask", 10));
    calls->clear();
    wait(actions().replan());
    ASSERT_EQ(plans().size(), 1u);
    ASSERT_EQ(plans()[0].size(), 2u);
    EXPECT_EQ(plans()[0][0].title.toStdString(), "Deep starts in 10 min");
    EXPECT_EQ(*calls, (std::vector<std::string>{"widgets"}));
}

// Of two overlapping re-plans only the newer posts, and it saw the newer rows.
TEST_F(ScheduleActionsTest, NewestReplanWins) {
    put(schedule("s", "p", 0, "2026-05-04", 700));
    auto first = actions().replan();
    auto write = db->saveSchedule(
        quill::data::SchedulesCompanion::insert("t", "p", 0, 720, 1, 1, {.date = "2026-05-04"}));
    auto second = actions().replan();
    wait(std::move(write));
    wait(std::move(first));
    wait(std::move(second));
    ASSERT_EQ(plans().size(), 1u);
    EXPECT_EQ(plans()[0].size(), 2u);
}

TEST_F(ScheduleActionsTest, CatchUpStartsBackdatedOnce) {
    put(schedule("s", "p", 127, std::nullopt, 600, "start"));
    EXPECT_TRUE(wait(actions().catchUp()));
    ASSERT_TRUE(current());
    EXPECT_EQ(current()->session().startedAt, secondsAt("2026-05-04T10:00:00Z"));
    EXPECT_EQ(current()->presetId(), "p");
    EXPECT_EQ(stored("s").skipUntil, at("2026-05-04T10:00:00Z").toMSecsSinceEpoch());
    wait(controller().end());
    clock.advance(60);
    EXPECT_FALSE(wait(actions().catchUp()));
}

TEST_F(ScheduleActionsTest, CatchUpLeavesARunningSessionAlone) {
    put(schedule("s", "p", 127, std::nullopt, 600, "start"));
    startRun(R"([{"kind":"focus","duration":"PT10M"}])");
    EXPECT_FALSE(wait(actions().catchUp()));
    EXPECT_EQ(stored("s").skipUntil, std::nullopt);
}

TEST_F(ScheduleActionsTest, CatchUpFindsNothingOnceTheSessionWouldHaveEnded) {
    put(schedule("s", "p", 127, std::nullopt, 590, "start"));  // 09:50 + 30 min
    EXPECT_FALSE(wait(actions().catchUp()));
    EXPECT_FALSE(current());
}

// A tapped notification, at 10:20 with nothing running unless said.
struct TapCase {
    const char* name;
    std::string payload;
    std::optional<std::string> actionId;
    const char* expected;                  // "none", "ready" or "started"
    std::optional<const char*> startedAt;  // when started
};

class Taps : public ScheduleActionsTest, public testing::WithParamInterface<TapCase> {};

TEST_P(Taps, Answer) {
    put(schedule("ask", "p", 127, std::nullopt, 600, "ask"));
    put(schedule("start", "p", 127, std::nullopt, 600, "start"));
    put(schedule("ready", "p", 127, std::nullopt, 600, "ready"));
    put(schedule("later", "p", 127, std::nullopt, 630, "ask"));
    put(schedule("broken", "b", 127, std::nullopt, 600, "ask"));
    put(schedule("gone", "x", 127, std::nullopt, 600, "ask"));
    put(schedule("missing", "nope", 127, std::nullopt, 600, "ask"));
    put(schedule("deleted", "p", 127, std::nullopt, 600, "ask"));
    wait(actions().remove("deleted"));
    const auto& c = GetParam();
    const auto tap = wait(actions().handleTap(c.payload, c.actionId));
    const std::string kind = !tap                                       ? "none"
                             : std::holds_alternative<ReadyCheck>(*tap) ? "ready"
                                                                        : "started";
    EXPECT_EQ(kind, c.expected);
    if (kind == "started") {
        ASSERT_TRUE(current());
        EXPECT_EQ(current()->session().startedAt, secondsAt(*c.startedAt));
    } else {
        EXPECT_FALSE(current());
    }
    if (kind == "ready") {
        EXPECT_EQ(std::get<ReadyCheck>(*tap),
                  (ReadyCheck{"ready", "p", at("2026-05-04T10:00:00Z")}));
    }
}

std::string p(const char* id, const char* when) {
    return std::string("schedule:") + id + ":" + std::to_string(at(when).toMSecsSinceEpoch());
}

const TapCase kTaps[] = {
    {"AskAfterTheTimeStartsNow", p("ask", "2026-05-04T10:00:00Z"), std::nullopt, "started",
     "2026-05-04T10:20:00Z"},
    {"StartIsBackdated", p("start", "2026-05-04T10:00:00Z"), std::nullopt, "started",
     "2026-05-04T10:00:00Z"},
    {"StartActionBeforeTheTime", p("later", "2026-05-04T10:30:00Z"), "start", "started",
     "2026-05-04T10:20:00Z"},
    {"AnyActionIdCounts", p("later", "2026-05-04T10:30:00Z"), "whatever", "started",
     "2026-05-04T10:20:00Z"},
    {"EarlyPlainTap", p("later", "2026-05-04T10:30:00Z"), std::nullopt, "none", std::nullopt},
    {"Ready", p("ready", "2026-05-04T10:00:00Z"), std::nullopt, "ready", std::nullopt},
    {"PreviewPayloadHasFourParts", p("start", "2026-05-04T10:00:00Z") + ":1", std::nullopt, "none",
     std::nullopt},
    {"TwoParts", "schedule:ask", std::nullopt, "none", std::nullopt},
    {"WrongPrefix", "room:ask:1", std::nullopt, "none", std::nullopt},
    {"Empty", "", std::nullopt, "none", std::nullopt},
    {"EmptyId", "schedule::1777888800000", std::nullopt, "none", std::nullopt},
    {"UnreadableTimeIsTheEpoch", "schedule:ask:soon", std::nullopt, "started",
     "2026-05-04T10:20:00Z"},
    {"OverlongTime", "schedule:start:99999999999999999999999", std::nullopt, "started",
     "1970-01-01T00:00:00Z"},
    {"UnknownSchedule", p("nobody", "2026-05-04T10:00:00Z"), std::nullopt, "none", std::nullopt},
    {"DeletedSchedule", p("deleted", "2026-05-04T10:00:00Z"), std::nullopt, "none", std::nullopt},
    {"BrokenPreset", p("broken", "2026-05-04T10:00:00Z"), std::nullopt, "none", std::nullopt},
    {"DeletedPreset", p("gone", "2026-05-04T10:00:00Z"), std::nullopt, "none", std::nullopt},
    {"MissingPreset", p("missing", "2026-05-04T10:00:00Z"), std::nullopt, "none", std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Schedule, Taps, testing::ValuesIn(kTaps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScheduleActionsTest, TapWhileRunningGivesNone) {
    put(schedule("ready", "p", 127, std::nullopt, 600, "ready"));
    put(schedule("ask", "p", 127, std::nullopt, 600, "ask"));
    const auto run = startRun(R"([{"kind":"focus","duration":"PT10M"}])");
    EXPECT_FALSE(wait(actions().handleTap(p("ready", "2026-05-04T10:00:00Z"), std::nullopt)));
    EXPECT_FALSE(wait(actions().handleTap(p("ask", "2026-05-04T10:00:00Z"), "start")));
    EXPECT_EQ(current()->id(), run->id());
    EXPECT_EQ(stored("ask").skipUntil, std::nullopt);
}

TEST_F(ScheduleActionsTest, StartedTapConsumesTheOccurrence) {
    put(schedule("ask", "p", 127, std::nullopt, 600, "ask"));
    ASSERT_TRUE(wait(actions().handleTap(p("ask", "2026-05-04T10:00:00Z"), std::nullopt)));
    EXPECT_EQ(stored("ask").skipUntil, at("2026-05-04T10:00:00Z").toMSecsSinceEpoch());
}

TEST_F(ScheduleActionsTest, StartReadyStartsNowEvenForADeletedPreset) {
    put(schedule("r", "x", 127, std::nullopt, 600, "ready"));
    wait(actions().startReady("r", "x", at("2026-05-04T10:00:00Z")));
    ASSERT_TRUE(current());
    EXPECT_EQ(current()->session().startedAt, secondsAt("2026-05-04T10:20:00Z"));
    wait(controller().end());
    wait(actions().startReady("r", "nope", at("2026-05-04T10:00:00Z")));
    EXPECT_FALSE(current());
}

TEST_F(ScheduleActionsTest, LetGoKeepsTheLastForty) {
    auto& settings = container().read(quill::state::settingsProvider.notifier());
    std::vector<std::string> forty;
    for (int i = 0; i < 40; ++i) forty.push_back("schedule:old:" + std::to_string(i));
    wait(settings.update([forty](const quill::state::AppSettings& s) {
        return s.copyWith({.dismissedMissed = forty});
    }));
    const auto row = schedule("s", "p", 127, std::nullopt, 540);
    wait(actions().letGo({row, at("2026-05-03T09:00:00Z")}));
    const auto list = container().read(quill::state::settingsProvider)->dismissedMissed;
    ASSERT_EQ(list.size(), 40u);
    EXPECT_EQ(list.front(), "schedule:old:1");
    EXPECT_EQ(list.back(), payload("s", "2026-05-03T09:00:00Z"));
    const auto stored = wait(db->readSettings());
    EXPECT_NE(stored.at("dismissedMissed").find(payload("s", "2026-05-03T09:00:00Z")),
              std::string::npos);
}

TEST_F(ScheduleActionsTest, MoveMissedMakesAOneOffAndLetsGo) {
    put(schedule("s", "p", 127, std::nullopt, 540, "ready", 5));
    const auto keep = container().listen(missedProvider, [](const auto&, const auto&) {});
    // 72 to 2 hours before 10:20 on 4 May.
    ASSERT_TRUE(spin([&] { return container().read(missedProvider).size() == 2; }));
    const Occurrence missed = container().read(missedProvider).back();
    EXPECT_EQ(missed.at, at("2026-05-03T09:00:00Z"));
    wait(actions().moveMissed(missed, at("2026-05-05T18:00:00Z")));
    const auto rows = wait(db->activeSchedules());
    ASSERT_EQ(rows.size(), 2u);
    const auto& moved = rows[1];
    EXPECT_EQ(moved.days, 0);
    EXPECT_EQ(moved.date, "2026-05-05");
    EXPECT_EQ(moved.minute, 1080);
    EXPECT_EQ(moved.remindMinutes, 5);
    EXPECT_EQ(moved.start, "ready");
    ASSERT_TRUE(spin([&] { return container().read(missedProvider).size() == 1; }));
    ASSERT_TRUE(spin([&] { return container().read(upcomingProvider).size() == 8; }));
}

TEST_F(ScheduleActionsTest, SkipHidesEarlierMissedOnes) {
    put(schedule("s", "p", 127, std::nullopt, 540));
    const auto keep = container().listen(missedProvider, [](const auto&, const auto&) {});
    ASSERT_TRUE(spin([&] { return container().read(missedProvider).size() == 2; }));
    wait(actions().skip(container().read(missedProvider)[1]));
    ASSERT_TRUE(spin([&] { return container().read(missedProvider).empty(); }));
    EXPECT_EQ(container().read(upcomingProvider).size(), 7u);
}

}  // namespace
