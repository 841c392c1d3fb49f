#pragma once

#include "platform/consumer.h"
#include "platform/router_view.h"
#include "state/app_settings.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

namespace quill::ui {
class NavRow;
class SecondaryButton;
class ToggleRow;
}  // namespace quill::ui

// "/settings/sound": the switches that shape how a running session alerts, the
// vibration patterns where the alarm service has vibration, the way to program
// blocking where the blocker offers it, and a test alarm. UI thread only.
namespace quill::features::settings {

class SoundScreen : public QWidget {
    Q_OBJECT
public:
    SoundScreen(platform::ProviderContainer& container, std::function<void()> onBack,
                std::function<void(const QString&)> push, QWidget* parent = nullptr);
    ~SoundScreen() override;

    // The switches by settings key ("oneMinuteWarning", "keepAlerting", ...).
    const std::map<std::string, ui::ToggleRow*>& switches() const { return m_switches; }
    ui::NavRow* vibrationRow() const { return m_vibration; }
    ui::NavRow* blockAppsRow() const { return m_blockApps; }
    ui::SecondaryButton* testButton() const { return m_test; }

private:
    QCoro::Task<> testAlarm();

    platform::ProviderContainer& m_container;
    std::function<void(const QString&)> m_push;
    std::map<std::string, ui::ToggleRow*> m_switches;
    ui::NavRow* m_vibration = nullptr;
    ui::NavRow* m_blockApps = nullptr;
    ui::SecondaryButton* m_test = nullptr;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

// The vibration patterns: one row per alert channel; a tap lets the user feel it.
QWidget* vibrationPatternsSheet(platform::ProviderContainer& container);

QWidget* soundScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::settings
