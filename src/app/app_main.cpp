#include "app/app_main.h"

#include "app/app_providers.h"
#include "app/larkspen_app.h"
#include "data/db.h"
#include "desktop/native_host.h"
#include "l10n/l10n.h"
#include "platform/color_scheme.h"
#include "state/core_providers.h"
#include "state/settings_notifier.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace quill::app {

namespace {

// What start-up made, kept until the window goes: the container and the root.
class StartupHold : public QObject {
public:
    using QObject::QObject;
    ~StartupHold() override {
        // Screens watch the container, so they go first.
        delete root.data();
        container.reset();
    }
    std::unique_ptr<platform::ProviderContainer> container;
    QPointer<LarkspenApp> root;
};

void showStartFailure(QWidget* host, const QString& cause) {
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Quillmere"),
                                QStringLiteral("Quillmere could not start."), QMessageBox::Close,
                                host);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(cause);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, qApp, [] { QCoreApplication::exit(1); });
    box->open();
}

QCoro::Task<> start(QPointer<QWidget> host, std::vector<std::string> args) {
    const bool atLogin = std::find(args.begin(), args.end(), "--at-login") != args.end();
    desktop::NativeDesktopHost::prepare(host.data(), atLogin);
    auto desktopHost = desktop::NativeDesktopHost::create(host.data());

    auto database = std::make_shared<data::AppDatabase>();
    data::SettingsMap stored;
    try {
        stored = co_await database->readSettings();
    } catch (const std::exception& error) {
        if (host) showStartFailure(host, QString::fromUtf8(error.what()));
        co_return;
    }
    if (!host) co_return;
    auto settings = std::make_shared<const state::AppSettings>(state::AppSettings::fromMap(stored));
    l10n::applyLanguageSetting(
        settings->language ? std::optional(QString::fromStdString(*settings->language))
                           : std::nullopt,
        l10n::deviceLocales());

    auto scheme = std::make_shared<platform::PortalColorScheme>();
    scheme->ask();

    auto* hold = new StartupHold(host);
    hold->container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        state::databaseProvider.overrideWithValue(database),
        state::initialSettingsProvider.overrideWithValue(settings),
        colorSchemeProvider.overrideWithValue(scheme),
        desktop::desktopHostProvider.overrideWithValue(desktopHost),
        run::desktopHostProvider.overrideWithValue(desktopHost),
    });
    auto* root = new LarkspenApp(*hold->container, host);
    hold->root = root;
    auto* layout = host->layout() ? host->layout() : new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
    root->show();
}

}  // namespace

int appMain(QWidget* host, const std::vector<std::string>& args) {
    if (host == nullptr) return 1;
    start(QPointer<QWidget>(host), args);
    return 0;
}

}  // namespace quill::app
