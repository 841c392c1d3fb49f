#pragma once

#include "platform/consumer.h"
#include "platform/router_view.h"

#include <QWidget>

#include <optional>

namespace quill::ui {
class ToggleRow;
class KitLabel;
}  // namespace quill::ui

// "/settings/reach": who can still reach the user while Do Not Disturb is on during
// focus. The two switches are settings; this platform cannot switch Do Not Disturb,
// so the values are only kept. UI thread only.
namespace quill::features::settings {

class ReachScreen : public QWidget {
    Q_OBJECT
public:
    // `onBack` closes the screen (the top bar's back control).
    ReachScreen(platform::ProviderContainer& container, std::function<void()> onBack,
                QWidget* parent = nullptr);
    ~ReachScreen() override;

private:
    // Stores the switch's new value, then re-plans the running session's followers.
    void setReach(bool starred, bool value);

    platform::ProviderContainer& m_container;
    ui::ToggleRow* m_starred = nullptr;
    ui::ToggleRow* m_repeat = nullptr;
    ui::KitLabel* m_intro = nullptr;
    ui::KitLabel* m_footer = nullptr;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

// The route's screen factory.
QWidget* reachScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::settings
