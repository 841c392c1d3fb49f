/*
 * Runs start-up against a recording platform and checks the order of its steps, its failure paths
 * and what it reports. The platform and the fake services it hands out append to one shared log,
 * so a test compares plain strings in call order, while the database is a real file in a temporary
 * folder. Settings and the platform's fields must be set before the start, which reads them as it
 * runs. No window appears: the platform keeps the first-frame callback, and a test calls it when
 * that frame should come.
 */
#include "app/startup.h"

#include "app/router_provider.h"
#include "app/schedule_service.h"
#include "cloud/usage_counts.h"
#include "data/db_test_support.h"
#include "data/sql_connection.h"
#include "features/run/run_listener.h"
#include "run/run_controller.h"
#include "run/run_support.h"
#include "state/app_state.h"
#include "state/settings_notifier.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QPromise>
#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace quill::app {
namespace {

using Log = std::shared_ptr<std::vector<std::string>>;

// A null run becomes "none", so the log tells a follower that was given the session from one that
// was called without it.
std::string runName(const run::RunPtr& run) {
    return run ? run->id() : std::string("none");
}

// Only `schedule`, the call that hands over the run, is logged; the rest complete at once with
// empty or false answers. A QCoro task starts running when it is called, so the entry marks the
// call itself, not a later await.
class FakeAlarms final : public run::Alarms {
public:
    explicit FakeAlarms(Log log) : m_log(std::move(log)) {}
    QCoro::Task<> schedule(run::RunPtr run, double) override {
        m_log->push_back("alarms.schedule(" + runName(run) + ")");
        co_return;
    }
    QCoro::Task<> planSchedules(std::vector<run::PlannedAlarm>) override { co_return; }
    QCoro::Task<> test(double) override { co_return; }
    QCoro::Task<> feel(std::string) override { co_return; }
    QCoro::Task<> clearGroupNotice(int) override { co_return; }
    QCoro::Task<bool> requestBattery() override { co_return false; }
    run::AlarmHealth health() const override { return {}; }
    bool canVibrate() const override { return false; }

private:
    Log m_log;
};

class FakeScenes final : public run::Scenes {
public:
    explicit FakeScenes(Log log) : m_log(std::move(log)) {}
    QCoro::Task<> follow(run::RunPtr run, double) override {
        m_log->push_back("scenes.follow(" + runName(run) + ")");
        co_return;
    }
    QCoro::Task<> requestDndAccess() override { co_return; }
    QCoro::Task<bool> hasDndAccess() override { co_return false; }

private:
    Log m_log;
};

class FakeMusic final : public run::MusicPauser {
public:
    explicit FakeMusic(Log log) : m_log(std::move(log)) {}
    QCoro::Task<> follow(run::RunPtr run, double) override {
        m_log->push_back("musicPause.follow(" + runName(run) + ")");
        co_return;
    }

private:
    Log m_log;
};

class FakeNudges final : public run::Nudges {
public:
    explicit FakeNudges(Log log) : m_log(std::move(log)) {}
    QCoro::Task<> follow(run::RunPtr run, double) override {
        m_log->push_back("nudges.follow(" + runName(run) + ")");
        co_return;
    }
    QCoro::Task<std::vector<run::PickUp>> take() override { co_return {}; }

private:
    Log m_log;
};

// Logs the number of apps beside the run, because the two vary independently: with blocking
// switched off the run is withheld, but the stored list is still passed, as in "follow(none, 1
// apps)".
class FakeBlocker final : public run::AppBlocker {
public:
    explicit FakeBlocker(Log log) : m_log(std::move(log)) {}
    QCoro::Task<> follow(run::RunPtr run, std::vector<std::string> apps, double) override {
        m_log->push_back("appBlocker.follow(" + runName(run) + ", " + std::to_string(apps.size()) +
                         " apps)");
        co_return;
    }
    QCoro::Task<std::vector<run::BlockableApp>> apps() override { co_return {}; }
    QCoro::Task<std::vector<run::BlockAccess>> missing() override { co_return {}; }
    QCoro::Task<> request(run::BlockAccess) override { co_return; }
    bool canBlock() const override { return true; }

private:
    Log m_log;
};

class FakeAutoStart final : public run::AutoStart {
public:
    explicit FakeAutoStart(Log log) : m_log(std::move(log)) {}
    QCoro::Task<> follow(run::RunPtr run, double) override {
        m_log->push_back("autoStart.follow(" + runName(run) + ")");
        co_return;
    }
    QCoro::Task<run::NfcState> nfc() override { co_return run::NfcState{}; }
    QCoro::Task<bool> requestNearby() override { co_return false; }

private:
    Log m_log;
};

class FakeWatch final : public run::WatchLink {
public:
    explicit FakeWatch(Log log) : m_log(std::move(log)) {}
    QCoro::Task<> follow(run::RunPtr run) override {
        m_log->push_back("watchLink.follow(" + runName(run) + ")");
        co_return;
    }
    QCoro::Task<> start() override { co_return; }

private:
    Log m_log;
};

// Stands in for the schedules unless `presetSchedules` is set. The test reaches the same instance
// through the platform, so it can read `replans` and set `onReplan` while start-up uses it.
class FakeSchedules final : public ScheduleService {
public:
    explicit FakeSchedules(Log log) : m_log(std::move(log)) {}
    QCoro::Task<bool> catchUp() override {
        m_log->push_back("schedules.catchUp");
        co_return false;
    }
    QCoro::Task<> replan() override {
        m_log->push_back("schedules.replan");
        ++replans;
        // Called after the counter has gone up and before the coroutine returns, so whatever the
        // hook does is done before start-up takes its next step.
        if (onReplan) onReplan();
        co_return;
    }
    QCoro::Task<std::optional<ReadyTap>> handleTap(std::string,
                                                   std::optional<std::string>) override {
        co_return std::nullopt;
    }
    int replans = 0;
    // Runs at each re-plan (start-up's last step before the opening's count).
    std::function<void()> onReplan;

private:
    Log m_log;
};

// Schedules that read the stored presets at the catch-up, as the program's do,
// and fail right after when asked to.
class PresetSchedules final : public ScheduleService {
public:
    // Made by a provider of the same container it reads from, which is why it holds a plain
    // reference and no ownership.
    PresetSchedules(platform::ProviderContainer& container, Log log, bool fail)
        : m_container(container), m_log(std::move(log)), m_fail(fail) {}
    QCoro::Task<bool> catchUp() override {
        // Suspends until the presets provider has a value, so the code below may run from inside
        // the container's delivery of that value.
        const state::StoredPresets presets =
            co_await platform::awaitValue(m_container, state::presetsProvider);
        // A null list is logged as 0, the same as an empty one.
        m_log->push_back("presets(" + std::to_string(presets ? presets->size() : 0) + ")");
        // Thrown after the log entry, so a test can tell that the presets had arrived before the
        // failure. The exception travels in the task and comes out where start-up awaits it.
        if (m_fail) throw std::runtime_error("the schedules could not be read");
        co_return false;
    }
    QCoro::Task<> replan() override { co_return; }
    QCoro::Task<std::optional<ReadyTap>> handleTap(std::string,
                                                   std::optional<std::string>) override {
        co_return std::nullopt;
    }

private:
    platform::ProviderContainer& m_container;
    Log m_log;
    bool m_fail;
};

// The usage counts' store: takes a count at once, refuses it, or holds it until
// the test lets it go (`held`).
enum class CountStore { takes, refuses, holds };

// `m_held` is not owned: it points to the platform's promise, which must outlive a count that
// still waits. It is used only in the `holds` case.
class FakeUsage final : public run::UsageCounts {
public:
    FakeUsage(Log log, CountStore store, QPromise<void>* held)
        : m_log(std::move(log)), m_store(store), m_held(held) {}
    using run::UsageCounts::record;
    QCoro::Task<> record(std::string name, std::optional<std::string>) override {
        m_log->push_back("usage.record(" + name + ")");
        // The entry above is written first, so a refused count still shows in the log as
        // attempted.
        if (m_store == CountStore::refuses) throw std::runtime_error("disk full");
        if (m_store == CountStore::holds) {
            // The named future lives in the coroutine's frame for as long as the count is
            // suspended; finishing the promise resumes it.
            const QFuture<void> stored = m_held->future();
            co_await stored;
            // A second entry for the end of the write, so a test can see whether the window and
            // the flush come before or after it.
            m_log->push_back("usage.stored");
        }
    }
    QCoro::Task<bool> flush() override {
        m_log->push_back("usage.flush");
        co_return false;
    }

private:
    Log m_log;
    CountStore m_store;
    QPromise<void>* m_held;
};

// Records every call of start-up in order; the store is a real file in `folder`.
class FakePlatform final : public StartupPlatform {
public:
    FakePlatform(Log log, QString folder) : m_log(std::move(log)), m_folder(std::move(folder)) {}

