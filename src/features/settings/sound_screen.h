#pragma once

#include "platform/consumer.h"
#include "platform/router_view.h"
#include "state/app_settings.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

namespace quill::ui {
class NavRow;
class SecondaryButton;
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

    ui::NavRow* vibrationRow() const { return m_vibration; }
    ui::SecondaryButton* testButton() const { return m_test; }

private:
    QCoro::Task<> testAlarm();

    platform::ProviderContainer& m_container;
    std::function<void(const QString&)> m_push;
    ui::NavRow* m_vibration = nullptr;
    ui::SecondaryButton* m_test = nullptr;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

// The vibration patterns: one row per alert channel; a tap lets the user feel it.
QWidget* vibrationPatternsSheet(platform::ProviderContainer& container);

QWidget* soundScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::settings
