/*
 * Checks when a sync starts, what state it leaves behind and what happens to one that is overtaken
 * by a sign-out, an account switch or the loss of its container. Tests move the fake timers, then
 * spin until the notifier is idle, and count the POST /sync requests that reached the server.
 * Replies scripted with held headers freeze a sync in mid-flight until the server releases them,
 * so that another action can be placed at that exact point. Further down, tables of cases cover
 * the status text and the live session of another device. Overrides and the signed-in flag are set
 * before the first read of a provider, because that read builds the container.
 */
#include "cloud/sync_notifier.h"

#include "cloud/account_notifier.h"

#include "l10n/l10n.h"
#include "run/run_controller.h"
#include "run/run_support.h"
#include "state/settings_notifier.h"

#include "sync_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quill::cloud {
namespace {

class SyncNotifierTest : public SyncFixture {
protected:
    SyncNotifier& notifier() { return container().read(syncProvider.notifier()); }
    SyncState current() { return container().read(syncProvider); }
    size_t syncs() const { return server.requestsTo("POST", "/sync").size(); }
    // Fires the timers due within `seconds`, then lets a sync they started finish.
    void advance(double seconds) {
        timers.advance(seconds);
        // The timers only start a sync; its network traffic still needs the event loop, hence the
        // spin. A test that holds a reply back must call timers.advance itself, since `busy` would
        // not clear here. A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(spinUntil([&] { return !current().busy; }));
    }
    void changeSettings(state::SettingsNotifier::Change change) {
        wait(container().read(state::settingsProvider.notifier()).update(std::move(change)));
    }
};

TEST_F(SyncNotifierTest, SeveralSoonCallsLeadToOneSyncThreeSecondsAfterTheLast) {
    // This read builds the notifier before the clock moves.
    current();
    notifier().soon();
    advance(1);
    notifier().soon();
    advance(1);
    notifier().soon();
    // The calls come at 0, 1 and 2 s, so the sync is due at 5 s. This step ends at 4.9 s, past the
    // 3 s at which the first call alone would have fired, and the next one ends at 5.1 s.
    advance(2.9);
    EXPECT_EQ(syncs(), 0u);
    advance(0.2);
    EXPECT_EQ(syncs(), 1u);
    advance(10);
    EXPECT_EQ(syncs(), 1u);
}

TEST_F(SyncNotifierTest, SignedOutNothingRuns) {
    signedIn = false;
    notifier().soon();
    // Asking directly is tried beside the delayed way, as each could reach the server by its own
    // path. Neither may send anything or change the state from its default.
    wait(notifier().syncNow());
    advance(5);
    EXPECT_EQ(syncs(), 0u);
    EXPECT_EQ(current(), SyncState{});
}

TEST_F(SyncNotifierTest, WhileASessionRunsASyncStartsEveryFifteenSeconds) {
    auto run = std::make_shared<const run::ActiveRun>(runtest::runOf(runtest::kFocusThenBreak));
    // The run has to be in the overrides before current() builds the container, so that the
    // notifier meets a session already under way.
    extraOverrides.push_back(run::initialRunProvider.overrideWithValue(run));
    current();
    // The first sync comes a full interval after the start, not at once: none at 14.9 s, one at 15
    // s, the second at 30 s.
    advance(14.9);
    EXPECT_EQ(syncs(), 0u);
    advance(0.1);
    EXPECT_EQ(syncs(), 1u);
    advance(15);
    EXPECT_EQ(syncs(), 2u);
    now = runtest::kStart + 60;
    wait(container().read(run::runProvider.notifier()).end());
    // Counted after the end has been written, so the check below is about repeats alone. The 60 s
    // that follow would hold four more intervals if the cadence were still on.
    const size_t atEnd = syncs();
    advance(60);
    // Ending wrote the session, which is no reason for a repeat.
    EXPECT_EQ(syncs(), atEnd);
}

// Signed out, a running session arms no timer here: nothing wakes the program every
// 15 s for a sync that would not run. Signing in starts the cadence, signing out
// stops it.
TEST_F(SyncNotifierTest, TheCadenceRunsOnlyWhileSignedInDuringASession) {
    signedIn = false;
    auto run = std::make_shared<const run::ActiveRun>(runtest::runOf(runtest::kFocusThenBreak));
    extraOverrides.push_back(run::initialRunProvider.overrideWithValue(run));
    current();
    EXPECT_EQ(timers.pending(), 0);
    advance(60);
    EXPECT_EQ(syncs(), 0u);

    container().read(syncSignedInProvider.notifier()).set(true);
    EXPECT_EQ(timers.pending(), 1);
    advance(15);
    EXPECT_EQ(syncs(), 1u);

    container().read(syncSignedInProvider.notifier()).set(false);
    // The client's time-outs run on these same timers, so zero also shows that the finished
    // request left no wait behind.
    EXPECT_EQ(timers.pending(), 0);
    advance(60);
    EXPECT_EQ(syncs(), 1u);
}

TEST_F(SyncNotifierTest, OnlyChangesOfSyncedSettingsAskForASync) {
    current();
    // `hotkeys` is a setting of this device only. The 5 s that follow are longer than the 3 s
    // delay, so a sync asked for by mistake would show.
    changeSettings([](const state::AppSettings& s) { return s.copyWith({.hotkeys = true}); });
    advance(5);
    EXPECT_EQ(syncs(), 0u);
    // Switching the exchange of settings off asks for nothing, while switching it on again does,
    // and only then does a change such as `oneMinuteWarning` lead to a sync of its own.
    changeSettings([](const state::AppSettings& s) { return s.copyWith({.syncSettings = false}); });
    advance(5);
    EXPECT_EQ(syncs(), 0u);
    changeSettings([](const state::AppSettings& s) { return s.copyWith({.syncSettings = true}); });
    advance(3);
    EXPECT_EQ(syncs(), 1u);
    changeSettings(
        [](const state::AppSettings& s) { return s.copyWith({.oneMinuteWarning = false}); });
    advance(3);
    EXPECT_EQ(syncs(), 2u);
}

TEST_F(SyncNotifierTest, ASuccessfulSyncRecordsItsTimeAndTheRowsNotTaken) {
    wait(db->savePreset(data::testing::presetInsert("refused", 10)));
    server.model().sync().rejected = {"refused"};
    // `now` counts seconds and the recorded time is built from milliseconds: 1'700'000'050 s
    // becomes 1'700'000'050'000 ms. The row the server rejects is counted in `skipped` and does
    // not make the sync a failure, so `error` stays empty in the state compared below.
    now = 1'700'000'050.0;
    EXPECT_EQ(current(), SyncState{});
    wait(notifier().syncNow());
    EXPECT_EQ(
        current(),
        (SyncState{.skipped = 1, .lastSync = QDateTime::fromMSecsSinceEpoch(1'700'000'050'000)}));
}

TEST_F(SyncNotifierTest, WithoutAConnectionTheStateIsOfflineAndKeepsTheLastBackup) {
    wait(db->writeSetting("lastSync", "1700000000000"));
    // The stored time reaches the state asynchronously. Without this wait the sync could fail
    // before the old time was loaded, and the last check would prove nothing about keeping it.
    ASSERT_TRUE(spinUntil([&] { return current().lastSync.has_value(); }));
    server.stop();
    wait(notifier().syncNow());
    const SyncState state = current();
    EXPECT_TRUE(state.offline);
    // Being offline sets `error` as well, so code that wants to tell the two apart has to look at
    // `offline` first.
    EXPECT_TRUE(state.error);
    EXPECT_FALSE(state.busy);
    EXPECT_EQ(state.lastSync, QDateTime::fromMSecsSinceEpoch(1'700'000'000'000));
}

TEST_F(SyncNotifierTest, AnUnreadableRowShowsAsAFailedBackup) {
    // The session lacks its `run` object. The reply is a 200 with valid JSON, so the failure comes
    // from decoding the row, and the message names the missing field.
    Json reply{{"presets", Json::array()},
               {"sessions", Json::array({Json{{"id", "s"},
                                              {"updatedAt", "2025-03-01T08:30:00Z"},
                                              {"preset", Json::object()},
                                              {"status", "done"}}})},
               {"cursor", 1}};
    server.script("POST", "/sync", apitest::ScriptedReply::json(200, reply));
    wait(notifier().syncNow());
    const SyncState state = current();
    EXPECT_FALSE(state.offline);
    ASSERT_TRUE(state.error);
    EXPECT_TRUE(state.error->contains("run")) << state.error->toStdString();
    EXPECT_TRUE(syncStatusText(*l10n::current(), state, QDateTime::currentDateTime())
                    .startsWith("Backup failed: "));
    // No settings exchange follows a failed sync.
    EXPECT_TRUE(server.requestsTo("PUT", "/me/settings").empty());
}

// The state goes (as at the program's end) while a sync waits for a page that says
// more follow: the late page writes nothing (no cursor), no next page is asked for,
// and the sync ends without touching the state that went.
TEST_F(SyncNotifierTest, ASyncWhoseStateWentAsksAndWritesNothingMore) {
    current();
    apitest::ScriptedReply first =
        apitest::ScriptedReply::json(200, Json{{"presets", Json::array()},
                                               {"sessions", Json::array()},
                                               {"cursor", 7},
                                               {"more", true}});
    first.holdHeaders = true;
    apitest::ScriptedReply next = apitest::ScriptedReply::json(
        200, Json{{"presets", Json::array()}, {"sessions", Json::array()}, {"cursor", 8}});
    // Held too, so that a wrongly requested second page is counted but cannot be answered and
    // store cursor 8 before the checks.
    next.holdHeaders = true;
    server.script("POST", "/sync", first);
    server.script("POST", "/sync", next);
    bool ended = false;
    // The task and the flag's address are parameters, so the coroutine frame holds them itself.
    // The flag is needed because the notifier's state, the usual sign of an end, is gone by then.
    auto watch = [](QCoro::Task<> task, bool* done) -> QCoro::Task<> {
        co_await std::move(task);
        *done = true;
    };
    QCoro::Task<> running = watch(notifier().syncNow(), &ended);
    ASSERT_TRUE(spinUntil([&] { return syncs() == 1; }));

    // The request is in flight at this point. The store belongs to the fixture and outlives the
    // container, so it can still be read for a cursor below.
    dropContainer();
    server.release();
    // Waits for either outcome, the right one or the wrong one, so that a regression fails on the
    // count below and not on a time-out of the spin.
    ASSERT_TRUE(spinUntil([&] { return ended || syncs() == 2; }));
    EXPECT_EQ(syncs(), 1u) << "no page is asked for after the state went";
    EXPECT_FALSE(wait(db->readSettings()).contains("syncCursor"));
    // A sync that did ask again ends on the broken connection.
    server.stop();
    ASSERT_TRUE(spinUntil([&] { return ended; }));
}

// A reply whose body stalls after its first bytes: the sync ends offline once the
// time-out passes with no further byte, and the next sync runs.
TEST_F(SyncNotifierTest, AReplyThatStallsEndsOfflineAndTheNextSyncRuns) {
    wait(db->writeSetting("lastSync", "1700000000000"));
    ASSERT_TRUE(spinUntil([&] { return current().lastSync.has_value(); }));
    apitest::ScriptedReply stalled =
        apitest::ScriptedReply::json(200, {{"presets", Json::array()}});
    stalled.holdHeaders = true;
    // With the headers held as well, the request passes through two waits: one for the headers
    // until the release, then one for the rest of a body that stops after 4 bytes.
    stalled.stallAfter = 4;
    server.script("POST", "/sync", stalled);
    QCoro::Task<> running = notifier().syncNow();
    ASSERT_TRUE(spinUntil([&] { return syncs() == 1; }));
    // Moves the clock so that a wait armed anew after the headers falls due about 10 s later than
    // the first. Without this step both would be due at the same time and the comparison of due
    // times could not tell them apart.
    timers.advance(10);
    const double headersDue = timers.nextDue();
    server.release();
    // The client has read the headers: the wait that was due is no longer next.
    ASSERT_TRUE(spinUntil([&] { return std::abs(timers.nextDue() - headersDue) > 0.001; }));
    // Measured from the wait that the headers renewed, so this passes its end by 0.1 s.
    timers.advance(kRequestTimeout + 0.1);
    ASSERT_TRUE(spinUntil([&] { return !current().busy; }));
    wait(std::move(running));
    const SyncState state = current();
    EXPECT_TRUE(state.offline);
    EXPECT_TRUE(syncStatusText(*l10n::current(), state, QDateTime::currentDateTime())
                    .startsWith("Offline."));
    EXPECT_EQ(state.lastSync, QDateTime::fromMSecsSinceEpoch(1'700'000'000'000));

    // The stalled reply was scripted for one request, so this one gets the server's ordinary
    // answer. It shows that the stalled sync did not leave the notifier stuck as busy.
    wait(notifier().syncNow());
    EXPECT_EQ(syncs(), 2u);
    EXPECT_FALSE(current().error);
}

// A server that refuses even a single row: the sync ends with its detail, the row
// stays dirty, and no sync follows until something asks for one.
TEST_F(SyncNotifierTest, AServerThatRefusesEveryRequestEndsTheSyncWithItsDetail) {
    wait(db->savePreset(data::testing::presetInsert("p", 10)));
    advance(5);
    apitest::ScriptedReply refused = apitest::ScriptedReply::json(413, {{"detail", "Too large"}});
    // High enough that every further attempt of this sync meets the same refusal; with a single
    // scripted reply a later attempt could succeed.
    refused.times = 3000;
    server.script("POST", "/sync", refused);
    wait(notifier().syncNow());
    // The number of attempts within one sync is not fixed here, so the later check compares with
    // what was sent and not with a constant.
    const size_t sent = syncs();
    EXPECT_EQ(current().error, QString("Too large"));
    EXPECT_FALSE(current().offline);
    EXPECT_EQ(wait(db->dirtyPresets()).size(), 1u);
    advance(60);
    EXPECT_EQ(syncs(), sent);
}

// A server that sends the same row in every reply: the first copy is new and asks
// for the next sync; the copies after it change nothing and ask for nothing.
TEST_F(SyncNotifierTest, ARowReceivedUnchangedSchedulesNoSync) {
    // Kept in a variable for the whole test, because the link from changed tables to the notifier
    // lasts as long as this subscription.
    data::SqlSubscription following = followSyncedTables(container());
    current();
    Json reply{{"presets", Json::array({Json{{"id", "p"},
                                             {"name", "From the server"},
                                             {"definition", {{"format", "seq/1"}}},
                                             {"color", "sea"},
                                             {"icon", "leaf"},
                                             {"updatedAt", "2025-03-01T08:30:00.000Z"},
                                             {"deleted", false}}})},
               {"sessions", Json::array()},
               {"cursor", 1}};
    apitest::ScriptedReply same = apitest::ScriptedReply::json(200, reply);
    same.times = 100;
    server.script("POST", "/sync", same);
    wait(notifier().syncNow());
    EXPECT_EQ(wait(db->preset("p"))->name, "From the server");
    // Storing the new row changed a table, which asks for a sync 3 s later: the second request.
    // Its reply brings the same row, nothing changes, and the next 30 s stay quiet. If an
    // unchanged row counted as a change, each sync would schedule the next without end.
    advance(3);
    EXPECT_EQ(syncs(), 2u);
    advance(30);
    EXPECT_EQ(syncs(), 2u);
}

TEST_F(SyncNotifierTest, SigningOutHereWaitsForTheRunningSyncThenStopsEverySync) {
    // A key is stored first so that its absence after the sign-out means it was removed.
    platform::waitTask(keys->write(TaskKey{"salt", QByteArray(32, '\x01')}));
    server.model().sync().put(account, "presets",
                              Json{{"id", "remote"},
                                   {"name", "From the server"},
                                   {"definition", Json::object()},
                                   {"updatedAt", "2025-03-01T08:30:00.000Z"}});
    apitest::ScriptedReply held = apitest::ScriptedReply::json(
        200,
        Json{{"presets", Json::array({*server.model().sync().row(account, "presets", "remote")})},
             {"sessions", Json::array()},
             {"cursor", 1}});
    held.holdHeaders = true;
    server.script("POST", "/sync", held);
    QCoro::Task<> running = notifier().syncNow();
    ASSERT_TRUE(spinUntil([&] { return syncs() == 1; }));
    // Started before the release, while the sync is still held. Waiting for it at this point would
    // never end, as it in turn waits for the held reply.
    QCoro::Task<> signingOut = notifier().signOutHere();
    server.release();
    wait(std::move(signingOut));
    wait(std::move(running));
    // What the running sync brought landed before the sign-out finished.
    EXPECT_TRUE(wait(db->preset("remote")));
    EXPECT_FALSE(container().read(syncSignedInProvider));
    EXPECT_EQ(server.requestsTo("POST", "/auth/logout").size(), 1u);
    EXPECT_FALSE(api->hasAccessToken());
    EXPECT_FALSE(platform::waitTask(keys->read()));

    wait(db->savePreset(data::testing::presetInsert("later", 10)));
    // Both the delayed and the direct request are tried with a fresh unsent row in the store; the
    // count stays at the one sync from before the sign-out.
    notifier().soon();
    advance(5);
    wait(notifier().syncNow());
    EXPECT_EQ(syncs(), 1u);
}

// The ways this device leaves an account while a sync of it runs.
enum class Leave { signOut, deleteAccount, refusedRefresh, deleteEverything };

struct SwitchCase {
    const char* name;
    Leave leave;
};

class AccountSwitchTest : public SyncNotifierTest,
                          public ::testing::WithParamInterface<SwitchCase> {
protected:
    AccountNotifier& accounts() { return container().read(accountProvider.notifier()); }
    // Leaves the account; the held reply of its sync goes out where the way of
    // leaving waits for that sync.
    void leave(Leave how) {
        switch (how) {
            case Leave::signOut:
                // This way and the account's deletion complete while the old reply is still held,
                // so that reply arrives only after the next account has signed in.
                wait(accounts().signOut());
                return;
            case Leave::deleteAccount:
                wait(accounts().deleteAccount());
                return;
            case Leave::refusedRefresh:
                // No sign-out is called here: the server's refusal to renew the session is what
                // ends it.
                server.script("POST", "/auth/refresh",
                              apitest::ScriptedReply::json(401, Json{{"detail", "Ended"}}));
                EXPECT_FALSE(wait(api->refresh()));
                return;
            case Leave::deleteEverything: {
                // signOutHere waits for the running sync, so the reply must go out between
                // starting the task and waiting for it. The old cursor may therefore land before
                // the account is left, and the checks of the test still demand a fresh start for
                // the next one.
                QCoro::Task<> leaving = notifier().signOutHere();
                server.release();
                wait(std::move(leaving));
                return;
            }
        }
    }
};

TEST_P(AccountSwitchTest, TheSyncOfTheAccountLeftWritesNothingIntoTheNextOne) {
    // A local row that the first account's sync has sent but not had confirmed. The next account
    // must receive it too, so it may not be marked clean by the old reply.
    wait(db->savePreset(data::testing::presetInsert("here", 10)));
    const std::string grace = server.model().account("grace@example.com").id;
    server.model().sync().put(grace, "presets",
                              Json{{"id", "older"},
                                   {"name", "Grace's"},
                                   {"definition", Json::object()},
                                   {"updatedAt", "2025-03-01T08:30:00.000Z"}});
    apitest::ScriptedReply held = apitest::ScriptedReply::json(
        200, Json{{"presets", Json::array()}, {"sessions", Json::array()}, {"cursor", 7}});
    held.holdHeaders = true;
    server.script("POST", "/sync", held);
    QCoro::Task<> running = notifier().syncNow();
    ASSERT_TRUE(spinUntil([&] { return syncs() == 1; }));

    leave(GetParam().leave);
    const std::string token = server.model().issueEmailToken("grace@example.com");
    wait(accounts().verifyEmail(QString::fromStdString(token)));
    // Only now does the first account's reply with cursor 7 go out, in the ways of leaving that
    // did not need it earlier. By then the store already serves the new account.
    server.release();
    wait(std::move(running));

    // The sign-in's own sync ran for the new account from the start.
    ASSERT_GE(syncs(), 2u);
    // Index 0 is the held request of the old account, index 1 the first of the new one. Cursor 0
    // makes the server send everything, which is how "older" arrives.
    EXPECT_EQ(syncBodies().at(1).at("cursor"), 0);
    EXPECT_TRUE(server.model().sync().row(grace, "presets", "here"));
    EXPECT_TRUE(wait(db->preset("older")));
    // The old account's late reply stored neither its cursor nor its clean marks.
    EXPECT_NE(wait(db->readSettings()).at("syncCursor"), "7");
    wait(db->savePreset(data::testing::presetInsert("later", 20)));
    wait(notifier().syncNow());
    const Json last = syncBodies().back();
    EXPECT_NE(last.at("cursor"), 7);
    // "here" went up with the new account's first sync and is clean, so only "later" is left to
    // send. A second entry would mean that a clean mark was lost.
    ASSERT_EQ(last.at("presets").size(), 1u);
    EXPECT_EQ(last.at("presets").at(0).at("id"), "later");
    EXPECT_FALSE(current().busy);
    EXPECT_FALSE(current().error);
}

INSTANTIATE_TEST_SUITE_P(Ways, AccountSwitchTest,
                         ::testing::Values(SwitchCase{"sign_out", Leave::signOut},
                                           SwitchCase{"delete_account", Leave::deleteAccount},
                                           SwitchCase{"refused_refresh", Leave::refusedRefresh},
                                           SwitchCase{"delete_everything",
                                                      Leave::deleteEverything}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StatusCase {
    const char* name;
    SyncState state;
    const char* text;
};

TEST(SyncStatusText, FollowsThePrecedenceOfTheStates) {
    const QDateTime now(QDate(2026, 3, 4), QTime(18, 0), Qt::LocalTime);
    const QDateTime earlier(QDate(2026, 3, 4), QTime(9, 5), Qt::LocalTime);
    // Each case sets its own flag and often some of lower rank, which gives the order: busy,
    // offline, error, skipped rows, last backup, never. Both times lie on the same local day, so
    // the last backup reads "Today"; a fixed `now` keeps that true on whatever day the test runs.
    const StatusCase cases[] = {
        {"busy wins", {.busy = true, .error = "x", .offline = true, .skipped = 2}, "Syncing…"},
        {"offline before the error",
         {.error = "x", .offline = true},
         "Offline. Changes will go up when you are back online."},
        {"error",
         {.error = "Server down.", .skipped = 3},
         "Backup failed: Server down. It will try again."},
        {"one not taken",
         {.skipped = 1, .lastSync = earlier},
         "One change could not be backed up. They are safe on this device and will be tried "
         "again."},
        {"last backup", {.lastSync = earlier}, "Last backed up: Today · 09:05"},
        {"never", {}, "Not backed up yet."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(syncStatusText(*l10n::current(), c.state, now).toStdString(), c.text) << c.name;
    }
}

struct LiveCase {
    const char* name;
    bool signedIn;
    bool runningHere;
    // What the server holds as the account's live session; null stands for none.
    Json live;
    // The id of the session answered.
    std::optional<std::string> expected;
};

// The server's object for a session of `id` running since `startedAt`.
Json liveObject(const char* id) {
    return Json{{"id", id},
                {"preset", Json{{"format", "seq/1"}, {"name", "Deep work"}}},
                {"run", Json{{"startedAt", 1'700'000'000}, {"log", Json::array()}}}};
}

class RemoteLiveTest : public SyncFixture, public ::testing::WithParamInterface<LiveCase> {};

TEST_P(RemoteLiveTest, AnswersTheLiveSessionOfAnotherDeviceOnly) {
    const LiveCase& c = GetParam();
    signedIn = c.signedIn;
    server.model().sync().space(account).live = c.live;
    if (c.runningHere) {
        auto run = std::make_shared<const run::ActiveRun>(
            runtest::runOf(runtest::kFocusThenBreak, {}, "run-1"));
        extraOverrides.push_back(run::initialRunProvider.overrideWithValue(run));
    }
    // The subscription keeps the provider in use while its answer loads. An empty answer also
    // counts as a value, so the spin below ends in the cases that expect no session.
    auto sub = container().listen(remoteLiveProvider, [](const auto&) {});
    ASSERT_TRUE(spinUntil([&] { return container().read(remoteLiveProvider).hasValue(); }));
    const std::optional<RemoteLive> live = container().read(remoteLiveProvider).value();
    EXPECT_EQ(live ? std::optional<std::string>(live->id) : std::nullopt, c.expected);
    if (live) {
        EXPECT_EQ(live, readRemoteLive(c.live));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Live, RemoteLiveTest,
    ::testing::Values(LiveCase{"another_device", true, true, liveObject("elsewhere"), "elsewhere"},
                      LiveCase{"this_device", true, true, liveObject("run-1"), std::nullopt},
                      LiveCase{"none", true, false, Json(nullptr), std::nullopt},
                      LiveCase{"unreadable", true, false, Json{{"id", "elsewhere"}}, std::nullopt},
                      LiveCase{"signed_out", false, false, liveObject("elsewhere"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quill::cloud