    QCoro::Task<> prepareHost(bool atLogin) override {
        m_log->push_back(atLogin ? "prepareHost(at login)" : "prepareHost(shown)");
        co_return;
    }
    std::shared_ptr<data::AppDatabase> openDatabase() override {
        m_log->push_back("openDatabase");
        // The timeout and the hook are copied into the options here, so a change to either field
        // after this call has no effect on the store.
        auto opened = std::make_shared<data::AppDatabase>(data::AppDatabase::Options{
            .supportFolder = m_folder, .busyTimeoutMs = busyTimeoutMs, .afterOpen = afterOpen});
        // Kept as a weak pointer, so that the fake does not prolong the store's life and a test
        // can watch it expire.
        database = opened;
        return opened;
    }
    std::vector<l10n::AppLocale> deviceLocales() override {
        m_log->push_back("deviceLocales");
        return {{QStringLiteral("en"), {}}};
    }
    QCoro::Task<> applyCrashReports(bool) override {
        m_log->push_back("crashReports.apply");
        co_return;
    }
    // Ignores the store and gives the run the test has set; null stands for no running session.
    QCoro::Task<run::RunPtr> loadRunningSession(std::shared_ptr<data::AppDatabase>,
                                                double) override {
        m_log->push_back("loadRunningSession");
        co_return runToLoad;
    }
    StartupServices buildServices(const ServiceRoutines& r) override {
        m_log->push_back("buildServices");
        // Kept so that a test can call the routines after start-up, when the settings may have
        // changed.
        routines = r;
        // The order here is that of the fields of `StartupServices`, not of the calls: nudges
        // stand before music, while the log has music first.
        return {std::make_shared<FakeAlarms>(m_log),  std::make_shared<FakeScenes>(m_log),
                std::make_shared<FakeNudges>(m_log),  std::make_shared<FakeMusic>(m_log),
                std::make_shared<FakeBlocker>(m_log), std::make_shared<FakeAutoStart>(m_log),
                std::make_shared<FakeWatch>(m_log)};
    }
    QCoro::Task<> initAlarms(std::function<void(const run::AlarmTap&)> onOpen) override {
        m_log->push_back("alarms.init");
        // A tap that arrives while the notification service is being set up.
        if (earlyTap) onOpen(*earlyTap);
        co_return;
    }
    QCoro::Task<> startPush() override {
        m_log->push_back("startPush");
        co_return;
    }
    std::vector<platform::Override> platformOverrides() override {
        // This case comes first, so `programCounts` has no effect when `presetSchedules` is set.
        if (presetSchedules) {
            Log log = m_log;
            const bool fail = *presetSchedules == "fail";
            // A factory and not a value, because these schedules need the container, which is only
            // known through `ref` once the provider is built. Log and flag are captured by copy,
            // so the factory does not depend on this object.
            return {scheduleServiceProvider.overrideWith([log, fail](platform::Ref& ref) {
                        return std::shared_ptr<ScheduleService>(
                            std::make_shared<PresetSchedules>(ref.container(), log, fail));
                    }),
                    run::usageCountsProvider.overrideWithValue(usage())};
        }
        if (programCounts) {
            return {scheduleServiceProvider.overrideWithValue(schedules),
                    cloud::usageCountsBinding()};
        }
        return {scheduleServiceProvider.overrideWithValue(schedules),
                run::usageCountsProvider.overrideWithValue(usage())};
    }
    void attachOnBlocked(std::function<void(const QString&)>) override {
        m_log->push_back("appBlocker.attachOnBlocked");
    }
    void raiseWindow() override { m_log->push_back("raiseWindow"); }
    std::optional<run::AlarmTap> launchTap() override {
        m_log->push_back("alarms.launchTap");
        return launch;
    }
    void showRoot(platform::ProviderContainer&, std::function<void()> firstFrame) override {
        m_log->push_back("showRoot");
        // Only stored: a test decides when the first frame happens by calling `frame`, and can
        // look at the state before it.
        frame = std::move(firstFrame);
    }
    void fail(const QString& cause) override {
        m_log->push_back("fail");
        failure = cause;
    }
    void warn(const QString& message) override {
        m_log->push_back("warn");
        warning = message;
    }
    // A fixed time, 10 above `runtest::kStart`, so that no result depends on the real clock.
    double now() override { return runtest::kStart + 10; }

