#include "app/startup_platform.h"

#include "app/larkspen_app.h"
#include "app/router_provider.h"
#include "cloud/api.h"
#include "cloud/task_key.h"
#include "cloud/usage_counts.h"
#include "desktop/native_host.h"
#include "desktop/program_blocker.h"
#include "platform/app_links.h"
#include "platform/clock.h"
#include "platform/color_scheme.h"
#include "platform/dbus_notification_bus.h"
#include "platform/device_bindings.h"
#include "platform/event_loop_timers.h"
#include "platform/heap_trim.h"
#include "platform/notification_keeper.h"
#include "platform/notification_service.h"
#include "platform/program_windows.h"
#include "platform/weak_container.h"
#include "run/desktop_host.h"
#include "run/device_ambient.h"
#include "run/device_voice.h"
#include "run/local_alarms.h"
#include "run/run_controller.h"
#include "run/sound_library.h"
#include "run/voice.h"
#include "state/settings_notifier.h"
#include "surfaces/auto_start.h"
#include "surfaces/follower_entries.h"
#include "surfaces/home_screen.h"
#include "surfaces/music_pause.h"
#include "surfaces/no_scenes.h"
#include "surfaces/nudges.h"
#include "surfaces/shortcuts.h"
#include "surfaces/watch_payload.h"
#include "theme/theme_entry.h"
#include "ui/shadow_folder.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDBusConnection>
#include <QDir>
#include <QEvent>
#include <QLayout>
#include <QMessageBox>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace quill::app {

namespace {

// Calls its function after the first paint of the widget it watches, once.
class FirstPaint final : public QObject {
public:
    FirstPaint(QWidget* widget, std::function<void()> done)
        : QObject(widget), m_done(std::move(done)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_done) {
            watched->removeEventFilter(this);
            // After this paint has been drawn and flushed, not in the middle of it.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    auto done = std::move(m_done);
                    deleteLater();
                    if (done) done();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> m_done;
};

QCoro::Task<std::vector<QString>> noFiles() {
    co_return std::vector<QString>{};
}

}  // namespace

void afterFirstPaint(QWidget* widget, std::function<void()> firstFrame) {
    new FirstPaint(widget, std::move(firstFrame));
}

RealStartupPlatform::RealStartupPlatform(QWidget* host, std::function<void(int)> exit)
    : m_host(host),
      m_exit(exit ? std::move(exit) : [](int code) { QCoreApplication::exit(code); }),
      m_clock(std::make_unique<platform::SystemClock>()),
      m_timers(std::make_unique<platform::EventLoopTimers>()),
      m_links(std::make_shared<platform::AppLinks>()) {
    // The runner's link channel, found by its name and joined by signature: the
    // program and this library share no code. Links wait in the service until
    // the root listens.
    if (host) {
        if (QObject* channel = host->findChild<QObject*>(QStringLiteral("quillmere/links"),
                                                         Qt::FindDirectChildrenOnly)) {
            QObject::connect(channel, SIGNAL(linkReceived(QString)), m_links.get(),
                             SLOT(deliver(QString)));
        }
    }
}

RealStartupPlatform::~RealStartupPlatform() = default;

QCoro::Task<> RealStartupPlatform::prepareHost(bool atLogin) {
    // The desktop's colour preference is asked now, so that its answer is in by the
    // first frame and a dark desktop does not open on a light window.
    m_scheme = std::make_shared<platform::PortalColorScheme>();
    m_scheme->ask();
    // Shown by showRoot, once the first screen is in it: never an empty frame.
    m_atLogin = atLogin;
    if (m_host) desktop::NativeDesktopHost::prepare(m_host.data());
    co_return;
}

std::shared_ptr<data::AppDatabase> RealStartupPlatform::openDatabase() {
    return std::make_shared<data::AppDatabase>();
}

std::vector<l10n::AppLocale> RealStartupPlatform::deviceLocales() {
    return l10n::deviceLocales();
}

QCoro::Task<> RealStartupPlatform::applyCrashReports(bool enabled) {
    state::CrashReports::apply(enabled);
    co_return;
}

QCoro::Task<run::RunPtr> RealStartupPlatform::loadRunningSession(
    std::shared_ptr<data::AppDatabase> database, double now) {
    co_return co_await run::loadRunningSession(std::move(database), now);
}

StartupServices RealStartupPlatform::buildServices(const ServiceRoutines& routines) {
    // Without a session bus the bus answers nothing and notifications stay silent.
    m_bus = std::make_unique<platform::DBusNotificationBus>(QDBusConnection::sessionBus());
    m_notifications = std::make_unique<platform::NotificationService>(*m_bus, *m_timers, *m_clock);
    // The run's notifications on screen are kept in the support folder, so that a
    // start after a crash or a kill takes over what the last process left there.
    m_keptNotifications = std::make_unique<platform::NotificationKeeper>(
        *m_notifications, *m_bus,
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
            .filePath(QStringLiteral("shown-notifications.json")),
        run::alarm_ids::runFirst, run::alarm_ids::runEnd);
    // Push messaging is not configured, so the alarms keep no backup file.
    m_alarms = std::make_shared<run::LocalAlarms>(routines.keepAlerting, routines.quiet,
                                                  routines.warn, *m_notifications);
    // The program's end (a quit, or SIGTERM at log-out) takes the run's
    // notifications off the desktop: nothing is left to act on them.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, m_notifications.get(),
                     [alarms = std::weak_ptr<run::LocalAlarms>(m_alarms)] {
                         if (const auto held = alarms.lock()) held->withdrawRun();
                     });
    StartupServices services;
    services.alarms = m_alarms;
    services.scenes =
        std::make_shared<surfaces::NoScenes>(surfaces::settingsSceneOf(routines.settings));
    services.nudges = std::make_shared<surfaces::NoNudges>();
    services.musicPause = std::make_shared<surfaces::NoMusicPause>();
    m_blocker = std::make_shared<desktop::DesktopAppBlocker>(platform::createProgramWindows(),
                                                             *m_clock, *m_timers);
    services.appBlocker = m_blocker;
    services.autoStart = std::make_shared<surfaces::NoAutoStart>();
    services.watchLink = std::make_shared<surfaces::NoWatchLink>();
    return services;
}

