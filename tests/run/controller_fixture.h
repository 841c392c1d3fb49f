#pragma once

#include "data/db.h"
#include "data/db_test_support.h"
#include "platform/fake_timers.h"
#include "platform/state.h"
#include "run/followers.h"
#include "run/run_controller.h"
#include "run_support.h"
#include "state/core_providers.h"
#include "state/store_fixture.h"
#include "util/zone_guard.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace runtest {

// What the fake services were asked, in order: "alarms:<run id or none>",
// "scenes:...", "take", "usage:<name>", ...
using Calls = std::shared_ptr<std::vector<std::string>>;

// A null run means that no run is active and is written as "none", so the recorders can be called
// without a run.
inline std::string who(const quill::run::RunPtr& run) {
    return run ? run->id() : std::string("none");
}

class RecordingAlarms final : public quill::run::Alarms {
public:
    explicit RecordingAlarms(Calls calls) : m_calls(std::move(calls)) {}
    // There is nothing to await here, so the note, the run and the time are stored by the time the
    // task has finished. lastRun shares ownership and keeps the run alive for later checks.
    QCoro::Task<> schedule(quill::run::RunPtr run, double now) override {
        m_calls->push_back("alarms:" + who(run));
        lastRun = run;
        lastNow = now;
        co_return;
    }
    // Plans are kept in their own list and leave no note in the shared calls, so tests that
    // compare the calls exactly are not disturbed by them.
    QCoro::Task<> planSchedules(std::vector<quill::run::PlannedAlarm> alarms) override {
        schedulePlans.push_back(std::move(alarms));
        co_return;
    }
    QCoro::Task<> test(double) override { co_return; }
    QCoro::Task<> feel(std::string) override { co_return; }
    QCoro::Task<> clearGroupNotice(int) override { co_return; }
    QCoro::Task<bool> requestBattery() override { co_return true; }
    quill::run::AlarmHealth health() const override { return {}; }
    bool canVibrate() const override { return false; }

    quill::run::RunPtr lastRun;
    double lastNow = 0;
    // Every list handed to planSchedules, in call order.
    std::vector<std::vector<quill::run::PlannedAlarm>> schedulePlans;

private:
    Calls m_calls;
};

// A follower whose follow(run, now) notes "<label>:<run id or none>".
template <class Interface>
class Following : public Interface {
public:
    Following(Calls calls, std::string label)
        : m_calls(std::move(calls)), m_label(std::move(label)) {}
    QCoro::Task<> follow(quill::run::RunPtr run, double) override {
        m_calls->push_back(m_label + ":" + who(run));
        co_return;
    }

private:
    Calls m_calls;
    std::string m_label;
};

// The scenes, following like the others, without Do Not Disturb access.
class FollowingScenes final : public Following<quill::run::Scenes> {
public:
    using Following::Following;
    QCoro::Task<> requestDndAccess() override { co_return; }
    QCoro::Task<bool> hasDndAccess() override { co_return false; }
};

// The automatic start, following like the others, offering nothing.
class FollowingAutoStart final : public Following<quill::run::AutoStart> {
public:
    using Following::Following;
    QCoro::Task<quill::run::NfcState> nfc() override { co_return quill::run::NfcState{}; }
    QCoro::Task<bool> requestNearby() override { co_return false; }
};

