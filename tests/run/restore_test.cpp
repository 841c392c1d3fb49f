#include "controller_fixture.h"
#include "run/start_ahead.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quill::run;
using quill::engine::Status;
using runtest::ControllerFixture;
using runtest::docOf;
using runtest::kFocusThenBreak;
using runtest::kStart;

namespace {

struct RestoreCase {
    const char* name;
    const char* preset;  // the stored document text
    const char* log;
    double now;  // seconds after the start
    bool restored;
    Status status;         // when restored
    const char* closedAs;  // otherwise
    double endedAt;        // otherwise, seconds after the start
};

class Restoring : public ControllerFixture, public testing::WithParamInterface<RestoreCase> {};

TEST_P(Restoring, BringsBackARunningSessionOrClosesItsRow) {
    const auto& c = GetParam();
    wait(db->saveSession(quill::data::SessionsCompanion::insert(
        "s1", "Deep work", c.preset, kStart, c.log, "running", 7, {.dirty = false})));
    wait(db->setActiveRun(std::string("s1")));
    const RunPtr run = wait(loadRunningSession(db, kStart + c.now));
    const auto stored = row("s1");
    if (c.restored) {
        ASSERT_TRUE(run);
        EXPECT_EQ(run->id(), "s1");
        EXPECT_EQ(run->stateAt(kStart + c.now).status, c.status);
        EXPECT_EQ(activeRunKey(), "s1");
        EXPECT_EQ(stored.status, "running");
        EXPECT_EQ(stored.updatedAt, 7);
    } else {
        EXPECT_FALSE(run);
        EXPECT_EQ(stored.status, c.closedAs);
        EXPECT_EQ(stored.endedAt, kStart + c.endedAt);
        EXPECT_EQ(stored.updatedAt, static_cast<int64_t>((kStart + c.now) * 1000));
        EXPECT_TRUE(stored.dirty);
        EXPECT_EQ(stored.log, c.log);
        EXPECT_EQ(activeRunKey(), "");
    }
}

const std::string kDoc = quill::json::dump(docOf(kFocusThenBreak));

const RestoreCase kRestores[] = {
    {"Running", kDoc.c_str(), "[]", 600, true, Status::running, "", 0},
    {"PausedWhileAway", kDoc.c_str(), R"([{"type":"pause","at":1700000100.0}])", 5000, true,
     Status::paused, "", 0},
    // Finished while the program was not running: closed at the end of its last
    // period, not at the restart.
    {"FinishedWhileAway", kDoc.c_str(), "[]", 9000, false, Status::done, "done", 1800},
    // Its log already ends: closed as ended at the end event, never restored.
    {"EndedByItsLog", kDoc.c_str(), R"([{"type":"end","at":1700000300.0}])", 600, false,
     Status::ended, "ended", 300},
    // Not begun yet: a shared start ten minutes ahead waits, a start a year and a
    // day ahead (and later) is closed at the restart.
    {"StartsSoon", kDoc.c_str(), "[]", -600, true, Status::pending, "", 0},
    {"StartsAtTheFarthest", kDoc.c_str(), "[]", -kLatestStartAhead, true, Status::pending, "", 0},
    {"StartsLaterThanThat", kDoc.c_str(), "[]", -kLatestStartAhead - 1, false, Status::pending,
     "ended", -kLatestStartAhead - 1},
    {"Unreadable", "not json", "[]", 600, false, Status::ended, "ended", 600},
    {"DoesNotExpand", R"({"format":"seq/1","sequence":[]})", "[]", 600, false, Status::ended,
     "ended", 600},
};
INSTANTIATE_TEST_SUITE_P(LoadRunningSession, Restoring, testing::ValuesIn(kRestores),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerFixture, NoRunningSessionGivesNone) {
    const std::string before = activeRunKey();
    EXPECT_FALSE(wait(loadRunningSession(db, kStart)));
    EXPECT_EQ(activeRunKey(), before);
}

// A process killed at any moment leaves the file as the last awaited write left
// it; the next start reads it back into the same run at the same moment.
TEST_F(ControllerFixture, ASessionSurvivesTheProcessBeingKilled) {
    // Neither the first store nor its container is ever destroyed or closed, as
    // when the process dies.
    auto* killedDb =
        new std::shared_ptr<quill::data::AppDatabase>(std::make_shared<quill::data::AppDatabase>(
            quill::data::AppDatabase::Options{.supportFolder = dir.path()}));
    auto* killed = new quill::platform::ProviderContainer(
        {quill::state::databaseProvider.overrideWithValue(*killedDb),
         quill::state::clockProvider.overrideWithValue([this] { return clock.nowSeconds(); })},
        &timers);
    // Still reachable at exit, so that the leak checker sees what is kept on
    // purpose rather than lost.
    static auto* neverFreed = new std::vector<const void*>();
    neverFreed->push_back(killedDb);
    neverFreed->push_back(killed);
    auto& controller = killed->read(runProvider.notifier());
    const char* sequence =
        R"([{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M",
            "advance":"confirm"},{"kind":"focus","duration":"PT10M"}])";
    wait(controller.start("Deep work", quill::makeJson(docOf(sequence)), "p1"));
    const std::pair<double, std::function<QCoro::Task<>()>> steps[] = {
        {300, [&] { return controller.pause(); }},
        {420, [&] { return controller.setPauseReason("call"); }},
        {480, [&] { return controller.resume(); }},
        {1500, [&] { return controller.advance(); }},
        {1600, [&] { return controller.pause(); }},
        {1700, [&] { return controller.resume(); }},
        {2100, [&] { return controller.advance(); }},
        {2400, [] { return QCoro::Task<>([]() -> QCoro::Task<> { co_return; }()); }},
    };
    for (const auto& [offset, step] : steps) {
        clock.set(kStart + offset);
        wait(step());
        const RunPtr before = killed->read(runProvider);
        ASSERT_TRUE(before);

        auto reopened = std::make_shared<quill::data::AppDatabase>(
            quill::data::AppDatabase::Options{.supportFolder = dir.path()});
        for (double later : {0.0, 1.0, 250.0, 4000.0}) {
            const double t = kStart + offset + later;
            if (before->stateAt(t).status == Status::done) continue;
            const RunPtr after = wait(loadRunningSession(reopened, t));
            ASSERT_TRUE(after) << offset << "+" << later;
            EXPECT_EQ(after->id(), before->id());
            EXPECT_EQ(after->session(), before->session());
            EXPECT_EQ(after->stateAt(t), before->stateAt(t)) << offset << "+" << later;
        }
    }
}

}  // namespace
