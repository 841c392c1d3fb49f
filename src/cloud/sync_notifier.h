#pragma once

#include "cloud/account.h"
#include "data/sql_database.h"
#include "engine/json.h"
#include "l10n/app_localizations.h"
#include "platform/state.h"
#include "platform/timer_service.h"

#include <QDateTime>
#include <QPromise>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

// When the row sync runs, what follows it on this device, and the backup status
// the account screen shows.
namespace quill::cloud {

// The sync's state. Immutable; the first value is idle with nothing known.
struct SyncState {
    bool busy = false;
    // The text of the last sync's failure; none after a success.
    std::optional<QString> error;
    // The last failure was a missing connection (no reply status came).
    bool offline = false;
    // Rows the server did not take in the last successful sync; 0 after a failure.
    int skipped = 0;
    // When the last successful sync ended (local time).
    std::optional<QDateTime> lastSync;

    bool operator==(const SyncState&) const = default;
};

// The status line of a state, by precedence: syncing, offline, the failure, rows
// not taken, then the time of the last backup (day and time against `now`) or
// "not backed up yet", in `texts` (the day and time as the process catalogue writes
// them). UI thread.
QString syncStatusText(const l10n::AppLocalizations& texts, const SyncState& state,
                       const QDateTime& now);

// Whether someone is signed in on this device, as the sync sees it: whether the
// account entry holds an account; signing this device out before a wipe sets it
// off ahead of the account itself. UI thread.
class SignedInNotifier : public platform::Notifier<bool> {
public:
    void set(bool signedIn) { setState(signedIn); }

protected:
    bool build() override;
};
inline const platform::NotifierProvider<SignedInNotifier> syncSignedInProvider{
    {.name = "syncSignedInProvider"}};

// Runs the row sync one at a time: now, 3 s after the last of several soon()
// calls, and every 15 s while a session runs. After a sync it hands the sessions
// that came in to the running session, refreshes the scenes, re-plans schedules
// when one changed, then exchanges the settings (whose failure is ignored). A
// change of a synced setting, or turning `syncSettings` on, calls soon(). Nothing
// runs while signed out, and no timer of its own is armed then. UI thread only;
// the timers stop with the entry.
class SyncNotifier : public platform::Notifier<SyncState> {
public:
    static constexpr double kSoonSeconds = 3;
    static constexpr double kLiveSeconds = 15;

    // One sync now, unless signed out or one is running (then it returns at once).
    // Never fails: a failure is kept in the state.
    QCoro::Task<> syncNow();
    // Lets go of the running sync as the account it runs for is left: from now on it
    // writes nothing (no rows, clean marks, cursor, lock or settings) and changes no
    // state, so the next account's sync may start at once. The pending 3 s delay is
    // cancelled and the state is idle again.
    void stop();
    // (Re)starts the 3 s delay before syncNow(); nothing while signed out.
    void soon();
    // Signs this device out as far as the sync is concerned, before its data is
    // wiped: no sync starts from now on, a running one is waited for (whatever it
    // brings in lands before the wipe), then the account is signed out (the client
    // forgets its tokens and tells the server), and the task key is deleted. Fails only with the
    // key store's error.
    QCoro::Task<> signOutHere();

protected:
    SyncState build() override;

private:
    // One run of syncNow(). `stale` is set when its account was left.
    struct Run {
        bool stale = false;
        // Settled when the run ends.
        std::shared_ptr<QPromise<void>> done;
    };

    QCoro::Task<> loadLastSync();
    // Arms the 15 s cadence while a session runs and this device is signed in, and
    // stops it otherwise.
    void followLive();

    platform::Timer m_soonTimer;
    platform::Timer m_liveTimer;
    bool m_building = false;
    std::optional<QDateTime> m_loadedEarly;
    // The running sync of the signed-in account; none while idle or after stop().
    std::shared_ptr<Run> m_run;
};

// The sync entry: its state is the SyncState.
inline const platform::NotifierProvider<SyncNotifier> syncProvider{{.name = "syncProvider"}};

// Calls the sync's soon() after every change to the presets, sessions, schedules or
// tasks table, until the handle goes. UI thread.
data::SqlSubscription followSyncedTables(platform::ProviderContainer& container);

// A session another device of the account is running, as the server reports it.
struct RemoteLive {
    std::string id;
    std::optional<std::string> presetId;
    // The preset document's "name"; none when it has no text there.
    std::optional<std::string> presetName;
    // The preset document and the run's log, as JSON text.
    std::string preset;
    double startedAt = 0;
    std::string log;

    bool operator==(const RemoteLive&) const = default;
};

// Reads the server's live-session object: its "id", optional "presetId", the
// "preset" object and the "run" object's "startedAt" and "log" list. None when a
// required member is missing or of another type. Pure.
std::optional<RemoteLive> readRemoteLive(const Json& live);

// The session another device of the account is running, or none: none while
// signed out, for this device's own running session, for a reply that does not
// read and on any failure. Worked out again when the account or the running
// session changes, or when invalidated.
extern const platform::FutureProvider<std::optional<RemoteLive>> remoteLiveProvider;

}  // namespace quill::cloud