    run::RunPtr runToLoad;
    std::optional<run::AlarmTap> earlyTap;
    std::optional<run::AlarmTap> launch;
    std::shared_ptr<FakeSchedules> schedules;
    // "read" or "fail": PresetSchedules instead of `schedules`.
    std::optional<std::string> presetSchedules;
    ServiceRoutines routines;
    std::function<void()> frame;
    QString failure;
    QString warning;
    // How the store opens: each time a statement opens the file, `afterOpen` runs
    // on the store's thread first.
    int busyTimeoutMs = 5000;
    std::function<void(data::SqlConnection&)> afterOpen;
    // How the usage counts' store takes the opening's count.
    CountStore countStore = CountStore::takes;
    // The program's own usage counts over the real store, in place of the fake.
    bool programCounts = false;
    // The store that openDatabase made.
    std::weak_ptr<data::AppDatabase> database;
    // Lives in the platform, which `startup` owns, so it is destroyed when `startup` is reset.
    QPromise<void> heldCount;

private:
    std::shared_ptr<run::UsageCounts> usage() {
        // Each call makes a new fake, but they all share the log and the one promise.
        return std::make_shared<FakeUsage>(m_log, countStore, &heldCount);
    }
    Log m_log;
    QString m_folder;
};

class StartupTest : public testing::Test {
protected:
    StartupTest() {
        auto fake = std::make_unique<FakePlatform>(log, dir.path());
        fake->schedules = std::make_shared<FakeSchedules>(log);
        // Taken before the move: `startup` owns the platform from the next line on, and this
        // pointer dangles once `startup` is reset.
        platform = fake.get();
        startup = std::make_unique<Startup>(std::move(fake));
    }
    // Stores settings keys before the start.
    void store(std::map<std::string, std::string> keys) {
        // A store of its own, closed at the end of this function, so the file is free again before
        // start-up opens it.
        data::AppDatabase db(data::AppDatabase::Options{.supportFolder = dir.path()});
        for (const auto& [key, value] : keys) {
            auto written = db.writeSetting(key, value);
            // The write runs on the store's thread and has to finish before the next one. A failed
            // `ASSERT` leaves only this helper, not the test that called it.
            ASSERT_TRUE(data::testing::spinUntil([&] { return written.isFinished(); }));
        }
    }
    void start(std::vector<std::string> args = {}) {
        // Runs the event loop until the task of `run` ends. Work that start-up does not wait for,
        // such as the first list of presets, may still be outstanding afterwards.
        QCoro::waitFor(startup->run(std::move(args)));
    }
    // The calls from the first follower on, without the earlier steps.
    std::vector<std::string> calls() const { return *log; }
    // Needs a container, so it may be called only after a start that succeeded.
    QString location() {
        return startup->container()->read(routerProvider)->currentLocation().toString();
    }

