#pragma once

#include "app/taps.h"
#include "cloud/account.h"
#include "data/db.h"
#include "l10n/l10n.h"
#include "platform/state.h"
#include "run/active_run.h"
#include "run/alarms.h"
#include "run/followers.h"
#include "state/app_settings.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The start-up sequence of the application logic: from the window and the
// database to the state container, the followers, the schedules and the root
// object on screen.
namespace quill::app {

// The routines start-up hands to the services it builds. Each reads the current
// settings from the container when it is called (the initial settings before the
// container exists), so a later change of a setting takes effect without
// rebuilding the service.
struct ServiceRoutines {
    std::function<bool()> keepAlerting;
    std::function<bool()> quiet;
    std::function<bool()> warn;
    std::function<state::AppSettingsPtr()> settings;
};

// The services that start-up builds before the container and binds into it.
struct StartupServices {
    std::shared_ptr<run::Alarms> alarms;
    std::shared_ptr<run::Scenes> scenes;
    std::shared_ptr<run::Nudges> nudges;
    std::shared_ptr<run::MusicPauser> musicPause;
    std::shared_ptr<run::AppBlocker> appBlocker;
    std::shared_ptr<run::AutoStart> autoStart;
    std::shared_ptr<run::WatchLink> watchLink;
};

// What start-up makes and asks of this desktop. RealStartupPlatform
// (startup_platform.h) is the program's; tests record the calls with fakes.
class StartupPlatform {
public:
    virtual ~StartupPlatform() = default;
    // Sizes, places and titles the window; showRoot shows it, with the root object
    // in it, unless `atLogin`.
    virtual QCoro::Task<> prepareHost(bool atLogin) = 0;
    // The store (no statement runs yet).
    virtual std::shared_ptr<data::AppDatabase> openDatabase() = 0;
    // The device's preferred locales, most preferred first.
    virtual std::vector<l10n::AppLocale> deviceLocales() = 0;
    virtual QCoro::Task<> applyCrashReports(bool enabled) = 0;
    virtual QCoro::Task<run::RunPtr> loadRunningSession(std::shared_ptr<data::AppDatabase> database,
                                                        double now) = 0;
    virtual StartupServices buildServices(const ServiceRoutines& routines) = 0;
    // Sets the notification service up; every tap on a notification then calls
    // `onOpen`. A missing notification service is no failure.
    virtual QCoro::Task<> initAlarms(std::function<void(const run::AlarmTap&)> onOpen) = 0;
    // Starts push messaging; none in this build.
    virtual QCoro::Task<> startPush() = 0;
    // The entries this desktop binds besides the services above (voice, ambient
    // sound, launcher shortcuts, home-screen frames, desktop host, colour scheme).
    virtual std::vector<platform::Override> platformOverrides() = 0;
    // Gives the program blocker its routine for a program it just minimised.
    virtual void attachOnBlocked(std::function<void(const QString& label)> onBlocked) = 0;
    // Brings the main window forward and focuses it, when there is a desktop host.
    virtual void raiseWindow() = 0;
    // The tap that launched the program, or none.
    virtual std::optional<run::AlarmTap> launchTap() = 0;
    // Puts the root object into the window and the window on screen (see
    // prepareHost); `firstFrame` runs once the root has been drawn.
    virtual void showRoot(platform::ProviderContainer& container,
                          std::function<void()> firstFrame) = 0;
    // Takes the root object off screen and destroys it (at the end of the process,
    // before the container goes). Does nothing before showRoot.
    virtual void closeRoot() {}
    // A failure before the first frame: says why, then ends the program (code 1).
    virtual void fail(const QString& cause) = 0;
    // Something the person must know that does not stop the start (a store that
    // takes no writes): says it once, and the start goes on.
    virtual void warn(const QString& message) = 0;
    virtual double now() = 0;
};

// Runs start-up once and keeps what it made (the container, its bound services,
// the tap router and the presets listener) until it is destroyed, which is at the
// end of the process. UI thread only.
class Startup : public QObject {
    Q_OBJECT
public:
    // How often start-up reads a store that another program holds locked before
    // it gives up; each read waits the store's busy time.
    static constexpr int kStoreAttempts = 4;

    Startup(std::unique_ptr<StartupPlatform> platform, QObject* parent = nullptr);
    ~Startup() override;

    // The sequence; completes when the root object is on screen (or after a
    // failure was reported). `args` are the command-line arguments; only an exact
    // "--at-login" counts.
    QCoro::Task<> run(std::vector<std::string> args);

    // The container, once made (null before and after a failure).
    platform::ProviderContainer* container() const { return m_container.get(); }
    TapRouter& taps() { return *m_taps; }
    // The services of step 9, as built.
    const StartupServices& services() const { return m_services; }

private:
    QCoro::Task<> sequence(std::vector<std::string> args);
    std::vector<platform::Override> overrides(const std::shared_ptr<data::AppDatabase>& database,
                                              const state::AppSettingsPtr& settings,
                                              const run::RunPtr& run,
                                              const std::optional<cloud::Account>& account);

    std::unique_ptr<StartupPlatform> m_platform;
    std::unique_ptr<platform::ProviderContainer> m_container;
    // The container of a failed start until the delivery that failed it returns.
    std::unique_ptr<platform::ProviderContainer> m_retired;
    state::AppSettingsPtr m_initialSettings;
    StartupServices m_services;
    TapRouter* m_taps = nullptr;
    platform::Subscription m_presetsListener;
    // Asks for a sync a little after each change to a synced table.
    data::SqlSubscription m_syncedTables;
    bool m_followsResume = false;
};

}  // namespace quill::app