// The other services: nudges (with the pick-ups to hand over), the blocker, the
// frames, the watch, the scene follower and the usage counts.
class RecordingServices final : public quill::run::Nudges,
                                public quill::run::AppBlocker,
                                public quill::run::WidgetSync,
                                public quill::run::WatchLink,
                                public quill::run::UsageCounts {
public:
    // One object stands behind five interfaces. The follow overloads differ in their parameters,
    // so each overrides the one of its own interface and writes its own prefix.
    explicit RecordingServices(Calls calls) : m_calls(std::move(calls)) {}
    QCoro::Task<> follow(quill::run::RunPtr run, double) override {
        m_calls->push_back("nudges:" + who(run));
        co_return;
    }
    // Hands the pick-ups over once. The clear is needed because a moved-from vector has no
    // promised content; after it a second take gives an empty list.
    QCoro::Task<std::vector<quill::run::PickUp>> take() override {
        m_calls->push_back("take");
        auto out = std::move(pickUps);
        pickUps.clear();
        co_return out;
    }
    // Notes the number of apps instead of their names: two apps for run "run-1" give
    // "blocker:run-1:2".
    QCoro::Task<> follow(quill::run::RunPtr run, std::vector<std::string> apps, double) override {
        m_calls->push_back("blocker:" + who(run) + ":" + std::to_string(apps.size()));
        co_return;
    }
    QCoro::Task<std::vector<quill::run::BlockableApp>> apps() override { co_return {}; }
    QCoro::Task<std::vector<quill::run::BlockAccess>> missing() override { co_return {}; }
    QCoro::Task<> request(quill::run::BlockAccess) override { co_return; }
    bool canBlock() const override { return true; }
    // The arguments are ignored, so the note shows that a refresh was asked for but not with which
    // schedules or presets.
    QCoro::Task<> refresh(
        std::optional<std::vector<quill::data::ScheduleRow>>,
        std::optional<std::map<std::string, quill::state::StoredPreset>>) override {
        m_calls->push_back("widgets");
        co_return;
    }
    QCoro::Task<> follow(quill::run::RunPtr run) override {
        m_calls->push_back("watch:" + who(run));
        co_return;
    }
    QCoro::Task<> start() override { co_return; }
    using quill::run::UsageCounts::record;
    // Overriding one overload would hide any others of the base, hence the using-declaration
    // above. The second argument is not part of the note.
    QCoro::Task<> record(std::string name, std::optional<std::string>) override {
        m_calls->push_back("usage:" + name);
        co_return;
    }

    // Filled by the test before the controller asks; take empties it.
    std::vector<quill::run::PickUp> pickUps;

private:
    Calls m_calls;
};

class RecordingSceneFollower final : public quill::run::SceneFollower {
public:
    explicit RecordingSceneFollower(Calls calls) : m_calls(std::move(calls)) {}
    QCoro::Task<> refresh() override {
        m_calls->push_back("sceneFollower");
        co_return;
    }

private:
    Calls m_calls;
};

// Runs `task` to its end, turning the event loop meanwhile (tests only), and
// gives its result or rethrows its error.
template <class T>
T wait(QCoro::Task<T> task) {
    // A void task has no value to store, so a bool takes its place and the same struct serves both
    // kinds.
    struct Outcome {
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        std::exception_ptr error;
        bool done = false;
    };
    // Shared between this function and the coroutine: if the wait gives up, a task that finishes
    // later still writes into live memory.
    auto out = std::make_shared<Outcome>();
    // The lambda captures nothing and gets what it needs as parameters, which are copied into the
    // coroutine's frame. Captures would live in the lambda object instead and could be gone after
    // a suspension.
    auto drive = [](QCoro::Task<T> t, std::shared_ptr<Outcome> o) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                o->value = true;
            } else {
                o->value = co_await std::move(t);
            }
        } catch (...) {
            // The error is stored here and thrown again from wait, so that it reaches the test's
            // own call stack.
            o->error = std::current_exception();
        }
        // Set last, on success and on failure alike, because the loop below stops as soon as it
        // sees this flag.
        o->done = true;
    };
    auto driver = drive(std::move(task), out);
    // Gives up after 15 seconds, so a task that never completes fails the test instead of hanging
    // it.
    if (!quill::data::testing::spinUntil([&] { return out->done; }, 15000)) {
        throw std::runtime_error("the task never finished");
    }
    // Must come before the value is read: after an error the optional is empty.
    if (out->error) std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<T>) return std::move(*out->value);
}

// A store in a temporary folder, a hand-moved clock with its timers, and a state
// container whose run services all record what they are asked.
class ControllerFixture : public StoreFixture {
protected:
    // Members are initialised in the order they are declared, not in the order of this list, so
    // clock must stay declared before timers, and calls before alarms and services, which copy it.
    ControllerFixture()
        : clock(kStart),
          timers(clock),
          calls(std::make_shared<std::vector<std::string>>()),
          alarms(std::make_shared<RecordingAlarms>(calls)),
          services(std::make_shared<RecordingServices>(calls)) {}