    // Declared first and therefore destroyed last: the folder is removed only after `startup` has
    // been destroyed.
    QTemporaryDir dir;
    Log log = std::make_shared<std::vector<std::string>>();
    FakePlatform* platform = nullptr;
    std::unique_ptr<Startup> startup;
};

TEST_F(StartupTest, AFirstStartRunsEveryStepInOrder) {
    start();
    // An empty folder gives no settings, no account and no session, hence "none" for the
    // followers. The blocker's callback is attached before its first `follow`, and the launch tap
    // is read before the catch-up, which depends on it. The fake store takes the count at once, so
    // here the flush still comes before the window.
    const std::vector<std::string> expected = {
        "prepareHost(shown)",
        "openDatabase",
        "deviceLocales",
        "crashReports.apply",
        "loadRunningSession",
        "buildServices",
        "alarms.init",
        "startPush",
        "alarms.schedule(none)",
        "scenes.follow(none)",
        "musicPause.follow(none)",
        "nudges.follow(none)",
        "appBlocker.attachOnBlocked",
        "appBlocker.follow(none, 0 apps)",
        "autoStart.follow(none)",
        "watchLink.follow(none)",
        "alarms.launchTap",
        "schedules.catchUp",
        "schedules.replan",
        "usage.record(app_opened)",
        "usage.flush",
        "showRoot",
    };
    EXPECT_EQ(calls(), expected);
    ASSERT_NE(startup->container(), nullptr);
    EXPECT_EQ(startup->container()->read(cloud::initialAccountProvider), std::nullopt);
    // Not onboarded: the first location is the intro.
    EXPECT_EQ(location(), QStringLiteral("/intro"));
}

TEST_F(StartupTest, ARunningSessionReachesOnlyTheFollowersItsSettingsAllow) {
    // Blocking is off although one app is listed, which separates the two arguments of
    // `appBlocker.follow`: no run, but a list of one.
    store({{"onboarded", "true"},
           {"phoneDownNudge", "false"},
           {"blockApps", "false"},
           {"blockedApps", R"(["x.exe"])"}});
    platform->runToLoad = std::make_shared<const run::ActiveRun>(
        runtest::runOf(R"([{"kind":"focus","duration":"PT25M"}])"));
    start();
    // Eight steps, from `prepareHost` to `startPush`, come before the followers, so these are the
    // entries 8 to 15. A step added or removed earlier in start-up shifts this range.
    const std::vector<std::string> followers(log->begin() + 8, log->begin() + 16);
    EXPECT_EQ(followers, (std::vector<std::string>{
                             "alarms.schedule(run-1)", "scenes.follow(run-1)",
                             "musicPause.follow(run-1)", "nudges.follow(none)",
                             "appBlocker.attachOnBlocked", "appBlocker.follow(none, 1 apps)",
                             "autoStart.follow(run-1)", "watchLink.follow(run-1)"}));
    EXPECT_EQ(runName(startup->container()->read(run::runProvider)), "run-1");
}

// The counterpart of the test above: the same session with both switches on. No list of apps is
// stored, so the run arrives together with 0 apps.
TEST_F(StartupTest, BlockingAndNudgesGetTheRunWhenSwitchedOn) {
    store({{"phoneDownNudge", "true"}, {"blockApps", "true"}});
    platform->runToLoad = std::make_shared<const run::ActiveRun>(
        runtest::runOf(R"([{"kind":"focus","duration":"PT25M"}])"));
    start();
    EXPECT_NE(std::find(log->begin(), log->end(), "nudges.follow(run-1)"), log->end());
    EXPECT_NE(std::find(log->begin(), log->end(), "appBlocker.follow(run-1, 0 apps)"), log->end());
}

// A command line and the first log entry it must lead to.
struct ArgsCase {
    std::vector<std::string> args;
    const char* prepared;
};

class StartupArgsTest : public StartupTest, public testing::WithParamInterface<ArgsCase> {};

TEST_P(StartupArgsTest, OnlyAnExactAtLoginStartsHidden) {
    start(GetParam().args);
    // Preparing the host is the first step, so the front of the log shows how the arguments were
    // read.
    EXPECT_EQ(log->front(), GetParam().prepared);
}

// The argument must equal "--at-login" but may stand anywhere: after "--verbose" it counts, while
// "--at-login=1" and "--at-loginx" only begin like it and start the program shown.
INSTANTIATE_TEST_SUITE_P(Args, StartupArgsTest,
                         testing::Values(ArgsCase{{}, "prepareHost(shown)"},
                                         ArgsCase{{"--at-login"}, "prepareHost(at login)"},
                                         ArgsCase{{"--verbose", "--at-login"},
                                                  "prepareHost(at login)"},
                                         ArgsCase{{"--at-login=1"}, "prepareHost(shown)"},
                                         ArgsCase{{"--at-loginx"}, "prepareHost(shown)"},
                                         ArgsCase{{"-at-login"}, "prepareHost(shown)"}));

TEST_F(StartupTest, ALaunchTapSkipsTheCatchUpAndIsRoutedAfterTheFirstFrame) {
    store({{"onboarded", "true"}});
    platform->launch = run::AlarmTap{std::nullopt, std::string("room:a/b")};
    start();
    // The tap already says where to go, so the catch-up is left out, but the re-plan still runs.
    EXPECT_EQ(std::find(log->begin(), log->end(), "schedules.catchUp"), log->end());
    EXPECT_NE(std::find(log->begin(), log->end(), "schedules.replan"), log->end());
    // Start-up ends on the normal first page; the tap moves the router only when the frame
    // callback runs.
    EXPECT_EQ(location(), QStringLiteral("/focus"));
    ASSERT_TRUE(platform->frame);
    platform->frame();
    // The slash in "a/b" is percent-encoded to "%2F", so the id stays one segment of the path
    // instead of two.
    EXPECT_EQ(location(), QStringLiteral("/room/a%2Fb"));
}

TEST_F(StartupTest, ATapDuringSetUpWaitsForTheContainerAndTheFirstFrame) {
    store({{"onboarded", "true"}});
    // `initAlarms` hands this tap over in the middle of start-up, long before `showRoot`, so it
    // has to be queued.
    platform->earlyTap = run::AlarmTap{std::string("open"), std::string("digest")};
    start();
    // Still queued after the whole start: the first frame releases the tap, not the end of `run`.
    EXPECT_EQ(startup->taps().queued(), 1u);
    EXPECT_EQ(location(), QStringLiteral("/focus"));
    platform->frame();
    EXPECT_EQ(startup->taps().queued(), 0u);
    EXPECT_EQ(location(), QStringLiteral("/plan"));
}

TEST_F(StartupTest, EveryPresetsListRePlansTheSchedules) {
    start();
    // Start-up has already re-planned once, so the test must look for an increase and not for a
    // value above zero.
    const int before = platform->schedules->replans;
    // The first list of presets arrives after start-up: it re-plans too.
    EXPECT_TRUE(data::testing::spinUntil([&] { return platform->schedules->replans > before; }));
}

TEST_F(StartupTest, RoutinesReadTheSettingsWhenCalled) {
    start();
    // The same routine is called before and after the change and must answer false, then true, so
    // it cannot hold a copy of the settings from the time it was built.
    EXPECT_FALSE(platform->routines.quiet());
    QCoro::waitFor(
        startup->container()
            ->read(state::settingsProvider.notifier())
            .update([](const state::AppSettings& s) { return s.copyWith({.libraryMode = true}); }));
    EXPECT_TRUE(platform->routines.quiet());
}

TEST_F(StartupTest, TheReturnToTheForegroundCatchesUpThroughTheSameSchedules) {
    start();
    // Drops the entries of start-up, so that the comparison below sees only the two calls made
    // here.
    log->clear();
    const auto lifecycle = startup->container()->read(features::run::scheduleCatchUpProvider);
    // Both functions must be set, since calling an empty `std::function` throws.
    ASSERT_TRUE(lifecycle.catchUp && lifecycle.replan);
    QCoro::waitFor(lifecycle.catchUp());
    QCoro::waitFor(lifecycle.replan());
    EXPECT_EQ(*log, (std::vector<std::string>{"schedules.catchUp", "schedules.replan"}));
}

TEST_F(StartupTest, AStoredAccountIsBoundForTheContainer) {
    // The text is stored before the start, which parses it and binds the result, so the first read
    // of the provider already gives the account.
    store({{"account", R"({"id":"u1","email":"a@b.c","ai":true})"}});
    start();
    const auto account = startup->container()->read(cloud::initialAccountProvider);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->id, "u1");
    EXPECT_TRUE(account->ai);
}

