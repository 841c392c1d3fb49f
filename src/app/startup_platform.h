#pragma once

#include "app/larkspen_app.h"
#include "app/startup.h"

#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace quill::platform {
class NotificationService;
class NotificationBus;
class NotificationKeeper;
class TimerService;
class Clock;
class PortalColorScheme;
class AppLinks;
class HeapTrim;
}  // namespace quill::platform

namespace quill::run {
class LocalAlarms;
}

namespace quill::desktop {
class DesktopAppBlocker;
class NativeDesktopHost;
}  // namespace quill::desktop

namespace quill::app {

// The program's start-up platform: the top-level window of the runner, the store
// in the support folder, desktop notifications over the session bus, this
// platform's followers, the desktop portal's colour scheme and the links that
// later starts hand over through the runner's link channel. UI thread only.
class RealStartupPlatform final : public StartupPlatform {
public:
    // `host` is the runner's top-level window. `exit` ends the event loop with a
    // code (QCoreApplication::exit unless a test gives its own).
    explicit RealStartupPlatform(QWidget* host, std::function<void(int)> exit = {});
    ~RealStartupPlatform() override;

    QCoro::Task<> prepareHost(bool atLogin) override;
    std::shared_ptr<data::AppDatabase> openDatabase() override;
    std::vector<l10n::AppLocale> deviceLocales() override;
    QCoro::Task<> applyCrashReports(bool enabled) override;
    QCoro::Task<run::RunPtr> loadRunningSession(std::shared_ptr<data::AppDatabase> database,
                                                double now) override;
    StartupServices buildServices(const ServiceRoutines& routines) override;
    QCoro::Task<> initAlarms(std::function<void(const run::AlarmTap&)> onOpen) override;
    QCoro::Task<> startPush() override;
    std::vector<platform::Override> platformOverrides() override;
    void attachOnBlocked(std::function<void(const QString&)> onBlocked) override;
    void raiseWindow() override;
    std::optional<run::AlarmTap> launchTap() override;
    void showRoot(platform::ProviderContainer& container,
                  std::function<void()> firstFrame) override;
    void closeRoot() override;
    void fail(const QString& cause) override;
    void warn(const QString& message) override;
    double now() override;

    // An API base address in place of the build's own (the test-server build only).
    void setApiBase(QString base) { m_apiBase = std::move(base); }

    LarkspenApp* root() const { return m_root; }
    // Whether the root object has been drawn once.
    bool firstFrameDrawn() const { return m_drawn; }

private:
    QPointer<QWidget> m_host;
    std::function<void(int)> m_exit;
    std::unique_ptr<platform::Clock> m_clock;
    std::unique_ptr<platform::TimerService> m_timers;
    std::unique_ptr<platform::NotificationBus> m_bus;
    std::unique_ptr<platform::NotificationService> m_notifications;
    std::unique_ptr<platform::NotificationKeeper> m_keptNotifications;
    std::shared_ptr<run::LocalAlarms> m_alarms;
    std::shared_ptr<desktop::DesktopAppBlocker> m_blocker;
    std::shared_ptr<desktop::NativeDesktopHost> m_desktopHost;
    std::shared_ptr<platform::PortalColorScheme> m_scheme;
    std::shared_ptr<platform::AppLinks> m_links;
    QPointer<LarkspenApp> m_root;
    std::unique_ptr<platform::HeapTrim> m_heapTrim;
    bool m_drawn = false;
    bool m_atLogin = false;
    QString m_apiBase;
};

// Runs `firstFrame` once, right after `widget` has been painted for the first time.
void afterFirstPaint(QWidget* widget, std::function<void()> firstFrame);

}  // namespace quill::app
