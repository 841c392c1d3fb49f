/*
 * Decides when the row sync runs and turns its outcome into the state behind the status line.
 * Timers, which changes to settings and tables can arm, lead to syncNow(), which runs a
 * SyncService, passes the result on to the running session, the scenes and the schedules, and then
 * exchanges the settings. A shared Run object coordinates this: while m_run is set no second run
 * starts, its `stale` flag lets stop() and disposal cut a run loose, and its promise lets
 * signOutHere() wait for the end. The live session of another device is fetched separately, by a
 * provider that follows the sign-in and the running session.
 */
#include "cloud/sync_notifier.h"

#include "cloud/account_notifier.h"
#include "cloud/api.h"
#include "cloud/api_errors.h"
#include "cloud/endpoints.h"
#include "cloud/settings_sync.h"
#include "cloud/sync.h"
#include "cloud/task_key.h"
#include "l10n/l10n.h"
#include "platform/attempt.h"
#include "platform/secret_store.h"
#include "run/followers.h"
#include "run/run_controller.h"
#include "schedule/schedule_actions.h"
#include "state/core_providers.h"
#include "state/settings_notifier.h"
#include "util/format.h"

#include <QCoroFuture>

#include <exception>

namespace quill::cloud {

namespace {

// The text a failure shows after "Backup failed: ", and whether it means offline.
std::pair<QString, bool> describeFailure(const std::exception_ptr& failure) {
    // Handlers are tried from top to bottom, so std::exception has to stay below the specific
    // types, or it would catch those derived from it first.
    try {
        std::rethrow_exception(failure);
    } catch (const TransportError& error) {
        return {QString::fromStdString(error.what()), true};
    } catch (const ApiException& error) {
        return {error.detail(), false};
    } catch (const platform::SecretStoreRefused&) {
        return {l10n::current()->accountKeyringRefused(), false};
    } catch (const std::exception& error) {
        return {QString::fromStdString(error.what()), false};
    } catch (...) {
        return {l10n::current()->cloudSomethingWrong(0), false};
    }
}

bool syncedSettingsDiffer(const state::AppSettings& before, const state::AppSettings& after) {
    // Switching the option on counts as a change even when every value is equal, so the values
    // already set here get exchanged.
    if (!before.syncSettings && after.syncSettings) return true;
    const state::SettingsTexts a = before.toMap();
    const state::SettingsTexts b = after.toMap();
    auto valueOf = [](const state::SettingsTexts& texts, std::string_view key) {
        for (const auto& [name, value] : texts) {
            if (name == key) return std::optional<std::string>(value);
        }
        // A missing key stays distinct from an empty text, so a setting that appears or disappears
        // counts as a change.
        return std::optional<std::string>();
    };
    for (std::string_view key : state::syncedSettingKeys) {
        if (valueOf(a, key) != valueOf(b, key)) return true;
    }
    return false;
}

}  // namespace

QString syncStatusText(const l10n::AppLocalizations& texts, const SyncState& state,
                       const QDateTime& now) {
    if (state.busy) return texts.accountSyncing();
    // Has to come before the error check: a connection failure sets both `offline` and `error`,
    // and would otherwise read as a failed backup.
    if (state.offline) return texts.accountOffline();
    if (state.error) return texts.accountBackupFailed(*state.error);
    if (state.skipped >= 1) return texts.accountRejected(state.skipped);
    if (state.lastSync) return texts.accountLastBackedUp(util::fmtWhen(*state.lastSync, now));
    return texts.accountNotBackedUp();
}

SyncState SyncNotifier::build() {
    ref().onDispose([this] {
        m_soonTimer.cancel();
        m_liveTimer.cancel();
        // The running sync outlives the state it reads (the container, its client's
        // timers): from here on it sends and writes nothing and ends at its next step.
        if (m_run) m_run->stale = true;
    });
    // The 15 s cadence runs only while both hold: signed out, a session wakes nothing.
    ref().listen(run::runProvider, [this](const run::RunPtr* /*previous*/,
                                          const run::RunPtr& /*next*/) { followLive(); });
    // Firing at once runs followLive() during the build, so the cadence also starts when a session
    // was already running before this entry existed.
    ref().listen(syncSignedInProvider,
                 [this](const bool* /*previous*/, const bool& /*next*/) { followLive(); },
                 {.fireImmediately = true});
    ref().listen(state::settingsProvider,
                 [this](const state::AppSettingsPtr* previous, const state::AppSettingsPtr& next) {
                     if (previous && *previous && next && syncedSettingsDiffer(**previous, *next))
                         soon();
                 });
    // The stored time may already be read before this returns (when the store
    // answers at once): then it is part of the first state.
    m_building = true;
    // Drops the time an earlier build may have left, so that a rebuild cannot return it as freshly
    // read.
    m_loadedEarly.reset();
    // Not awaited: the coroutine runs up to its first real suspension and then control comes back
    // here. If it finished by then, the time is in m_loadedEarly; otherwise it arrives later
    // through setState().
    loadLastSync();
    m_building = false;
    return SyncState{.lastSync = m_loadedEarly};
}

QCoro::Task<> SyncNotifier::loadLastSync() {
    auto hold = keepAlive();
    try {
        auto db = ref().read(state::databaseProvider);
        const data::SettingsMap settings = co_await db->readSettings();
        if (!mounted()) co_return;
        const auto it = settings.find("lastSync");
        if (it == settings.end()) co_return;
        size_t used = 0;
        const long long ms = std::stoll(it->second, &used);
        // std::stoll stops at the first character it cannot use: "1700x" gives 1700 with `used` 4
        // against a size of 5, and is refused as a whole.
        if (used != it->second.size()) co_return;
        const QDateTime stored = QDateTime::fromMSecsSinceEpoch(ms);
        if (m_building) {
            m_loadedEarly = stored;
            co_return;
        }
        const SyncState& current = state();
        // A sync may have started or succeeded during the read. Setting the state now would clear
        // its busy flag or replace its newer time.
        if (current.lastSync || current.busy) co_return;
        setState(SyncState{.lastSync = stored});
    } catch (...) {
        // No readable time: the status says "not backed up yet" until a sync ends.
    }
}

void SyncNotifier::followLive() {
    const bool active = ref().read(run::runProvider) != nullptr && ref().read(syncSignedInProvider);
    // Leaves a running timer alone. Re-arming on each change of the run would restart the 15 s,
    // and frequent changes could keep it from ever firing.
    if (active == m_liveTimer.active()) return;
    m_liveTimer.cancel();
    if (!active) return;
    m_liveTimer = ref().container().timers().periodic(kLiveSeconds, [this] { syncNow(); });
}

void SyncNotifier::soon() {
    if (!mounted() || !ref().read(syncSignedInProvider)) return;
    // Replaces the pending timer: calls at 0, 2 and 4 s lead to one sync, at 7 s.
    m_soonTimer = ref().container().timers().singleShot(kSoonSeconds, [this] { syncNow(); });
}

bool SignedInNotifier::build() {
    // Watching means the next change of the account computes the value again, replacing whatever
    // set() put there.
    return ref().watch(accountProvider).has_value();
}

QCoro::Task<> SyncNotifier::signOutHere() {
    if (!mounted()) co_return;
    auto hold = keepAlive();
    platform::ProviderContainer* container = &ref().container();
    // Goes first, because syncNow() and soon() both check this flag; its listener also stops the
    // 15 s cadence.
    container->read(syncSignedInProvider.notifier()).set(false);
    m_soonTimer.cancel();
    if (m_run) {
        // The run is not marked stale, so it completes its writes. The future is held locally
        // since syncNow() clears m_run before it settles the promise.
        QFuture<void> running = m_run->done->future();
        co_await running;
    }
    co_await container->read(accountProvider.notifier()).signOut();
    auto keys = container->read(taskKeyStoreProvider);
    // Must follow the wait: a sync still running can store a key itself and would bring the
    // deleted one back.
    co_await keys->write(std::nullopt);
}

void SyncNotifier::stop() {
    if (!mounted()) return;
    m_soonTimer.cancel();
    if (!m_run) return;
    m_run->stale = true;
    // Frees the slot while the old coroutine is still unwinding. That coroutine holds its own
    // pointer to the Run and sees the flag there.
    m_run.reset();
    // The busy flag is cleared here because a stale run returns without touching the state.
    setState(SyncState{.lastSync = state().lastSync});
}

QCoro::Task<> SyncNotifier::syncNow() {
    if (!mounted() || m_run || !ref().read(syncSignedInProvider)) co_return;
    auto hold = keepAlive();
    // Claimed before the first suspension, so a second call made meanwhile is turned away by the
    // check above.
    const auto mine = m_run = std::make_shared<Run>();
    mine->done = std::make_shared<QPromise<void>>();
    mine->done->start();
    const std::optional<QDateTime> kept = state().lastSync;
    setState(SyncState{.busy = true, .lastSync = kept});
    platform::ProviderContainer* container = &ref().container();
    // Once the account is left, nothing of this run lands in the next one's state.
    const std::function<bool()> stale = [mine] { return mine->stale; };
    int skipped = 0;
    // The failure is kept as a value, so the cleanup below runs whether or not the sync succeeded.
    const platform::Attempt<> synced = co_await platform::attempt([&]() -> QCoro::Task<> {
        SyncService service(container->read(state::databaseProvider), container->read(apiProvider),
                            container->read(taskKeyStoreProvider),
                            container->read(state::clockProvider));
        service.stopWhen(stale);
        const SyncResult result = co_await service.sync();
        skipped = result.skipped;
        // The flag is read again before each step, since stop() can run during any of the waits.
        if (!mine->stale)
            co_await container->read(run::runProvider.notifier()).reconcile(result.sessionIds);
        if (!mine->stale) co_await container->read(run::sceneFollowerProvider)->refresh();
        if (result.schedulesChanged && !mine->stale) {
            const schedule::ScheduleActions actions =
                container->read(schedule::scheduleActionsProvider);
            co_await actions.replan();
        }
    });
    if (!synced.failure && !mine->stale) {
        try {
            co_await syncSettingsNow(container, stale);
        } catch (...) {
            // The settings try again after the next sync; their failure is not shown.
        }
    }
    // After stop(), m_run may already belong to a newer run, which this older one must not clear.
    if (m_run == mine) m_run.reset();
    // Comes before the early return, so that whoever waits is released by a stale run too.
    mine->done->finish();
    if (!mounted() || mine->stale) co_return;
    const std::optional<QDateTime> lastSync = state().lastSync;
    if (synced.failure) {
        auto [text, offline] = describeFailure(synced.failure);
        setState(SyncState{.error = text, .offline = offline, .lastSync = lastSync});
    } else {
        const double now = container->read(state::clockProvider)();
        // The clock counts in seconds: 12.3456 becomes 12345.6 and is rounded to 12346 ms.
        setState(SyncState{.skipped = skipped,
                           .lastSync = QDateTime::fromMSecsSinceEpoch(
                               static_cast<qint64>(std::llround(now * 1000)))});
    }
}

data::SqlSubscription followSyncedTables(platform::ProviderContainer& container) {
    auto db = container.read(state::databaseProvider);
    // The callback keeps this pointer, so the container has to outlive the returned subscription.
    platform::ProviderContainer* c = &container;
    return db->onTablesChanged(
        {"presets", "sessions", "schedules", "tasks"},
        [c](const data::TableSet&) { c->read(syncProvider.notifier()).soon(); });
}

std::optional<RemoteLive> readRemoteLive(const Json& live) {
    try {
        RemoteLive read;
        read.id = wire::text(live, "id");
        read.presetId = wire::optText(live, "presetId");
        const Json& preset = wire::objectMember(live, "preset");
        // The name is the one lenient member: if absent or not text it stays empty, while an error
        // thrown by the other reads discards the whole object.
        if (const auto name = preset.find("name"); name != preset.end() && name->is_string())
            read.presetName = name->get<std::string>();
        read.preset = json::dump(preset);
        const Json& run = wire::objectMember(live, "run");
        read.startedAt = wire::number(run, "startedAt");
        read.log = json::dump(wire::listMember(run, "log"));
        return read;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

namespace {

QCoro::Task<std::optional<RemoteLive>> liveOf(platform::Ref ref) {
    const bool signedIn = ref.watch(syncSignedInProvider);
    // Watched before the signed-out return, so both dependencies are registered whichever way this
    // call ends.
    const run::RunPtr run = ref.watch(run::runProvider);
    if (!signedIn) co_return std::nullopt;
    auto api = ref.read(apiProvider);
    const std::optional<std::string> own =
        run ? std::optional<std::string>(run->id()) : std::nullopt;
    try {
        const QString path = QString::fromLatin1(endpoints::liveSession.path);
        const std::optional<Json> reply = co_await api->get(path);
        if (!reply) co_return std::nullopt;
        std::optional<RemoteLive> live = readRemoteLive(*reply);
        // The server also reports this device's own session; equal ids mean there is nothing
        // remote to show.
        if (live && own && live->id == *own) co_return std::nullopt;
        co_return live;
    } catch (...) {
        co_return std::nullopt;
    }
}

}  // namespace

const platform::FutureProvider<std::optional<RemoteLive>> remoteLiveProvider{
    [](platform::Ref ref) { return liveOf(std::move(ref)); },
    {.name = "remoteLiveProvider", .autoDispose = true, .retry = platform::RetryPolicy::none()}};

}  // namespace quill::cloud