TEST_F(StartupTest, ADatabaseThatCannotBeOpenedStopsTheStartAndNamesTheFile) {
    // The store's file is a folder: it cannot be opened.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("larkspen.sqlite")));
    start();
    // The failure is the last entry: no later step runs, neither the services nor the window.
    EXPECT_EQ(log->back(), "fail");
    EXPECT_EQ(std::find(log->begin(), log->end(), "showRoot"), log->end());
    EXPECT_EQ(std::find(log->begin(), log->end(), "buildServices"), log->end());
    EXPECT_TRUE(platform->failure.contains(QDir(dir.path()).filePath("larkspen.sqlite")))
        << platform->failure.toStdString();
    // A failed start leaves no container, so callers have to check for null before they use it.
    EXPECT_EQ(startup->container(), nullptr);
}

TEST_F(StartupTest, APresetThatCannotBeReadIsLeftOutAndTheStartGoesOn) {
    {
        // The inner scope closes this store before start-up opens the same file.
        data::AppDatabase db(data::AppDatabase::Options{.supportFolder = dir.path()});
        for (const auto& [id, definition] :
             {std::pair{"good", R"({"format":"seq/1","sequence":[]})"}, {"bad", "{not json"}}) {
            data::testing::await(
                db.savePreset(data::PresetsCompanion::insert(id, "Focus", definition, 1000, 2000)));
        }
    }
    platform->presetSchedules = "read";
    start();
    EXPECT_EQ(std::find(log->begin(), log->end(), "fail"), log->end())
        << platform->failure.toStdString();
    // Two presets are stored and one is delivered: the row whose definition is not JSON is
    // skipped, and the list does not fail as a whole.
    EXPECT_NE(std::find(log->begin(), log->end(), "presets(1)"), log->end());
    EXPECT_NE(std::find(log->begin(), log->end(), "showRoot"), log->end());
}