    std::vector<quill::platform::Override> baseOverrides() override {
        using namespace quill::run;
        // The same services object is registered under five providers, which keeps its notes and
        // pickUps in one place. alarmService is looked at when this runs, so setting it later has
        // no effect on a container already made.
        return {
            quill::state::databaseProvider.overrideWithValue(db),
            quill::state::clockProvider.overrideWithValue([this] { return clock.nowSeconds(); }),
            alarmsProvider.overrideWithValue(alarmService ? alarmService
                                                          : std::shared_ptr<Alarms>(alarms)),
            scenesProvider.overrideWithValue(std::make_shared<FollowingScenes>(calls, "scenes")),
            ambientProvider.overrideWithValue(
                std::make_shared<Following<Ambient>>(calls, "ambient")),
            musicPauseProvider.overrideWithValue(
                std::make_shared<Following<MusicPauser>>(calls, "music")),
            nudgesProvider.overrideWithValue(std::shared_ptr<Nudges>(services)),
            appBlockerProvider.overrideWithValue(std::shared_ptr<AppBlocker>(services)),
            widgetSyncProvider.overrideWithValue(std::shared_ptr<WidgetSync>(services)),
            autoStartProvider.overrideWithValue(
                std::make_shared<FollowingAutoStart>(calls, "autoStart")),
            watchLinkProvider.overrideWithValue(std::shared_ptr<WatchLink>(services)),
            sceneFollowerProvider.overrideWithValue(
                std::make_shared<RecordingSceneFollower>(calls)),
            usageCountsProvider.overrideWithValue(std::shared_ptr<UsageCounts>(services)),
        };
    }
    // Gives the container the same timers that the test advances, so its delays run on the fake
    // clock and not in real time.
    quill::platform::TimerService* containerTimers() override { return &timers; }

    quill::run::RunController& controller() {
        return container().read(quill::run::runProvider.notifier());
    }
    quill::run::RunPtr current() { return container().read(quill::run::runProvider); }

    // Runs the task to its end, turning the event loop meanwhile; rethrows its error.
    template <class T>
    T wait(QCoro::Task<T> task) {
        // The qualified name is needed: a plain wait would find this member again and call itself.
        return runtest::wait(std::move(task));
    }
    template <class T>
    T wait(QFuture<T> future) {
        // A future is first wrapped in a coroutine, so both overloads share one time limit and one
        // way of passing on errors.
        return runtest::wait(asTask(std::move(future)));
    }

    // Starts the sequence at the current time and forgets the calls it made.
    quill::run::RunPtr startRun(const std::string& sequence) {
        auto run = wait(controller().start("Deep work", quill::makeJson(docOf(sequence)), "p1"));
        // Cleared after the start has finished, so later comparisons begin with the calls of the
        // test's next step.
        calls->clear();
        return run;
    }
    quill::data::SessionRow row(const std::string& id) {
        auto found = wait(db->session(id));
        // A missing row throws, which ends the test with the id in the message instead of reading
        // an empty optional.
        if (!found) throw std::runtime_error("no row " + id);
        return *found;
    }
    std::string activeRunKey() {
        auto settings = wait(db->readSettings());
        auto it = settings.find("activeRun");
        // The marker keeps a key that is absent apart from one that is stored with an empty text.
        return it == settings.end() ? "<missing>" : it->second;
    }
    // Makes the store refuse every later insert and update of `table`, as a store
    // that stops taking writes would.
    void refuseWrites(const std::string& table) {
        // Two triggers are created per table, named after the table and the operation, and each
        // aborts the statement before it changes a row. Reads and deletes still work. Call it once
        // per table in a store, since creating a trigger that already exists is an error.
        wait(db->sql().run<void>([table](quill::data::SqlConnection& c) {
            for (const std::string when : {"INSERT", "UPDATE"}) {
                c.execute("CREATE TRIGGER refuse_" + table + "_" + when + " BEFORE " + when +
                          " ON " + table + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
            }
        }));
    }
    // Goes through the timers and not straight to the clock, so that callbacks falling due on the
    // way are run.
    void advanceClock(double seconds) { timers.advance(seconds); }
    // Turns the event loop until `done` holds; false after `timeoutMs`.
    static bool spin(const std::function<bool()>& done, int timeoutMs = 5000) {
        return quill::data::testing::spinUntil(done, timeoutMs);
    }

    // Fixes the time zone, so that results that depend on local time are the same on every
    // machine.
    ZoneGuard zone{"UTC"};
    quill::platform::FakeClock clock;
    quill::platform::FakeTimers timers;
    Calls calls;
    std::shared_ptr<RecordingAlarms> alarms;
    std::shared_ptr<RecordingServices> services;
    // Replaces the recording alarm service when set before the container is made.
    std::shared_ptr<quill::run::Alarms> alarmService;

private:
    // The future is taken by value and so lives in the coroutine's frame until it is done. The
    // void case is split off because there is no result to return.
    template <class T>
    static QCoro::Task<T> asTask(QFuture<T> future) {
        if constexpr (std::is_void_v<T>) {
            co_await future;
        } else {
            co_return co_await future;
        }
    }
};

}  // namespace runtest
