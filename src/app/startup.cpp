#include "app/startup.h"

#include "app/schedule_service.h"
#include "app/screen_hooks.h"
#include "cloud/push.h"
#include "cloud/sync_notifier.h"
#include "data/lock_holders.h"
#include "features/common/foreground.h"
#include "features/presets/versions_screen.h"
#include "features/run/run_listener.h"
#include "platform/app_links.h"
#include "platform/weak_container.h"
#include "run/run_controller.h"
#include "state/app_state.h"
#include "state/core_providers.h"
#include "state/settings_notifier.h"
#include "surfaces/home_screen.h"

#include <QDebug>

#include <algorithm>
#include <exception>

namespace quill::app {

namespace {

std::optional<QString> languageOf(const state::AppSettings& settings) {
    if (!settings.language) return std::nullopt;
    return QString::fromStdString(*settings.language);
}

// The schedule service's catch-up and re-plan, each call holding the service;
// nothing once the container is gone (a screen may still hold the routines).
QCoro::Task<bool> catchUpIn(platform::WeakContainer container) {
    platform::ProviderContainer* c = container.get();
    if (!c) co_return false;
    const std::shared_ptr<ScheduleService> schedules = c->read(scheduleServiceProvider);
    co_return co_await schedules->catchUp();
}
QCoro::Task<> replanIn(platform::WeakContainer container) {
    platform::ProviderContainer* c = container.get();
    if (!c) co_return;
    const std::shared_ptr<ScheduleService> schedules = c->read(scheduleServiceProvider);
    co_await schedules->replan();
}

// Counts the program's opening and then sends the counts when they are due. The
// counts come one after the other in their own queue, so the sending sees this
// opening. A count the store cannot take is lost, and the start goes on. Nobody
// waits for it: once the container it was started for is gone (the program ends,
// or a later step failed the start) it sends nothing.
QCoro::Task<> countOpening(platform::WeakContainer container,
                           std::shared_ptr<run::UsageCounts> usage) {
    try {
        co_await usage->record("app_opened");
    } catch (const std::exception& error) {
        qWarning("The opening could not be counted: %s", error.what());
    } catch (...) {
        qWarning("The opening could not be counted");
    }
    if (!container.get()) co_return;
    co_await usage->flush();
}

// The return to the foreground catches up through the same schedule service.
platform::Override scheduleCatchUpBinding() {
    return features::run::scheduleCatchUpProvider.overrideWith([](platform::Ref& ref) {
        const platform::WeakContainer c(ref.container());
        return features::run::ScheduleCatchUp{[c] { return catchUpIn(c); },
                                              [c] { return replanIn(c); }};
    });
}

// The versions screen sends this device's changes through the one sync.
platform::Override versionsSyncBinding() {
    return features::presets::versionsScreenPartsProvider.overrideWithValue(
        features::presets::VersionsScreenParts{
            .syncNow = [](platform::ProviderContainer& c) -> QCoro::Task<> {
                return c.read(cloud::syncProvider.notifier()).syncNow();
            }});
}

}  // namespace

Startup::Startup(std::unique_ptr<StartupPlatform> platform, QObject* parent)
    : QObject(parent), m_platform(std::move(platform)), m_taps(new TapRouter(this)) {}

Startup::~Startup() {
    // Screens watch the container and the services use the platform's objects: the
    // root goes first, then what reads the container, then the container with the
    // services it holds, and the platform last.
    m_platform->closeRoot();
    m_presetsListener.cancel();
    m_syncedTables.reset();
    delete m_taps;
    m_taps = nullptr;
    m_container.reset();
    m_retired.reset();
    m_services = {};
}

QCoro::Task<> Startup::run(std::vector<std::string> args) {
    QPointer<Startup> self(this);
    std::optional<QString> failure;
    try {
        co_await sequence(std::move(args));
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (failure && self) {
        // Nothing of the failed start stays half made. The failure may have come
        // out of one of the container's own deliveries (a stream that resumed the
        // sequence), so the container is taken apart only once that delivery has
        // returned, on the next turn of the event loop.
        m_presetsListener.cancel();
        m_syncedTables.reset();
        if (m_taps) m_taps->setContainer(nullptr);
        m_retired = std::move(m_container);
        QMetaObject::invokeMethod(
            this, [this] { m_retired.reset(); }, Qt::QueuedConnection);
        m_platform->fail(*failure);
    }
}

std::vector<platform::Override> Startup::overrides(
    const std::shared_ptr<data::AppDatabase>& database, const state::AppSettingsPtr& settings,
    const run::RunPtr& run, const std::optional<cloud::Account>& account) {
    std::vector<platform::Override> out = {
        state::databaseProvider.overrideWithValue(database),
        state::initialSettingsProvider.overrideWithValue(settings),
        run::initialRunProvider.overrideWithValue(run),
        run::alarmsProvider.overrideWithValue(m_services.alarms),
        run::scenesProvider.overrideWithValue(m_services.scenes),
        run::nudgesProvider.overrideWithValue(m_services.nudges),
        run::appBlockerProvider.overrideWithValue(m_services.appBlocker),
        run::musicPauseProvider.overrideWithValue(m_services.musicPause),
        run::autoStartProvider.overrideWithValue(m_services.autoStart),
        run::watchLinkProvider.overrideWithValue(m_services.watchLink),
        cloud::initialAccountProvider.overrideWithValue(account),
        scheduleCatchUpBinding(),
        versionsSyncBinding(),
    };
    for (auto& o : screenSheetBindings()) out.push_back(std::move(o));
    for (auto& o : m_platform->platformOverrides()) out.push_back(std::move(o));
    return out;
}

QCoro::Task<> Startup::sequence(std::vector<std::string> args) {
    QPointer<Startup> self(this);
    StartupPlatform& platform = *m_platform;

    // The toolkit exists (the program made QApplication before calling us).
    // The window.
    const bool atLogin = std::find(args.begin(), args.end(), "--at-login") != args.end();
    co_await platform.prepareHost(atLogin);
    if (!self) co_return;

    // The database and the settings. Another program holding the store's lock is
    // waited for (each read waits the store's busy time) a few times over; a store
    // that cannot be opened or read ends the start here, with the file named and,
    // for a lock, who holds it.
    auto database = platform.openDatabase();
    data::SettingsMap stored;
    std::optional<QString> unreadable;
    for (int attempt = 1;; ++attempt) {
        try {
            stored = co_await database->readSettings();
            unreadable.reset();
            break;
        } catch (const data::DbError& error) {
            unreadable = QString::fromUtf8(error.what());
            if (error.isLocked()) {
                if (attempt < kStoreAttempts) continue;
                const QStringList holders = data::lockHolders(database->filePath());
                if (!holders.isEmpty()) {
                    *unreadable += QStringLiteral(". It is held by %1")
                                       .arg(holders.join(QStringLiteral(", ")));
                }
            }
        } catch (const std::exception& error) {
            unreadable = QString::fromUtf8(error.what());
        }
        break;
    }
    if (!self) co_return;
    if (unreadable) {
        throw std::runtime_error(QStringLiteral("The database %1 could not be opened or read: %2")
                                     .arg(database->filePath(), *unreadable)
                                     .toStdString());
    }
    // A store that takes no writes is said once, here: every change would fail.
    bool writable = true;
    try {
        writable = co_await database->canWrite();
    } catch (const std::exception&) {
        // Not known (the lock came back, say): the writes themselves will tell.
    }
    if (!self) co_return;
    if (!writable) {
        platform.warn(QStringLiteral("The database %1 is read-only. Quillmere runs, but nothing "
                                     "you change can be saved.")
                          .arg(database->filePath()));
    }
    m_initialSettings =
        std::make_shared<const state::AppSettings>(state::AppSettings::fromMap(stored));
    const state::AppSettingsPtr settings = m_initialSettings;

    // The texts of code without a screen.
    l10n::applyLanguageSetting(languageOf(*settings), platform.deviceLocales());

    // Crash reports.
    co_await platform.applyCrashReports(settings->crashReports);
    if (!self) co_return;

    // The stored account (the only value allowed to be bad).
    std::optional<std::string> accountText;
    if (auto it = stored.find("account"); it != stored.end()) accountText = it->second;
    const std::optional<cloud::Account> account = cloud::storedAccount(accountText);

    // The session that was running.
    const run::RunPtr run = co_await platform.loadRunningSession(database, platform.now());
    if (!self) co_return;

    // The services; their routines read the settings when called.
    auto currentSettings = [this]() -> state::AppSettingsPtr {
        if (m_container) return m_container->read(state::settingsProvider);
        return m_initialSettings;
    };
    ServiceRoutines routines{
        .keepAlerting = [currentSettings] { return currentSettings()->keepAlerting; },
        .quiet = [currentSettings] { return currentSettings()->libraryMode; },
        .warn = [currentSettings] { return currentSettings()->oneMinuteWarning; },
        .settings = currentSettings,
    };
    m_services = platform.buildServices(routines);

    // Notifications; taps from here on reach the tap router (queued until the
    // container and the first frame are there).
    QPointer<TapRouter> taps(m_taps);
    m_taps->setRaiseWindow([this] { m_platform->raiseWindow(); });
    // Named, not a temporary of the co_await: GCC 12 destroys such temporaries twice.
    std::function<void(const run::AlarmTap&)> onOpen = [taps](const run::AlarmTap& tap) {
        if (taps) taps->tap(tap);
    };
    co_await platform.initAlarms(std::move(onOpen));
    if (!self) co_return;

    // Push messaging (none in this build).
    co_await platform.startPush();
    if (!self) co_return;

    // The container with every binding.
    m_container =
        std::make_unique<platform::ProviderContainer>(overrides(database, settings, run, account));
    platform::ProviderContainer& container = *m_container;
    m_taps->setContainer(&container);
    // The links on the command line (every argument that is not an option) wait in
    // the link service until the root listens.
    if (const auto links = container.read(platform::appLinksProvider)) {
        for (const std::string& arg : args) {
            if (!arg.empty() && arg.front() != '-') links->deliver(QString::fromStdString(arg));
        }
    }

    // The followers catch up with the loaded run, in this order.
    co_await m_services.alarms->schedule(run, platform.now());
    if (!self) co_return;
    co_await m_services.scenes->follow(run, platform.now());
    if (!self) co_return;
    co_await m_services.musicPause->follow(run, platform.now());
    if (!self) co_return;
    const run::RunPtr nudged = settings->phoneDownNudge ? run : nullptr;
    co_await m_services.nudges->follow(nudged, platform.now());
    if (!self) co_return;
    platform.attachOnBlocked([taps](const QString& label) {
        if (taps) taps->programBlocked(label);
    });
    const run::RunPtr blocked = settings->blockApps ? run : nullptr;
    co_await m_services.appBlocker->follow(blocked, settings->blockedApps, platform.now());
    if (!self) co_return;
    co_await m_services.autoStart->follow(run, platform.now());
    if (!self) co_return;
    const run::RunPtr current = container.read(run::runProvider);
    co_await m_services.watchLink->follow(current);
    if (!self) co_return;

    // The tap that launched the program.
    const std::optional<run::AlarmTap> launchTap = platform.launchTap();

    // Schedules: catch up (not when a tap launched us), then re-plan.
    auto schedules = container.read(scheduleServiceProvider);
    if (!launchTap) {
        co_await schedules->catchUp();
        if (!self) co_return;
    }
    co_await schedules->replan();
    if (!self) co_return;

    // Every change of the presets re-plans, not waited for.
    m_presetsListener =
        container.listen(state::presetsProvider,
                         [schedules](const platform::AsyncValue<state::StoredPresets>& presets) {
                             if (presets.hasValue()) schedules->replan();
                         });

    // The opening is counted, then the counts are sent (at most once a day). Neither
    // is waited for: the first frame needs neither, and the count's write to the
    // store would hold the window back.
    (void)countOpening(platform::WeakContainer(container),
                       container.read(run::usageCountsProvider));

    // Push registration: without a token source (this build) it returns at once.
    co_await container.read(cloud::pushRegistrationProvider)->registerDevice();
    if (!self) co_return;

    // The root object; after its first frame, the launch tap and the taps
    // that came meanwhile are routed.
    m_syncedTables = cloud::followSyncedTables(container);
    const platform::WeakContainer synced(container);
    platform.showRoot(container, [taps, launchTap, synced] {
        if (!taps) return;
        if (launchTap) taps->tapFirst(*launchTap);
        taps->ready();
        // The first sync of the run, not waited for; it does nothing while signed out.
        if (platform::ProviderContainer* c = synced.get())
            c->read(cloud::syncProvider.notifier()).syncNow();
    });
    // Coming back to the program's window is this desktop's resume: sync, and ask
    // again which session another device runs.
    if (!m_followsResume) {
        m_followsResume = true;
        features::common::onForeground(this, [this] {
            if (!m_container) return;
            m_container->invalidate(cloud::remoteLiveProvider);
            m_container->read(cloud::syncProvider.notifier()).syncNow();
        });
    }
}

}  // namespace quill::app