// The step fails while the container delivers the value it waited for: the start
// ends with the failure, and the container goes only after that delivery.
TEST_F(StartupTest, AStepThatFailsInsideADeliveryEndsTheStartWithoutPullingTheContainerAway) {
    platform->presetSchedules = "fail";
    start();
    EXPECT_EQ(log->back(), "fail");
    // This entry is written after the await, so it shows that the failure came after the value had
    // been delivered.
    EXPECT_NE(std::find(log->begin(), log->end(), "presets(0)"), log->end());
    EXPECT_TRUE(platform->failure.contains(QStringLiteral("the schedules could not be read")));
    EXPECT_EQ(startup->container(), nullptr);
    // Handles what is still posted to the event loop while the test is running, so that a late use
    // of the container would show up here and not in another test.
    QCoreApplication::processEvents();
    startup.reset();
}

// Another program's lock on the store: the store's own busy wait is short here,
// and the lock is taken or let go as the store opens the file for each read.
class LockedStoreTest : public StartupTest {
protected:
    // The settings are stored first, so the file exists by the time the second connection opens
    // it. The busy wait of 20 ms keeps the repeated attempts short.
    LockedStoreTest() {
        store({{"theme", "dark"}});
        holder = data::SqlConnection::open(
            QDir(dir.path()).filePath(QStringLiteral("larkspen.sqlite")).toStdString(), 0);
        platform->busyTimeoutMs = 20;
    }
    // Holds the lock for the first `count` openings of the file, then lets it go.
    void lockFor(int count) {
        // Runs on the store's thread, so `opens` and `holder` are used there during the start; the
        // test reads them only after `start` has returned.
        platform->afterOpen = [this, count](data::SqlConnection&) {
            ++opens;
            if (opens == 1) holder->execute("BEGIN EXCLUSIVE");
            // With a count of 2, the lock is taken at opening 1, still holds at opening 2 and is
            // released at opening 3, before that opening's statement runs.
            if (opens == count + 1) holder->execute("ROLLBACK");
        };
    }
    std::unique_ptr<data::SqlConnection> holder;
    int opens = 0;
};

