#pragma once

#include "cloud/account_devices.h"
#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/consumer.h"
#include "platform/router_view.h"
#include "platform/state.h"
#include "ui/focus_icons.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace quill::ui {
class FocusToggle;
class IconAction;
class Pressable;
}  // namespace quill::ui

// "/settings/account": whether the account backs up, a sync on request, the weekly
// e-mail, the devices on the account, signing out and deleting the account.
// Signed out it only invites the user to sign in. UI thread only.
namespace quill::features::account {

// The glyph of a device by its platform: phones, computers, the browser extension,
// and the web glyph for anything else.
ui::FocusIcons deviceIcon(const std::optional<std::string>& platform);

// One device of the list: its name, its system and when it was last seen (or that
// it is this device), and for every other device a sign-out action, in `texts`.
class DeviceRow : public QWidget {
    Q_OBJECT
public:
    DeviceRow(platform::ProviderContainer& container,
              std::shared_ptr<const l10n::AppLocalizations> texts,
              const cloud::AccountDevice& device, QWidget* parent = nullptr);

    // Asks, then signs the device out.
    void signOut();

private:
    QCoro::Task<> signOutTask();

    platform::ProviderContainer& m_container;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    std::string m_id;
    QString m_name;
};

// The weekly e-mail switch: shows the change being sent, else the server's value. A
// row: the screen puts it in a list group.
class WeeklyEmailRow : public QWidget {
    Q_OBJECT
public:
    WeeklyEmailRow(platform::ProviderContainer& container, QWidget* parent = nullptr);
    ~WeeklyEmailRow() override;

    bool value() const;
    bool pending() const { return m_pending.has_value(); }
    bool enabled() const;
    ui::Pressable* row() const;
    void set(bool value);

private:
    void show(const l10n::AppLocalizations& texts, platform::Ref& ref);
    QCoro::Task<> send(bool value);

    platform::ProviderContainer& m_container;
    std::optional<bool> m_pending;
    std::optional<bool> m_server;
    QWidget* m_host = nullptr;
    QWidget* m_toggleRow = nullptr;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

class AccountScreen : public QWidget {
    Q_OBJECT
public:
    AccountScreen(platform::ProviderContainer& container, common::Navigation navigation,
                  QWidget* parent = nullptr);
    ~AccountScreen() override;

    bool signedIn() const { return m_signedIn; }
    QList<DeviceRow*> deviceRows() const;

    void syncNow();
    void signOut();
    void deleteAccount();

private:
    void build(platform::Ref& ref);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    QWidget* m_host = nullptr;
    bool m_signedIn = false;
    bool m_devicesFailed = false;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    QWidget* m_devices = nullptr;
    std::optional<platform::Consumer> m_statusConsumer;
    std::optional<platform::Consumer> m_devicesConsumer;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

QWidget* accountScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::account
