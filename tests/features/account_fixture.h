#pragma once

#include "api_server/test_api_server.h"
#include "cloud/account_notifier.h"
#include "cloud/api.h"
#include "cloud/desktop_sign_in.h"
#include "features/common/screen_actions.h"
#include "features/features_support.h"
#include "l10n/l10n.h"
#include "platform/fake_clock.h"
#include "platform/fake_timers.h"
#include "platform/machine.h"
#include "platform/wait_task.h"
#include "state/store_fixture.h"
#include "ui/buttons.h"
#include "ui/label.h"
#include "ui/pressable.h"
#include "ui/sheet.h"
#include "ui/toast.h"

#include <QUrlQuery>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The account screens over a real store, the test server of the API and fake timers
// (the client's time-outs and the browser sign-in's limits). Navigation and opened
// links are recorded.
class AccountFixture : public StoreFixture {
protected:
    std::vector<quill::platform::Override> baseOverrides() override {
        using namespace quill;
        auto out = StoreFixture::baseOverrides();
        out.push_back(cloud::apiProvider.overrideWithValue(api));
        out.push_back(cloud::initialAccountProvider.overrideWithValue(initial));
        out.push_back(cloud::desktopSignInProvider.overrideWithValue(
            cloud::StartDesktopSignIn([this]() -> cloud::DesktopSignInPtr {
                if (!canListen) throw std::runtime_error("no listener");
                return cloud::DesktopSignIn::start(QStringLiteral("https://quillmere.example"),
                                                   timers);
            })));
        out.push_back(
            platform::openUrlProvider.overrideWithValue(platform::OpenUrl([this](const QUrl& url) {
                opened.push_back(url);
                return browserOpens;
            })));
        return out;
    }

    quill::features::common::Navigation navigation() {
        quill::features::common::Navigation nav;
        nav.push = [this](const QString& l) { pushed.push_back(l); };
        nav.replace = [this](const QString& l) { replaced.push_back(l); };
        nav.pop = [this] { ++pops; };
        return nav;
    }

    quill::cloud::AccountNotifier& accounts() {
        return container().read(quill::cloud::accountProvider.notifier());
    }
    std::optional<quill::cloud::Account> account() {
        return container().read(quill::cloud::accountProvider);
    }
    // Signs in through the server's e-mail link, as another screen would have.
    quill::cloud::Account signIn(const std::string& email = "ada@example.com") {
        const std::string token = server.model().issueEmailToken(email);
        return quill::platform::waitTask(accounts().verifyEmail(QString::fromStdString(token)));
    }

    // The message of the toast shown over `screen` now, or empty.
    static QString toastOver(QWidget* screen) {
        const auto hosts = screen->window()->findChildren<quill::ui::ToastHost*>();
        quill::ui::ToastHost* host =
            hosts.isEmpty() ? quill::ui::ToastHost::applicationHost() : hosts.back();
        return host && host->current() ? host->current()->message : QString();
    }
    // The visible button of that label in `screen`'s window (sheets included), or null.
    // The last one made wins, so a sheet's button comes before the screen's below it.
    static quill::ui::Pressable* button(QWidget* screen, const QString& label) {
        featuretest::settle();  // a rebuilt frame shows its widgets on the next turn
        quill::ui::Pressable* found = nullptr;
        for (auto* b : screen->window()->findChildren<quill::ui::Pressable*>()) {
            if (b->accessibleName() == label && b->isVisibleTo(screen->window())) found = b;
        }
        return found;
    }
    // Taps the visible button of that label; false when there is none.
    static bool tapButton(QWidget* screen, const QString& label) {
        quill::ui::Pressable* b = button(screen, label);
        if (!b || !b->isEnabled()) return false;
        b->activate();
        return true;
    }
    static bool hasText(QWidget* screen, const QString& text) {
        featuretest::settle();
        const auto labels = screen->window()->findChildren<quill::ui::KitLabel*>();
        return std::any_of(labels.begin(), labels.end(), [&](auto* l) {
            return l->isVisibleTo(screen->window()) && l->text() == text;
        });
    }
    static const quill::l10n::AppLocalizations& en() { return *quill::l10n::current(); }

    bool sent(const QByteArray& method, const QByteArray& path) const {
        return !server.requestsTo(method, path).empty();
    }

    featuretest::InstantKit instant;
    quill::platform::FakeClock clock{1000};
    quill::platform::FakeTimers timers{clock};
    quill::apitest::TestApiServer server;
    quill::cloud::ApiClientPtr api = std::make_shared<quill::cloud::ApiClient>(
        server.base(), std::make_shared<quill::cloud::MemoryTokenStore>(),
        std::make_shared<quill::cloud::NetworkTransport>(timers));
    std::optional<quill::cloud::Account> initial;
    bool canListen = true;
    bool browserOpens = true;
    std::vector<QUrl> opened;
    QStringList pushed;
    QStringList replaced;
    int pops = 0;
};