TEST_F(LockedStoreTest, ALockThatGoesWhileStartUpTriesAgainDoesNotStopTheStart) {
    // The lock covers every attempt but the last: with three attempts it would go at the third
    // opening, just in time.
    lockFor(Startup::kStoreAttempts - 1);
    start();
    EXPECT_EQ(std::find(log->begin(), log->end(), "fail"), log->end())
        << platform->failure.toStdString();
    EXPECT_NE(std::find(log->begin(), log->end(), "showRoot"), log->end());
    // Each attempt opened the file once, so it was the last permitted one that got through.
    EXPECT_EQ(opens, Startup::kStoreAttempts);
}

TEST_F(LockedStoreTest, ALockThatStaysStopsTheStartAndSaysWhoHoldsIt) {
    // The hook would release the lock ten openings later than the last attempt, a point that
    // start-up never reaches.
    lockFor(Startup::kStoreAttempts + 10);
    start();
    EXPECT_EQ(log->back(), "fail");
    EXPECT_EQ(opens, Startup::kStoreAttempts);
    // The lock is this test program's own.
    EXPECT_TRUE(platform->failure.contains(QStringLiteral("(process %1)").arg(getpid())))
        << platform->failure.toStdString();
    EXPECT_TRUE(platform->failure.contains(QDir(dir.path()).filePath("larkspen.sqlite")));
    // Ends the transaction by hand, since the hook never came to its own rollback.
    holder->execute("ROLLBACK");
}

TEST_F(StartupTest, AStoreThatTakesNoWritesIsSaidOnceAndTheStartGoesOn) {
    // Written through an ordinary connection before the hook is set, so the file exists and can be
    // read.
    store({{"theme", "dark"}});
    // A connection that may not write stands in for a read-only file or mount.
    platform->afterOpen = [](data::SqlConnection& c) { c.execute("PRAGMA query_only = 1"); };
    start();
    // The hook applies to each opening of the file, yet the user is to be told only once.
    EXPECT_EQ(std::count(log->begin(), log->end(), "warn"), 1);
    EXPECT_TRUE(platform->warning.contains(QStringLiteral("read-only")));
    EXPECT_NE(std::find(log->begin(), log->end(), "showRoot"), log->end());
}

// The opening's count is not waited for: the window comes while the store still
// writes it, and the counts are sent only after it is stored. A count the store
// refuses does not stop the start, and the counts are still sent when due.
TEST_F(StartupTest, TheOpeningsCountNeitherHoldsBackNorStopsTheStart) {
    platform->countStore = CountStore::holds;
    // Marks the promise as running; the future taken from it in `record` stays unfinished until
    // `finish` is called.
    platform->heldCount.start();
    // Not run through `start()`: if start-up waited for the held count, that call would never
    // return, whereas here the bounded wait below fails.
    auto started = startup->run({});
    ASSERT_TRUE(data::testing::spinUntil(
        [&] { return std::find(log->begin(), log->end(), "showRoot") != log->end(); }));
    // The count and the window, in their order among the other steps.
    auto countAndWindow = [&] {
        std::vector<std::string> calls;
        for (const std::string& call : *log)
            if (call.starts_with("usage.") || call == "showRoot") calls.push_back(call);
        return calls;
    };
    // With the store still holding the count, the window is there and nothing has been flushed.
    EXPECT_EQ(countAndWindow(), (std::vector<std::string>{"usage.record(app_opened)", "showRoot"}));
    platform->heldCount.finish();
    // Finishing the promise lets the count go on, which adds two entries to the two above: the end
    // of the write and then the flush.
    ASSERT_TRUE(data::testing::spinUntil([&] { return countAndWindow().size() == 4; }));
    EXPECT_EQ(countAndWindow(), (std::vector<std::string>{"usage.record(app_opened)", "showRoot",
                                                          "usage.stored", "usage.flush"}));
}

