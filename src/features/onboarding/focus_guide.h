#pragma once

#include "features/onboarding/first_run.h"
#include "platform/consumer.h"
#include "platform/router_view.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace quill::ui {
class PrimaryButton;
class QuietButton;
class SecondaryButton;
}  // namespace quill::ui

// "/setup/focus": the guide to a Shortcuts automation that turns a phone's Focus on
// when the program opens. The phone's Shortcuts app cannot be opened from this
// computer, so its button only shows where to find it. UI thread only.
namespace quill::features::onboarding {

// Asks the phone to open its Shortcuts app; false when it could not. There is no
// phone side on this computer: always false.
QCoro::Task<bool> openShortcuts();

class FocusGuideScreen : public QWidget {
    Q_OBJECT
public:
    FocusGuideScreen(platform::ProviderContainer& container, SetupNavigation navigation,
                     std::optional<QString> start, std::optional<QString> next,
                     QWidget* parent = nullptr);
    ~FocusGuideScreen() override;

    bool inSetupFlow() const { return m_start || m_next; }

private:
    QCoro::Task<> open();

    platform::ProviderContainer& m_container;
    SetupNavigation m_nav;
    std::optional<QString> m_start;
    std::optional<QString> m_next;
    ui::SecondaryButton* m_open = nullptr;
    ui::PrimaryButton* m_done = nullptr;
    ui::QuietButton* m_later = nullptr;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

QWidget* focusGuideScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::onboarding