QCoro::Task<> RealStartupPlatform::initAlarms(std::function<void(const run::AlarmTap&)> onOpen) {
    m_alarms->init(std::move(onOpen));
    // Taken over before the loaded run is planned again, so that its notifications
    // replace the ones left on screen rather than add to them.
    if (m_keptNotifications->restore())
        co_await qCoro(m_keptNotifications.get(), &platform::NotificationKeeper::restored);
}

QCoro::Task<> RealStartupPlatform::startPush() {
    co_return;
}

std::vector<platform::Override> RealStartupPlatform::platformOverrides() {
    // The machine's devices, then the followers that build on the container.
    std::vector<platform::Override> out = platform::deviceBindings();
    out.push_back(surfaces::widgetSyncBinding());
    out.push_back(surfaces::sceneFollowerBinding());
    out.push_back(surfaces::homeScreenWidgetProvider.overrideWithValue(
        std::make_shared<surfaces::AndroidHomeScreenWidget>()));
    out.push_back(surfaces::launcherShortcutsProvider.overrideWithValue(
        std::make_shared<surfaces::DeviceShortcuts>()));
    out.push_back(run::deviceVoiceBinding());
    out.push_back(cloud::secureApiBinding());
    out.push_back(cloud::secureTaskKeyBinding());
    out.push_back(cloud::usageCountsBinding());
    if (!m_apiBase.isEmpty()) out.push_back(cloud::apiBaseProvider.overrideWithValue(m_apiBase));
    out.push_back(
        run::ambientProvider.overrideWith([](platform::Ref& ref) -> std::shared_ptr<run::Ambient> {
            // A follow left running past the container plays nothing more.
            const platform::WeakContainer weak(ref.container());
            return run::deviceAmbient(
                ref.container(),
                [weak](state::Sound sound) {
                    platform::ProviderContainer* c = weak.get();
                    if (!c) return noFiles();
                    return c->read(run::soundLibraryProvider.notifier()).files(sound);
                },
                [weak]() -> std::optional<state::Sound> {
                    platform::ProviderContainer* c = weak.get();
                    if (!c) return std::nullopt;
                    return c->read(state::settingsProvider)->ambient;
                },
                [weak] {
                    platform::ProviderContainer* c = weak.get();
                    return c ? c->read(state::settingsProvider)->ambientVolume : 0.0;
                });
        }));
    if (m_host) {
        // A desktop host distinct from the preparation above, for the whole session.
        m_desktopHost = desktop::NativeDesktopHost::create(m_host.data());
        out.push_back(desktop::desktopHostProvider.overrideWithValue(m_desktopHost));
        out.push_back(run::desktopHostProvider.overrideWithValue(m_desktopHost));
    }
    if (m_scheme) out.push_back(theme::colorSchemeProvider.overrideWithValue(m_scheme));
    out.push_back(platform::appLinksProvider.overrideWithValue(m_links));
    return out;
}

