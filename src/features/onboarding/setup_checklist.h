#pragma once

#include "features/common/screen_actions.h"
#include "features/onboarding/setup_progress.h"
#include "platform/consumer.h"
#include "platform/router_view.h"

#include <QWidget>

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quill::l10n {
class AppLocalizations;
}
namespace quill::ui {
class QuietButton;
class SecondaryButton;
}  // namespace quill::ui

// The set-up checklist: the card at the top of the presets tab and the screen at
// "/setup-checklist". UI thread only.
namespace quill::features::onboarding {

// The navigation of the checklist's steps: go, and push with an optional extra
// (the editor's Draft).
struct ChecklistNavigation {
    std::function<void(const QString&)> go;
    std::function<void(const QString&, std::any)> push;
};
ChecklistNavigation routerChecklistNavigation(platform::Router& router);

QString setupStepTitle(SetupStep step, const l10n::AppLocalizations& texts);
QString setupStepBody(SetupStep step, const l10n::AppLocalizations& texts);
// The steps as the checklist lists them: those not done, then the done ones, each
// group in the order of the steps.
std::vector<SetupStep> checklistOrder(const SetupProgress& progress);

// What "Do it" does for a step (needs the stored presets, most recent first).
void goToStep(platform::ProviderContainer& container, const ChecklistNavigation& nav,
              SetupStep step);

// The card: title with the percentage, the bar, the steps left, "See the steps" and
// "Hide". Nothing while hidden.
class SetupCard : public QWidget {
    Q_OBJECT
public:
    SetupCard(platform::ProviderContainer& container, std::function<void(const QString&)> push,
              QWidget* parent = nullptr);
    ~SetupCard() override;

    QString caption() const { return m_caption; }

private:
    platform::ProviderContainer& m_container;
    std::function<void(const QString&)> m_push;
    QString m_caption;
    ui::SecondaryButton* m_see = nullptr;
    ui::QuietButton* m_hide = nullptr;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

class SetupScreen : public QWidget {
    Q_OBJECT
public:
    SetupScreen(platform::ProviderContainer& container, ChecklistNavigation nav,
                std::function<void()> onBack, QWidget* parent = nullptr);
    ~SetupScreen() override;

    // The "Do it" button of each step not done.
    ui::QuietButton* goButton(SetupStep step) const;

private:
    platform::ProviderContainer& m_container;
    ChecklistNavigation m_nav;
    std::map<SetupStep, ui::QuietButton*> m_go;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

QWidget* setupScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::onboarding
