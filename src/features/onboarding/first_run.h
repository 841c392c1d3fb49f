#pragma once

#include "features/common/screen_actions.h"
#include "platform/consumer.h"
#include "platform/router_view.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QVariantAnimation;

namespace quill::l10n {
class AppLocalizations;
}
namespace quill::ui {
class PrimaryButton;
class QuietButton;
class SecondaryButton;
class ListRow;
}  // namespace quill::ui

// The first run: the intro pages, the welcome screen with its starter rhythms, the
// permissions step and the hand-over to the main screens. While the profile is not
// onboarded the router keeps every location on "/intro", "/welcome" or "/setup".
// UI thread only.
namespace quill::features::onboarding {

// The navigation of the set-up screens: the shared verbs plus "close the current
// page when there is one below it" (false when nothing could be closed).
struct SetupNavigation {
    common::Navigation nav;
    std::function<bool()> pop;
};
// The router's verbs for a set-up screen (`screen` answers whether it is on top).
SetupNavigation routerSetupNavigation(platform::Router& router, QWidget* screen);

// One starter rhythm of the welcome screen: a built-in template and its caption.
struct StarterTemplate {
    std::string id;
    QString caption;
};
// Pomodoro, Ultradian, 20-20-20, Animedoro, in this order.
std::vector<StarterTemplate> firstTemplates(const l10n::AppLocalizations& texts);

// The common last step of the set-up screens. With `start` naming a stored preset
// (not deleted) it starts that preset and shows "/run" over the presets tab;
// otherwise, with no `next`, it closes the current page when it can, else goes to
// "/focus"; with a `next`, it goes to "/focus" and pushes `next` over it unless it
// is "/focus" itself. A `next` that is not an in-program location ("/..." that
// parses) counts as none. Navigation is skipped once `screen` is gone.
QCoro::Task<> finishSetup(QPointer<QWidget> screen, platform::ProviderContainer* container,
                          SetupNavigation navigation, std::optional<QString> next,
                          std::optional<QString> start);

// Launches finishSetup over `screen` (a failure shows as the error toast): what the
// last button of a set-up screen does.
void launchFinishSetup(QWidget* screen, platform::ProviderContainer& container,
                       SetupNavigation navigation, std::optional<QString> next,
                       std::optional<QString> start);

// "/intro": three pages about the program, then on to "/welcome".
class IntroScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPages = 3;
    IntroScreen(platform::ProviderContainer& container, common::Navigation navigation,
                QWidget* parent = nullptr);
    ~IntroScreen() override;

    // Shows page `index` (0 to 2), as a swipe does.
    void setPage(int index);
    // Where each page sits now, in the page view's coordinates (for tests).
    QList<QRect> pageGeometries() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void build(const l10n::AppLocalizations& texts);
    void refresh();

    common::Navigation m_nav;
    int m_page = 0;
    std::optional<int> m_pressX;
    QWidget* m_host = nullptr;
    class PageStrip* m_pages = nullptr;
    QWidget* m_dots = nullptr;
    ui::QuietButton* m_skip = nullptr;
    ui::PrimaryButton* m_main = nullptr;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

// "/welcome": pick a starter rhythm and start it, or build one's own.
class WelcomeScreen : public QWidget {
    Q_OBJECT
public:
    WelcomeScreen(platform::ProviderContainer& container, common::Navigation navigation,
                  QWidget* parent = nullptr);
    ~WelcomeScreen() override;

private:
    void build(const l10n::AppLocalizations& texts);
    void choose(const std::string& id);
    QCoro::Task<> start();
    QCoro::Task<> buildOwn();

    platform::ProviderContainer& m_container;
    common::Navigation m_nav;
    std::string m_chosen = "pomodoro";
    bool m_busy = false;
    QWidget* m_host = nullptr;
    ui::PrimaryButton* m_start = nullptr;
    ui::QuietButton* m_buildOwn = nullptr;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

// A numbered step of the set-up screens: the number in a ring, title and caption,
// then a done mark or a button that runs the step's action.
class StepRow : public QWidget {
    Q_OBJECT
public:
    StepRow(int number, const QString& title, const QString& caption, bool done,
            std::function<void()> action, std::optional<QString> actionLabel,
            const l10n::AppLocalizations& texts, QWidget* parent = nullptr);
};

// "/setup/permissions": the notifications step, then Continue or Not now.
class PermissionsScreen : public QWidget {
    Q_OBJECT
public:
    PermissionsScreen(platform::ProviderContainer& container, SetupNavigation navigation,
                      std::optional<QString> start, std::optional<QString> next,
                      QWidget* parent = nullptr);
    ~PermissionsScreen() override;

    // Reads the alarm service's health report again (also on every return to the
    // foreground).
    void readHealth();

private:
    void build(const l10n::AppLocalizations& texts);
    QCoro::Task<> continueSetup();

    platform::ProviderContainer& m_container;
    SetupNavigation m_nav;
    std::optional<QString> m_start;
    std::optional<QString> m_next;
    bool m_healthKnown = false;
    bool m_busy = false;
    QWidget* m_host = nullptr;
    StepRow* m_step = nullptr;
    ui::PrimaryButton* m_continue = nullptr;
    ui::QuietButton* m_notNow = nullptr;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

// The routes' screen factories.
QWidget* introScreen(const platform::ScreenContext& ctx);
QWidget* welcomeScreen(const platform::ScreenContext& ctx);
QWidget* permissionsScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::onboarding
