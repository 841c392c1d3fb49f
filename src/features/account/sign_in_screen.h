#pragma once

#include "cloud/account.h"
#include "cloud/desktop_sign_in.h"
#include "features/common/screen_actions.h"
#include "platform/consumer.h"
#include "platform/router_view.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace quill::l10n {
class AppLocalizations;
}
namespace quill::ui {
class FocusInput;
class KitLabel;
class Pressable;
}  // namespace quill::ui

// "/signin": the one screen through which a user signs in to the optional account,
// in the system browser (the default here) or with an e-mail link. After a sign-in
// it asks the age band once and replaces itself with "/settings/account".
// UI thread only.
namespace quill::features::account {

class SignInScreen : public QWidget {
    Q_OBJECT
public:
    // `token` is the route's "token": it came in a link, so it is redeemed only after
    // the user confirms which account it signs into.
    SignInScreen(platform::ProviderContainer& container, common::Navigation navigation,
                 std::optional<QString> token, QWidget* parent = nullptr);
    ~SignInScreen() override;

    // What shows now, for tests and the gallery.
    bool sent() const { return m_sent; }
    bool busy() const { return m_busy; }
    const cloud::DesktopSignInPtr& handoff() const { return m_handoff; }
    QString titleText() const;
    QString bodyText() const;
    ui::Pressable* mainButton() const { return m_main; }
    ui::Pressable* quietButton() const { return m_quiet; }

    // Shows the check-your-email step, as after a link was sent to the typed address.
    void setSent(bool sent);

    // The actions of the buttons.
    void send();
    void verifyPasted();
    void continueInBrowser();
    void openBrowserAgain();
    void cancelBrowser();
    void differentEmail();
    void google();

private:
    void rebuild();
    void setBusy(bool busy);
    QCoro::Task<> run(std::function<QCoro::Task<>()> action);
    QCoro::Task<> signIn(std::function<QCoro::Task<cloud::Account>()> obtain);
    QCoro::Task<> browser();
    QCoro::Task<> fromLink(QString token);
    void verify(QString token);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    std::optional<QString> m_token;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    bool m_browserLayout = true;
    // Whether this build has an account server; without one the screen only says so.
    bool m_server = true;
    bool m_sent = false;
    bool m_busy = false;
    cloud::DesktopSignInPtr m_handoff;
    // Made once: typed text survives every rebuild.
    ui::FocusInput* m_email = nullptr;
    ui::FocusInput* m_link = nullptr;
    QWidget* m_host = nullptr;
    ui::KitLabel* m_title = nullptr;
    ui::KitLabel* m_body = nullptr;
    ui::Pressable* m_main = nullptr;
    ui::Pressable* m_quiet = nullptr;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

QWidget* signInScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::account
