/*
 * Drives the commands of a session and compares up to three views of the result: the run that
 * current() publishes, the row and active-run key in the store, and the strings the recording
 * followers append to `calls`. Times are set by hand as offsets from kStart, so period ends, log
 * entries and ticks can be worked out beforehand. The shared kFocusThenBreak has 1500 seconds of
 * focus and 300 of break: period 1 begins at 1500 and the run is over at 1800. Several tests
 * compare the whole call list, so they rely on startRun() leaving it empty. Later tests cover a
 * store that refuses writes, a container that goes away, the tick rate and a failing follower.
 */
#include "controller_fixture.h"
#include "engine/types.h"
#include "run/alarm_plan.h"
#include "run/reschedule.h"
#include "state/app_settings.h"
#include "state/settings_notifier.h"

#include <QSemaphore>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace quill::run;
using quill::engine::LogType;
using quill::engine::Status;
using runtest::ControllerFixture;
using runtest::docOf;
using runtest::kFocusThenBreak;
using runtest::kStart;

namespace {

// The calls of one full re-plan, in the order the followers must be reached. Tests index into this
// list: entry 5 is the nudges and entry 6 the blocker, so a new or moved follower shifts those
// indices. The blocker entry stands for "no apps to block"; a test with blocked apps replaces it.
// An empty `nudged` means the nudges follow the same id as the rest.
std::vector<std::string> replan(const std::string& id, const std::string& nudged = "") {
    return {"alarms:" + id,   "scenes:" + id, "ambient:" + id,
            "music:" + id,    "take",         "nudges:" + (nudged.empty() ? id : nudged),
            "blocker:none:0", "widgets",      "autoStart:" + id,
            "watch:" + id};
}

// Takes `a` by value, so the expected list can be extended without changing the caller's.
std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class RunControllerTest : public ControllerFixture {};

TEST_F(RunControllerTest, StartSavesPublishesReplansAndCounts) {
    // wait() runs the task to its end, so everything checked below has already been published,
    // stored and recorded.
    const RunPtr run =
        wait(controller().start("Deep work", quill::makeJson(docOf(kFocusThenBreak)), "p1"));
    ASSERT_TRUE(run);
    EXPECT_EQ(current(), run);
    // 36 characters is the length of a UUID written with hyphens and without braces.
    EXPECT_EQ(run->id().size(), 36u);
    EXPECT_EQ(run->session().startedAt, kStart);
    // The usage count comes after the whole re-plan, and nothing else may be called.
    EXPECT_EQ(*calls, plus(replan(run->id()), {"usage:session_started"}));

    const auto stored = row(run->id());
    EXPECT_EQ(stored.status, "running");
    EXPECT_EQ(stored.presetId, "p1");
    EXPECT_EQ(stored.presetName, "Deep work");
    EXPECT_EQ(stored.startedAt, kStart);
    EXPECT_EQ(stored.log, "[]");
    EXPECT_FALSE(stored.endedAt.has_value());
    // Start times are in seconds but updatedAt is in milliseconds, hence the factor of 1000.
    EXPECT_EQ(stored.updatedAt, static_cast<int64_t>(kStart) * 1000);
    // A new row is marked dirty, so it counts as changed locally.
    EXPECT_TRUE(stored.dirty);
    EXPECT_EQ(activeRunKey(), run->id());
}

TEST_F(RunControllerTest, StartWhileRunningEndsTheEarlierRunFirst) {
    const RunPtr first = startRun(kFocusThenBreak);
    clock.set(kStart + 100);
    // No preset id this time: the row must keep that as an absent value, which is checked below.
    const RunPtr second =
        wait(controller().start("Next", quill::makeJson(docOf(kFocusThenBreak)), std::nullopt));
    EXPECT_NE(first->id(), second->id());
    EXPECT_EQ(row(first->id()).status, "ended");
    // The earlier run ends at the moment the new one starts, 100 seconds in, not at its planned
    // end of 1800.
    EXPECT_EQ(row(first->id()).endedAt, kStart + 100);
    EXPECT_EQ(row(second->id()).status, "running");
    EXPECT_FALSE(row(second->id()).presetId.has_value());
    EXPECT_EQ(activeRunKey(), second->id());
    // The earlier run's followers were released before the new run was planned.
    EXPECT_EQ((*calls)[0], "alarms:none");
    EXPECT_EQ(calls->back(), "usage:session_started");
}

// Expansion has to come before the earlier run is ended. In the other order, a bad preset would
// cost the user the session that is already running.
TEST_F(RunControllerTest, StartRefusesAPresetThatDoesNotExpandBeforeAnyChange) {
    const RunPtr first = startRun(kFocusThenBreak);
    // "soon" is not a duration, so the document parses as JSON but cannot be expanded into a
    // timeline.
    auto bad = quill::makeJson(docOf(R"([{"kind":"focus","duration":"soon"}])"));
    EXPECT_THROW(wait(controller().start("Bad", bad, std::nullopt)), quill::engine::SeqError);
    EXPECT_EQ(current(), first);
    EXPECT_TRUE(calls->empty());
    EXPECT_EQ(row(first->id()).status, "running");
}

TEST_F(RunControllerTest, StartInThePastPlansFromNow) {
    // The clock stands ten minutes after the start time that is passed in. The session keeps the
    // given start, so 600 seconds already count as elapsed, but the alarms are planned with the
    // present time and not with the past start.
    clock.set(kStart + 600);
    const RunPtr run = wait(
        controller().start("Deep work", quill::makeJson(docOf(kFocusThenBreak)), "p1", kStart));
    EXPECT_EQ(run->session().startedAt, kStart);
    EXPECT_EQ(alarms->lastNow, kStart + 600);
    EXPECT_EQ(run->stateAt(kStart + 600).elapsed, 600);
}

TEST_F(RunControllerTest, LoggingCommandsPublishSaveAndReplan) {
    const RunPtr run = startRun(kFocusThenBreak);
    clock.set(kStart + 60);
    wait(controller().pause());
    // stateAt() derives the status from the log, so asking for one second after the pause shows
    // that the new entry is part of the published run.
    EXPECT_EQ(current()->stateAt(kStart + 61).status, Status::paused);
    // Compared after the first command only; the calls of resume and advance pile up behind it.
    EXPECT_EQ(*calls, replan(run->id()));
    clock.set(kStart + 90);
    wait(controller().resume());
    clock.set(kStart + 120);
    wait(controller().advance());
    // The log keeps all three commands in order, each with the clock's time when it was given. The
    // row's updatedAt is that of the last one, 120 seconds after the start.
    const auto stored = row(run->id());
    EXPECT_EQ(stored.log,
              R"([{"type":"pause","at":1700000060.0},{"type":"resume","at":1700000090.0},)"
              R"({"type":"advance","at":1700000120.0}])");
    EXPECT_EQ(stored.updatedAt, (static_cast<int64_t>(kStart) + 120) * 1000);
    // Only 120 of the 1500 focus seconds have passed, so period 1 is reached through the advance
    // entry and not through time.
    EXPECT_EQ(current()->stateAt(kStart + 120).periodIndex, 1);
}

// One moment at which a snooze is asked for, after the earlier ones have been granted. All times
// are seconds after the start.
struct SnoozeCase {
    const char* name;
    std::vector<double> earlier;  // offsets of earlier snoozes that were granted
    double at;
    bool granted;
};

class Snoozing : public ControllerFixture, public testing::WithParamInterface<SnoozeCase> {};

TEST_P(Snoozing, AddsFiveMinutesOnlyWhenOffered) {
    const auto& c = GetParam();
    // A short document: the focus lasts 300 seconds, so a snooze at 250 comes with 50 seconds
    // left.
    startRun(R"([{"kind":"focus","duration":"PT5M"},{"kind":"short-break","duration":"PT5M"}])");
    for (double offset : c.earlier) {
        clock.set(kStart + offset);
        // ASSERT, since a refused earlier snooze would leave the period shorter than the case
        // assumes.
        ASSERT_TRUE(wait(controller().snooze()));
    }
    clock.set(kStart + c.at);
    // The log already holds one entry for each earlier snooze, so the check is on growth: one
    // entry more when granted, none when refused.
    const size_t before = current()->session().log.size();
    EXPECT_EQ(wait(controller().snooze()), c.granted);
    const auto& log = current()->session().log;
    ASSERT_EQ(log.size(), before + (c.granted ? 1 : 0));
    if (c.granted) {
        // A granted snooze is stored as an extend entry of 300 seconds at the time of asking,
        // without a reason.
        EXPECT_EQ(log.back(),
                  (quill::engine::LogEvent{LogType::extend, kStart + c.at, std::nullopt, 300.0}));
    }
}

// Each granted snooze moves the end of the focus by 300 seconds: 300, then 600, then 900. At 850
// there are again 50 seconds left, as in the first case, so only the number of snoozes can be the
// ground for refusing. At 100 there are 200 seconds left, and at 400 the focus is over.
const SnoozeCase kSnoozes[] = {
    {"InTheLastMinute", {}, 250, true},
    {"TooEarly", {}, 100, false},
    {"DuringTheBreak", {}, 400, false},
    // Snoozed at 250 (ends at 600) and at 550 (ends at 900): no third time.
    {"AfterTwoSnoozes", {250, 550}, 850, false},
};
INSTANTIATE_TEST_SUITE_P(RunController, Snoozing, testing::ValuesIn(kSnoozes),
                         [](const auto& info) { return std::string(info.param.name); });

// Compares run pointers to tell "nothing was published" from "an equal run was published": a
// command that changes nothing must leave the very same object in place.
TEST_F(RunControllerTest, PauseReasonOnlyWhilePausedAndOnlyWhenItChanges) {
    const RunPtr run = startRun(kFocusThenBreak);
    clock.set(kStart + 10);
    // The run is not paused yet, so the reason has nothing to attach to and is dropped.
    wait(controller().setPauseReason("call"));
    EXPECT_EQ(current(), run);
    wait(controller().pause());
    // The pause has re-planned the followers; the list is emptied so that the check below sees
    // only what setting the reason does.
    calls->clear();
    clock.set(kStart + 20);
    wait(controller().setPauseReason("visitor"));
    // The reason is written into the pause entry at the end of the log; it is no entry of its own
    // with a time.
    EXPECT_EQ(current()->session().log.back().reason, "visitor");
    EXPECT_EQ(row(run->id()).updatedAt, (static_cast<int64_t>(kStart) + 20) * 1000);
    EXPECT_TRUE(calls->empty()) << "a reason changes no timing";
    const RunPtr tagged = current();
    clock.set(kStart + 30);
    // The same reason again at 30: the run object stays and updatedAt remains at 20 seconds, so
    // the row was not saved a second time.
    wait(controller().setPauseReason("visitor"));
    EXPECT_EQ(current(), tagged);
    EXPECT_EQ(row(run->id()).updatedAt, (static_cast<int64_t>(kStart) + 20) * 1000);
}

TEST_F(RunControllerTest, EndWithoutARunDoesNothing) {
    // Ending with no run is not an error: the result is empty and no follower is called.
    EXPECT_EQ(wait(controller().end()), std::nullopt);
    EXPECT_TRUE(calls->empty());
}

// One moment at which the user ends the run, with the status expected in the row and whether the
// session counts as finished.
struct EndCase {
    const char* name;
    double at;
    const char* status;
    bool counted;
};

class Ending : public ControllerFixture, public testing::WithParamInterface<EndCase> {};

TEST_P(Ending, ClosesTheRowClearsTheRunAndReleasesTheFollowers) {
    const auto& c = GetParam();
    const RunPtr run = startRun(kFocusThenBreak);
    clock.set(kStart + c.at);
    // end() returns the id of the run it closed, which current() can no longer give afterwards.
    EXPECT_EQ(wait(controller().end()), run->id());
    EXPECT_EQ(current(), nullptr);
    const auto stored = row(run->id());
    EXPECT_EQ(stored.status, c.status);
    // An end by command records the present time, even at 2000, when the last period has been over
    // for 200 seconds. completeIfDone() differs here and records the end of the last period.
    EXPECT_EQ(stored.endedAt, kStart + c.at);
    EXPECT_EQ(activeRunKey(), "");
    // The order is part of the check: the followers are released, then a finished session is
    // counted, and the scene follower comes last.
    std::vector<std::string> expected = replan("none");
    if (c.counted) expected.push_back("usage:session_finished");
    expected.push_back("sceneFollower");
    EXPECT_EQ(*calls, expected);
    // Ending marks the "session" step of the setup as done, for a run ended early as well as for a
    // finished one.
    const auto& done = container().read(quill::state::settingsProvider)->setupDone;
    EXPECT_NE(std::find(done.begin(), done.end(), "session"), done.end());
}

// The run lasts 1500 + 300 = 1800 seconds. An end at 100 falls inside it and gives "ended"; an end
// at 2000 lies beyond it, gives "done" and is the one that is counted.
const EndCase kEnds[] = {
    {"Early", 100, "ended", false},
    {"AfterTheLastPeriod", 2000, "done", true},
};
INSTANTIATE_TEST_SUITE_P(RunController, Ending, testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunControllerTest, CompletionIsSharedByConcurrentCallers) {
    const RunPtr run = startRun(kFocusThenBreak);
    clock.set(kStart + 2000);
    // Both calls are made before either is waited for, so the second arrives while the first may
    // still be at work. Both must give the run's id, yet the followers are released once and the
    // session is counted once.
    auto first = controller().completeIfDone();
    auto second = controller().completeIfDone();
    EXPECT_EQ(wait(std::move(first)), run->id());
    EXPECT_EQ(wait(std::move(second)), run->id());
    EXPECT_EQ(std::count(calls->begin(), calls->end(), "usage:session_finished"), 1);
    EXPECT_EQ(std::count(calls->begin(), calls->end(), "alarms:none"), 1);
    const auto stored = row(run->id());
    EXPECT_EQ(stored.status, "done");
    // 1500 + 300 = 1800, although the clock already stands at 2000.
    EXPECT_EQ(stored.endedAt, kStart + 1800);  // the end of the last period, not now
    EXPECT_EQ(stored.log, "[]");
    EXPECT_EQ(current(), nullptr);
    // Not done yet: nothing happens.
    const RunPtr next = startRun(kFocusThenBreak);
    EXPECT_EQ(wait(controller().completeIfDone()), std::nullopt);
    EXPECT_EQ(current(), next);
}

// One alarm button pressed at a given moment. The payload carries the run and the period the alarm
// was made for, as "id:index", and `done` tells whether the command may act on it.
struct ActionCase {
    const char* name;
    const char* action;
    const char* sequence;
    std::vector<std::pair<LogType, double>> before;  // commands at offsets
    double at;
    std::string payload;  // "<id>" stands for the run's id
    bool done;
};

// An alarm can stay on screen after its period or its run is over. Its buttons must then do
// nothing, which these cases check through both the returned value and the length of the log.
class AlarmActions : public ControllerFixture, public testing::WithParamInterface<ActionCase> {};

TEST_P(AlarmActions, ActOnlyOnTheCurrentPeriodOfThisRun) {
    const auto& c = GetParam();
    const RunPtr run = startRun(c.sequence);
    // Only pause and advance are carried out here; a case listing another type would have it
    // passed over, with just the clock moved.
    for (auto [type, offset] : c.before) {
        clock.set(kStart + offset);
        if (type == LogType::pause) wait(controller().pause());
        if (type == LogType::advance) wait(controller().advance());
    }
    clock.set(kStart + c.at);
    std::string payload = c.payload;
    // rfind with position 0 tests for a prefix. The run's id is known only after the start, so the
    // four characters of "<id>" are replaced now: "<id>:0" becomes the id followed by ":0".
    if (payload.rfind("<id>", 0) == 0) payload = run->id() + payload.substr(4);
    const size_t before = current()->session().log.size();
    const std::string action = c.action;
    bool result = false;
    if (action == "skip") result = wait(controller().skipFromAlarm(payload));
    if (action == "pause") result = wait(controller().pauseFromAlarm(payload));
    if (action == "snooze") result = wait(controller().snoozeFromAlarm(payload));
    if (action == "advance") result = wait(controller().advanceFromAlarm(payload));
    EXPECT_EQ(result, c.done);
    // A refused action must not leave an entry behind, and an accepted one leaves exactly one.
    EXPECT_EQ(current()->session().log.size(), before + (c.done ? 1 : 0));
}

// With "confirm" the focus does not give way to the break by itself: from 300 seconds on, the run
// waits for the user, so at 400 period 0 is still the current one.
const char* kConfirm =
    R"([{"kind":"focus","duration":"PT5M","advance":"confirm"},{"kind":"short-break","duration":"PT5M"}])";

// At 1600 the break is running, so a payload for period 0 is out of date. At 1450 the focus has 50
// seconds left and may be snoozed, at 100 it may not. While a period waits for confirmation a
// snooze is accepted too. An advance needs a waiting period and a payload that names it.
const ActionCase kActions[] = {
    {"SkipCurrent", "skip", kFocusThenBreak, {}, 10, "<id>:0", true},
    {"SkipEarlierPeriod", "skip", kFocusThenBreak, {}, 1600, "<id>:0", false},
    {"SkipOtherRun", "skip", kFocusThenBreak, {}, 10, "other:0", false},
    {"SkipWhilePaused", "skip", kFocusThenBreak, {{LogType::pause, 5}}, 10, "<id>:0", false},
    {"PauseCurrent", "pause", kFocusThenBreak, {}, 10, "<id>:0", true},
    {"PauseTwice", "pause", kFocusThenBreak, {{LogType::pause, 5}}, 10, "<id>:0", false},
    {"SnoozeNearTheEnd", "snooze", kFocusThenBreak, {}, 1450, "<id>:0", true},
    {"SnoozeTooEarly", "snooze", kFocusThenBreak, {}, 100, "<id>:0", false},
    {"SnoozeWhileWaiting", "snooze", kConfirm, {}, 400, "<id>:0", true},
    {"AdvanceWaiting", "advance", kConfirm, {}, 400, "<id>:0", true},
    {"AdvanceNotWaiting", "advance", kConfirm, {}, 100, "<id>:0", false},
    {"AdvanceWithoutPayload", "advance", kConfirm, {}, 400, "", false},
};
INSTANTIATE_TEST_SUITE_P(RunController, AlarmActions, testing::ValuesIn(kActions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunControllerTest, ReconcileTakesTheRemoteLogOrTheRemoteEnd) {
    const RunPtr run = startRun(kFocusThenBreak);
    // Taken before the remote change, so the companion built from it below carries every column of
    // the row, not only the ones that are altered.
    const auto stored = row(run->id());
    // Nothing new: no change and no re-planning.
    wait(controller().reconcile({run->id()}));
    EXPECT_EQ(current(), run);
    EXPECT_TRUE(calls->empty());
    // Another id only: ignored.
    wait(controller().reconcile({"someone-else"}));
    EXPECT_TRUE(calls->empty());

    // The sync brought a pause from another device.
    auto remote = stored.toCompanion();
    // The pause lies 50 seconds after the start. It is written straight to the store, past the
    // controller, as a sync would do it.
    remote.log = std::string(R"([{"type":"pause","at":1700000050.0}])");
    wait(db->saveSession(remote));
    wait(controller().reconcile({run->id()}));
    ASSERT_EQ(current()->session().log.size(), 1u);
    EXPECT_EQ(current()->id(), run->id());
    EXPECT_EQ(*calls, replan(run->id()));

    // Then it was finished over there: cleared here, without writing the row.
    calls->clear();
    remote.status = std::string("done");
    // An odd value on purpose: if the controller wrote the row while clearing the run, it would
    // replace 42 with a time from the clock.
    remote.updatedAt = int64_t{42};
    wait(db->saveSession(remote));
    wait(controller().reconcile({run->id()}));
    EXPECT_EQ(current(), nullptr);
    EXPECT_EQ(activeRunKey(), "");
    EXPECT_EQ(row(run->id()).updatedAt, 42);
    // Unlike end(), this adds no usage count and no scene follower call: just one re-plan without
    // a run.
    EXPECT_EQ(*calls, replan("none"));
}

TEST_F(RunControllerTest, AdoptTakesAStoredSessionOver) {
    // The stored session began 100 seconds before kStart and was paused 50 seconds later.
    auto row0 = quill::data::SessionsCompanion::insert(
        "remote-1", "Remote", quill::json::dump(docOf(kFocusThenBreak)), kStart - 100,
        R"([{"type":"pause","at":1699999950.0}])", "running", 5);
    wait(db->saveSession(row0));
    const auto record = quill::state::SessionRecord::fromRow(row("remote-1"));
    const RunPtr run = wait(controller().adopt(record));
    EXPECT_EQ(run->id(), "remote-1");
    EXPECT_EQ(current(), run);
    EXPECT_EQ(activeRunKey(), "remote-1");
    // Adopting plans the followers for the run but counts no started session.
    EXPECT_EQ(*calls, replan("remote-1"));

    // An empty sequence cannot be expanded. The error has to come before anything is replaced, so
    // the run adopted above is still current afterwards.
    auto broken = quill::data::SessionsCompanion::insert(
        "remote-2", "Broken", R"({"format":"seq/1","sequence":[]})", kStart, "[]", "running", 5);
    wait(db->saveSession(broken));
    EXPECT_THROW(wait(controller().adopt(quill::state::SessionRecord::fromRow(row("remote-2")))),
                 quill::engine::SeqError);
    EXPECT_EQ(current(), run);
}

// A store that stops taking writes to a table.
class RefusingStore : public ControllerFixture {
protected:
    // Counts in the table itself instead of asking for a known id, because a start that throws
    // hands no id back to the test.
    int64_t runningRows() {
        return wait(db->sql().run<int64_t>([](quill::data::SqlConnection& c) {
            return std::get<int64_t>(
                c.queryValue("SELECT COUNT(*) FROM sessions WHERE status = 'running'"));
        }));
    }
};

// The session row and "activeRun" go in together: a start that cannot name its
// run active leaves no running row that no start-up would ever restore.
TEST_F(RefusingStore, AStartThatCannotBeMarkedActiveLeavesNoRunningRow) {
    // The active-run key is stored in this table. The sessions table still takes writes, so only a
    // shared transaction can keep the new row out.
    refuseWrites("key_values");
    EXPECT_THROW(
        wait(controller().start("Deep work", quill::makeJson(docOf(kFocusThenBreak)), "p1")),
        quill::data::DbError);
    EXPECT_EQ(current(), nullptr);
    EXPECT_EQ(runningRows(), 0);
    // Reading still works while writes are refused, so the helper can show that no key was left.
    EXPECT_EQ(activeRunKey(), "");
}

// A command whose change cannot be stored fails, and the run shows what the store
// holds, so a restart finds what the screen showed.
TEST_F(RefusingStore, APauseThatCannotBeStoredFailsAndTheRunStaysAsStored) {
    const RunPtr run = startRun(kFocusThenBreak);
    // Refused only after the run has started, so its row is in the store and just the pause fails.
    refuseWrites("sessions");
    clock.set(kStart + 60);
    EXPECT_THROW(wait(controller().pause()), quill::data::DbError);
    // The same object as before the command: the pause must not be published before it has been
    // stored, or the screen would show a pause that a restart forgets.
    EXPECT_EQ(current(), run);
    EXPECT_EQ(current()->stateAt(kStart + 61).status, Status::running);
    EXPECT_EQ(row(run->id()).log, "[]");
    EXPECT_EQ(runningRows(), 1);
}

// The program can end while a command still waits on the store: when the store
// answers afterwards, the command touches nothing of the container that is gone.
TEST_F(RunControllerTest, ACommandWaitingWhenItsContainerGoesEndsWithoutTouchingIt) {
    startRun(kFocusThenBreak);
    clock.set(kStart + 60);
    // The store's worker is held, so the pause's write waits behind it.
    auto gate = std::make_shared<QSemaphore>();
    QFuture<int> held = db->sql().run<int>([gate](quill::data::SqlConnection&) {
        gate->acquire();
        return 0;
    });
    // Shared between the test and the coroutine. `done` is set last, so once it is true `failed`
    // has its final value.
    struct Outcome {
        bool done = false;
        bool failed = false;
    };
    auto outcome = std::make_shared<Outcome>();
    // The lambda captures nothing and takes all it needs as parameters, because these are kept in
    // the coroutine's frame. Captures would belong to the lambda object, which can be gone when
    // the coroutine resumes.
    auto drive = [](QCoro::Task<> pausing, std::shared_ptr<Outcome> out) -> QCoro::Task<> {
        try {
            co_await std::move(pausing);
        } catch (...) {
            out->failed = true;
        }
        out->done = true;
    };
    // The order matters: the pause must be queued behind the held job before the container is
    // dropped, and the gate opens only after that. Otherwise the command could finish while its
    // container still exists.
    QCoro::Task<> left = drive(controller().pause(), outcome);
    dropContainer();
    gate->release();
    // Waits on the outcome and not through the controller, which went with the container.
    ASSERT_TRUE(quill::data::testing::spinUntil([&] { return outcome->done; }));
    // The pause itself was stored; what follows it found the container gone.
    EXPECT_TRUE(outcome->failed);
    // Collects the result of the holding job too, so it does not outlast the test.
    wait(std::move(held));
}

TEST_F(RunControllerTest, DistractionsAreStoredWithTheirSessions) {
    const RunPtr run = startRun(kFocusThenBreak);
    // The row already has one distraction at 20 and a rating. The new ones must be merged into
    // this review and not replace it.
    wait(db->setSessionReview(run->id(), R"({"ratings":{"0":4},"distractions":[20]})"));
    // Out of order and with an id that has no session. The two of this run are merged and sorted
    // to 10, 20, 30; the unknown one is dropped without failing the re-plan.
    services->pickUps = {{run->id(), 30}, {"unknown", 5}, {run->id(), 10}};
    wait(controller().reschedule());
    EXPECT_EQ(row(run->id()).review, R"({"ratings":{"0":4},"distractions":[10.0,20.0,30.0]})");
}

// A change the running session's cues are planned from is stored first, then the
// cues are planned again from it.
TEST_F(RunControllerTest, ASettingsChangeOrASavedPresetPlansTheRunAgainFromWhatWasStored) {
    const RunPtr run = startRun(kFocusThenBreak);
    calls->clear();
    wait(changeSettingsAndReschedule(container(), [](const quill::state::AppSettings& s) {
        // The settings come in as const, so the change is made on a copy that is handed back as
        // the next value.
        quill::state::AppSettings next = s;
        next.blockApps = true;
        next.blockedApps = {"game"};
        return next;
    }));
    EXPECT_TRUE(container().read(quill::state::settingsProvider)->blockApps);
    // Planned from the stored change: the blocker follows the run with one app.
    std::vector<std::string> expected = replan(run->id());
    // Entry 6 is the blocker: it now names the run and the number of blocked apps instead of
    // "none:0".
    expected[6] = "blocker:" + run->id() + ":1";
    EXPECT_EQ(*calls, expected);

    calls->clear();
    const std::string id =
        wait(savePresetAndReschedule(container(), docOf(kFocusThenBreak), "Saved", {}));
    EXPECT_FALSE(id.empty());
    // Saving a preset causes the same single re-plan, and the blocked app from the earlier change
    // is still in force.
    EXPECT_EQ(*calls, expected);
}

TEST_F(RunControllerTest, SettingsDecideWhatNudgesAndTheBlockerFollow) {
    auto settings = std::make_shared<quill::state::AppSettings>();
    settings->phoneDownNudge = false;
    settings->blockApps = true;
    settings->blockedApps = {"game", "chat"};
    // Added before the run is started, so that its first plan already uses these settings.
    extraOverrides.push_back(quill::state::initialSettingsProvider.overrideWithValue(
        quill::state::AppSettingsPtr(settings)));
    const RunPtr run = startRun(kFocusThenBreak);
    wait(controller().reschedule());
    // Only the nudges are switched off by the setting; the blocker still gets the run's id
    // together with the count of two apps.
    EXPECT_EQ((*calls)[5], "nudges:none");
    EXPECT_EQ((*calls)[6], "blocker:" + run->id() + ":2");
    calls->clear();
    wait(controller().followBlocker());
    // followBlocker() is the narrow form of a re-plan: it reaches the blocker and no other
    // follower.
    EXPECT_EQ(*calls, (std::vector<std::string>{"blocker:" + run->id() + ":2"}));
}

TEST_F(RunControllerTest, RunStateTicksOnlyWhileSomebodyListens) {
    startRun(kFocusThenBreak);
    // With a run but no listener no timer may be pending, or an idle program would be woken four
    // times a second.
    EXPECT_EQ(timers.pending(), 0);
    std::vector<double> elapsed;
    {
        // The subscription lives as long as this block. Its end is what stops the timer, as
        // checked below.
        auto subscription = container().listen(
            runStateProvider, [&](const std::optional<quill::engine::RunState>& s) {
                if (s) elapsed.push_back(s->elapsed);
            });
        EXPECT_EQ(container().read(runStateProvider)->elapsed, 0);
        EXPECT_EQ(timers.pending(), 1);
        advanceClock(1.0);
        // One second at 250 ms gives four values. There is no 0 at the front, as listening does
        // not report the value that is already there. Quarters are exact in binary, so plain
        // equality works.
        EXPECT_EQ(elapsed, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
        // A change of the run is seen at once, without waiting for a tick.
        wait(controller().pause());
        EXPECT_EQ(container().read(runStateProvider)->status, Status::paused);
    }
    EXPECT_EQ(timers.pending(), 0);
}

}  // namespace

namespace {

TEST_F(RunControllerTest, WithoutFineTicksTheStateTicksOnlyAtTheSessionsWholeSeconds) {
    // A start a third of a second into the clock's second, so that the session's
    // seconds and the wall clock's differ.
    advanceClock(0.3);
    startRun(kFocusThenBreak);
    // Without fine ticks the state is renewed about once a second, just after a shown figure
    // changes.
    container().read(fineTicksProvider.notifier()).set(false);
    // When the ticks come (seconds after kStart), and the states they give.
    std::vector<double> ticks;
    std::vector<double> elapsed;
    auto states =
        container().listen(runStateProvider, [&](const std::optional<quill::engine::RunState>& s) {
            // Paused states are left out, so `elapsed` holds just the values of the running
            // session, while `ticks` records each tick in either state.
            if (s && s->status == Status::running) elapsed.push_back(s->elapsed);
        });
    auto tickTimes = container().listen(
        tickProvider, [&](const auto&) { ticks.push_back(clock.nowSeconds() - kStart); });
    // Compares sizes first, so the loop cannot read past the shorter list. The tolerance is needed
    // because a double near 1.7 billion has steps of about 0.0000002 seconds, so sums such as
    // 1.305 are not exact.
    const auto near = [](const std::vector<double>& got, const std::vector<double>& want) {
        if (got.size() != want.size()) return false;
        for (size_t i = 0; i < got.size(); ++i)
            if (std::abs(got[i] - want[i]) > 1e-6) return false;
        return true;
    };
    EXPECT_EQ(timers.pending(), 1);
    advanceClock(2.2);
    // The session began at 0.3, so its first full second falls at 1.3. The tick comes 5 ms later,
    // at 1.305, when 1.005 seconds have elapsed and the new figure is certain to show.
    EXPECT_TRUE(near(ticks, {1.305, 2.305})) << testing::PrintToString(ticks);
    EXPECT_TRUE(near(elapsed, {1.005, 2.005})) << testing::PrintToString(elapsed);

    // Paused at 2.5 (the tick starts afresh then), the "paused for" line follows the
    // wall clock's seconds.
    ticks.clear();
    wait(controller().pause());
    advanceClock(2.0);
    // A pause stops the session's time, so the ticks now go by whole seconds of the clock: one at
    // once at 2.5, then 3 and 4 with 5 ms added.
    EXPECT_TRUE(near(ticks, {2.5, 3.005, 4.005})) << testing::PrintToString(ticks);

    // Resumed at 4.5 with 2.2 s run, the ticks follow the session's seconds again.
    ticks.clear();
    elapsed.clear();
    wait(controller().resume());
    advanceClock(1.5);
    // With 2.2 seconds run, the third is complete after 0.8 more: 4.5 + 0.8 + 0.005 = 5.305. The
    // next tick would come at 6.305, after the clock stops at 6.0.
    EXPECT_TRUE(near(ticks, {4.5, 5.305})) << testing::PrintToString(ticks);
    EXPECT_TRUE(near(elapsed, {2.2, 3.005})) << testing::PrintToString(elapsed);

    // Fine again: every 250 ms.
    container().read(fineTicksProvider.notifier()).set(true);
    // Emptied after the switch, so a tick caused by the switch itself is not counted among the
    // four.
    ticks.clear();
    advanceClock(1.0);
    EXPECT_EQ(ticks.size(), 4u);
}

// A state, the clock's time and the wait until the next tick that should follow from them.
struct FigureCase {
    const char* name;
    quill::engine::RunState state;
    double now;
    double expected;
};

class NextFigure : public testing::TestWithParam<FigureCase> {};

TEST_P(NextFigure, IsTheNearestWholeSecondOfAFigureAndALittleMore) {
    const FigureCase& c = GetParam();
    // Every expected wait includes 5 ms on top of the whole second, so that a tick never comes a
    // hair too early and shows the old figure again.
    EXPECT_NEAR(secondsToNextFigure(c.state, c.now), c.expected, 1e-9) << c.name;
}

// Sets only the fields the calculation is tested on; the others keep their defaults.
quill::engine::RunState stateOf(Status status, double elapsed, double remaining) {
    quill::engine::RunState s;
    s.status = status;
    s.periodIndex = 0;
    s.elapsed = elapsed;
    s.remaining = remaining;
    return s;
}

// A finished period of 1500 seconds that will move on by itself after `graceLeft`. At 4.6 seconds
// left the figure changes in 0.6, sooner than the overtime's next full second.
quill::engine::RunState waitingWithGrace(double graceLeft) {
    quill::engine::RunState s = stateOf(Status::waiting, 1500, 0);
    s.overtime = 0;
    s.autoAdvanceIn = graceLeft;
    return s;
}

// A period without an end has an infinite remaining time. It has no next whole second, so the wait
// must come from the elapsed time alone: from 7.25 it is 0.75 to 8.
quill::engine::RunState openPeriod(double elapsed) {
    quill::engine::RunState s = stateOf(Status::running, elapsed, 0);
    s.remaining = std::numeric_limits<double>::infinity();
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NextFigure,
    testing::Values(FigureCase{"counting down", stateOf(Status::running, 47.7, 12.3), 100.9, 0.305},
                    FigureCase{"on a whole second", stateOf(Status::running, 48, 12), 100.9, 1.005},
                    FigureCase{"counting up without an end", openPeriod(7.25), 100.9, 0.755},
                    FigureCase{"paused: the wall clock", stateOf(Status::paused, 47.7, 12.3),
                               100.25, 0.755},
                    FigureCase{"paused on the wall's next second",
                               stateOf(Status::paused, 47.5, 12.5), 100.9, 0.105},
                    FigureCase{"waiting with a grace", waitingWithGrace(4.6), 100.0, 0.605},
                    FigureCase{"no period", quill::engine::RunState{}, 100.5, 1.005}),
    [](const testing::TestParamInfo<FigureCase>& info) { return std::to_string(info.index); });

TEST_F(RunControllerTest, TheFirstStateIsTheRunStartUpRestored) {
    const auto restored = std::make_shared<const ActiveRun>(runtest::runOf(kFocusThenBreak));
    // Set before anything is read, so the restored run is there from the very first state and no
    // start command is needed.
    extraOverrides.push_back(initialRunProvider.overrideWithValue(restored));
    EXPECT_EQ(current(), restored);
    EXPECT_EQ(container().read(runStateProvider)->periodIndex, 0);
    clock.set(kStart + 1600);
    // Nobody listens here, so no tick has renewed the state: reading it works it out again from
    // the clock, and 1600 lies in the break.
    EXPECT_EQ(container().read(runStateProvider)->periodIndex, 1);
}

}  // namespace

namespace {

// An alarm service that computes the real plan, as the delivery does, or fails.
class PlanningAlarms final : public Alarms {
public:
    PlanningAlarms(runtest::Calls calls, bool fail) : m_calls(std::move(calls)), m_fail(fail) {}
    QCoro::Task<> schedule(RunPtr run, double now) override {
        // Recorded before a possible failure, so the call lists look the same whether this service
        // works or fails. Thrown inside a coroutine, the error reaches the caller when the task is
        // awaited.
        m_calls->push_back("alarms:" + runtest::who(run));
        if (m_fail) throw std::runtime_error("the notification service is gone");
        // Without a run there is nothing to plan, and the last count is kept.
        if (run) planned = planAlarms(*run, true, now, true, 52).size();
        co_return;
    }
    QCoro::Task<> planSchedules(std::vector<PlannedAlarm>) override { co_return; }
    QCoro::Task<> test(double) override { co_return; }
    QCoro::Task<> feel(std::string) override { co_return; }
    QCoro::Task<> clearGroupNotice(int) override { co_return; }
    QCoro::Task<bool> requestBattery() override { co_return true; }
    AlarmHealth health() const override { return {}; }
    bool canVibrate() const override { return false; }

    size_t planned = 0;

private:
    runtest::Calls m_calls;
    bool m_fail;
};

}  // namespace

TEST_F(RunControllerTest, APeriodPastTheDateRangeStartsAndPlansEveryFollower) {
    auto planning = std::make_shared<PlanningAlarms>(calls, false);
    // Has to be in place before the controller is first used by the start below.
    alarmService = planning;
    // An ordinary period of 1500 seconds followed by one of ten million million seconds, over
    // 300,000 years. Its end cannot be treated like a normal date, yet the start and the plan must
    // work.
    const char* huge =
        R"([{"kind":"focus","duration":"PT25M"},{"kind":"focus","duration":"PT10000000000000S"}])";
    const RunPtr run = wait(controller().start("Huge", quill::makeJson(docOf(huge)), "p1"));
    ASSERT_TRUE(run);
    EXPECT_EQ(current(), run);
    EXPECT_EQ(*calls, plus(replan(run->id()), {"usage:session_started"}));
    EXPECT_GT(planning->planned, 0u);  // the first period's alarms
    // Re-plans go on working, also once the huge period runs.
    calls->clear();
    // 100 seconds into the huge period. The re-plan and the pause each reach all followers once,
    // which makes two full lists one after the other.
    clock.set(kStart + 1600);
    wait(controller().reschedule());
    wait(controller().pause());
    EXPECT_EQ(*calls, plus(replan(run->id()), replan(run->id())));
    EXPECT_EQ(row(run->id()).status, "running");
}

TEST_F(RunControllerTest, AFailingFollowerNeitherFailsTheCommandNorStopsTheOthers) {
    // The alarms come first in a re-plan, so a failure there would keep every other follower from
    // being reached if it were not held back.
    alarmService = std::make_shared<PlanningAlarms>(calls, true);
    const RunPtr run =
        wait(controller().start("Deep work", quill::makeJson(docOf(kFocusThenBreak)), "p1"));
    ASSERT_TRUE(run);
    EXPECT_EQ(current(), run);
    EXPECT_EQ(*calls, plus(replan(run->id()), {"usage:session_started"}));
    EXPECT_EQ(activeRunKey(), run->id());

    calls->clear();
    wait(controller().pause());  // published and saved: not a failure
    EXPECT_EQ(*calls, replan(run->id()));

    // A re-plan of its own still reaches every follower, then reports the failure.
    calls->clear();
    // The difference from the commands above: pause and start have a stored change to report as
    // done, while a re-plan on its own has no other result, so the caller must learn that it
    // failed.
    EXPECT_THROW(wait(controller().reschedule()), std::runtime_error);
    EXPECT_EQ(*calls, replan(run->id()));

    calls->clear();
    // Ending has to work as well, or a broken notification service would leave a run that can
    // never be closed.
    EXPECT_EQ(wait(controller().end()), run->id());
    EXPECT_EQ(current(), nullptr);
    EXPECT_EQ(row(run->id()).status, "ended");
    EXPECT_EQ(calls->front(), "alarms:none");
    // The last step is still reached although the first one failed.
    EXPECT_EQ(calls->back(), "sceneFollower");
}