void RealStartupPlatform::attachOnBlocked(std::function<void(const QString&)> onBlocked) {
    if (m_blocker) m_blocker->setOnBlocked(std::move(onBlocked));
}

void RealStartupPlatform::raiseWindow() {
    // Started, not waited for.
    if (m_desktopHost) m_desktopHost->show();
}

std::optional<run::AlarmTap> RealStartupPlatform::launchTap() {
    return m_alarms ? m_alarms->launchTap() : std::nullopt;
}

void RealStartupPlatform::showRoot(platform::ProviderContainer& container,
                                   std::function<void()> firstFrame) {
    if (!m_host) return;
    // The surfaces' shadows are kept from one start to the next: blurring them is
    // the costliest step of the first frame.
    ui::setShadowFolder(QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                            .filePath(QStringLiteral("shadows")));
    auto* root = new LarkspenApp(container, m_host);
    m_root = root;
    QLayout* layout = m_host->layout();
    if (layout == nullptr) layout = new QVBoxLayout(m_host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
    // What start-up and each screen change build and drop on the way goes back to the
    // system once the window is quiet again.
    m_heapTrim = std::make_unique<platform::HeapTrim>(*m_timers);
    afterFirstPaint(root, [this, firstFrame = std::move(firstFrame)] {
        m_drawn = true;
        m_heapTrim->settled();
        if (firstFrame) firstFrame();
    });
    if (const auto router = container.read(routerProvider))
        QObject::connect(router.get(), &platform::Router::changed, root,
                         [this] { m_heapTrim->settled(); });
    root->show();
    desktop::NativeDesktopHost::reveal(m_host.data(), m_atLogin);
}

void RealStartupPlatform::closeRoot() {
    delete m_root.data();
}

void RealStartupPlatform::fail(const QString& cause) {
    std::fprintf(stderr, "quillmere: %s\n", qUtf8Printable(cause));
    auto exit = m_exit;
    if (!m_host) {
        exit(1);
        return;
    }
    auto* box =
        new QMessageBox(QMessageBox::Critical, QStringLiteral("Quillmere"),
                        QStringLiteral("Quillmere could not start."), QMessageBox::Close, m_host);
    box->setObjectName(QStringLiteral("StartFailure"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(cause);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [exit] { exit(1); });
    if (!m_host->isVisible()) m_host->show();
    box->open();
}

void RealStartupPlatform::warn(const QString& message) {
    std::fprintf(stderr, "quillmere: %s\n", qUtf8Printable(message));
    if (!m_host) return;
    auto* box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Quillmere"),
                        QStringLiteral("Changes cannot be saved."), QMessageBox::Ok, m_host);
    box->setObjectName(QStringLiteral("StartWarning"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(message);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

double RealStartupPlatform::now() {
    return m_clock->nowSeconds();
}

}  // namespace quill::app
