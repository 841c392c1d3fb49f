#pragma once

#include "features/onboarding/first_run.h"
#include "platform/consumer.h"
#include "platform/router_view.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace quill::l10n {
class AppLocalizations;
}
namespace quill::ui {
class PrimaryButton;
class QuietButton;
}  // namespace quill::ui

// The phone set-up steps: keeping the battery saver from stopping alarms, and Do
// Not Disturb access. This computer has no battery saver settings, no phone maker
// settings and no Do Not Disturb access to grant: the services behind these screens
// do nothing, and the screens say what they would do. UI thread only.
namespace quill::features::onboarding {

// The phone maker's settings: opens the maker's auto-start page and answers whether
// it could. Nothing to open on this computer.
class PhoneMaker {
public:
    virtual ~PhoneMaker() = default;
    virtual QCoro::Task<bool> openAutoStart() = 0;
};
class NoPhoneMaker final : public PhoneMaker {
public:
    QCoro::Task<bool> openAutoStart() override { co_return false; }
};
extern const platform::Provider<std::shared_ptr<PhoneMaker>> phoneMakerProvider;

// One brand: its stored key and its two instructions (auto-start, battery).
struct BrandSteps {
    QString key;
    QString autoStart;
    QString battery;
};
// Infinix, Tecno, itel, Xiaomi or Redmi, Samsung, Something else, in this order.
std::vector<BrandSteps> brandSteps(const l10n::AppLocalizations& texts);
// The name a brand key is shown by.
QString brandName(const l10n::AppLocalizations& texts, const QString& key);

// "/setup/battery".
class BatteryScreen : public QWidget {
    Q_OBJECT
public:
    BatteryScreen(platform::ProviderContainer& container, SetupNavigation navigation,
                  std::optional<QString> start, std::optional<QString> next,
                  QWidget* parent = nullptr);
    ~BatteryScreen() override;

    // The brand tiles (no brand stored), by key.
    bool hasBackBar() const { return !m_start && !m_next; }

private:
    void rebuild();
    void readHealth();
    QCoro::Task<> setBrand(std::optional<QString> key);

    platform::ProviderContainer& m_container;
    SetupNavigation m_nav;
    std::optional<QString> m_start;
    std::optional<QString> m_next;
    bool m_healthKnown = false;
    bool m_testRunning = false;
    bool m_brandCleared = false;
    QWidget* m_host = nullptr;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

// Turns silencing during focus on (and re-plans the running session) unless it is
// on already.
QCoro::Task<> enableSilence(platform::ProviderContainer* container);

// "/setup/dnd".
class DndAccessScreen : public QWidget {
    Q_OBJECT
public:
    DndAccessScreen(platform::ProviderContainer& container, std::function<void()> close,
                    QWidget* parent = nullptr);
    ~DndAccessScreen() override;

    StepRow* step() const { return m_step; }
    QCoro::Task<> refresh();

private:
    void rebuild();

    platform::ProviderContainer& m_container;
    std::function<void()> m_close;
    bool m_granted = false;
    QWidget* m_host = nullptr;
    StepRow* m_step = nullptr;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

QWidget* batteryScreen(const platform::ScreenContext& ctx);
QWidget* dndAccessScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::onboarding