// The opening's count is left waiting on the store when the container goes (the
// program ends, or a step after it failed the start). When the store answers, the
// count neither stores nor sends anything, and reads nothing of the container.
TEST_F(StartupTest, AnOpeningsCountStillWaitingWhenTheContainerGoesTouchesNothing) {
    // Uses the program's own counts, because the fake neither reads nor writes the real store.
    platform->programCounts = true;
    // The store's worker is held from the step before the count on, so the count's
    // read waits behind it.
    auto gate = std::make_shared<QSemaphore>();
    QFuture<int> held;
    platform->schedules->onReplan = [this, gate, &held] {
        // A re-plan can come again with the first list of presets. A second job would wait for a
        // second release that never comes, so only the first call puts one in.
        if (held.isValid()) return;
        // The semaphore starts at zero, so this job blocks the store's worker until the test
        // releases it. The job shares ownership of the gate and so does not depend on the test's
        // local.
        held = platform->database.lock()->sql().run<int>([gate](data::SqlConnection&) {
            gate->acquire();
            return 0;
        });
    };
    start();
    // Makes sure that the worker really is held; otherwise the count could be done before the
    // container goes.
    ASSERT_TRUE(held.isValid());
    ASSERT_NE(std::find(log->begin(), log->end(), "showRoot"), log->end());
    // Copied out first, because `platform` goes together with `startup` in the next line.
    const std::weak_ptr<data::AppDatabase> store = platform->database;
    startup.reset();
    ASSERT_FALSE(store.expired()) << "the count holds the store while it waits";
    gate->release();
    // The store goes with the last work that held it: the count.
    ASSERT_TRUE(data::testing::spinUntil([&] { return store.expired(); }));
    // Opened only after the old store has gone, so this reads what was finally left in the file:
    // neither a pending nor a failed count.
    data::AppDatabase reopened(data::AppDatabase::Options{.supportFolder = dir.path()});
    const data::SettingsMap settings = data::testing::await(reopened.readSettings());
    EXPECT_EQ(settings.count("usageCounts.pending"), 0u);
    EXPECT_EQ(settings.count("usageCounts.failed"), 0u);
}

TEST_F(StartupTest, ACountTheStoreRefusesDoesNotStopTheStart) {
    platform->countStore = CountStore::refuses;
    start();
    EXPECT_EQ(std::find(log->begin(), log->end(), "fail"), log->end())
        << platform->failure.toStdString();
    // Refusing the count skips neither the sending nor the window.
    EXPECT_NE(std::find(log->begin(), log->end(), "usage.flush"), log->end());
    EXPECT_NE(std::find(log->begin(), log->end(), "showRoot"), log->end());
}

// The counterpart of the read-only test: a warning at every start would pass there but fails here.
TEST_F(StartupTest, AWritableStoreStartsWithoutAWarning) {
    start();
    EXPECT_EQ(std::count(log->begin(), log->end(), "warn"), 0);
}

// An empty optional stands for a key that is not stored at all, which is different from a stored
// text that cannot be used.
struct AccountCase {
    std::optional<std::string> stored;
    bool signedIn;
};

// Needs no start-up fixture, since `storedAccount` works on the text alone.
class StoredAccountTest : public testing::TestWithParam<AccountCase> {};

TEST_P(StoredAccountTest, OnlyAWellFormedAccountSignsIn) {
    EXPECT_EQ(cloud::storedAccount(GetParam().stored).has_value(), GetParam().signedIn)
        << GetParam().stored.value_or("(absent)");
}

// The text must be a JSON object with a string `id`. Optional fields may be absent, and `email`
// may be null, but a wrong type refuses the whole account: "u1" with the email 7 or with "yes" for
// `ai` does not sign in.
INSTANTIATE_TEST_SUITE_P(
    Values, StoredAccountTest,
    testing::Values(AccountCase{std::nullopt, false}, AccountCase{"", false},
                    AccountCase{"not json", false}, AccountCase{"[1,2]", false},
                    AccountCase{"{}", false}, AccountCase{"[1]", false},
                    AccountCase{R"("u1")", false}, AccountCase{R"({"email":"a@b.c"})", false},
                    AccountCase{R"({"id":""})", false}, AccountCase{R"({"id":5})", false},
                    AccountCase{R"({"id":"u1","email":7})", false},
                    AccountCase{R"({"id":"u1","ai":"yes"})", false},
                    AccountCase{R"({"id":"u1"})", true},
                    AccountCase{R"({"id":"u1","email":null,"handle":"h","ai":false})", true}));

}  // namespace
}  // namespace quill::app
