#pragma once

#include "platform/consumer.h"
#include "platform/router_view.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

namespace quill::ui {
class ListRow;
class SecondaryButton;
}  // namespace quill::ui

// "/settings/privacy" and "/settings/about". UI thread only.
namespace quill::features::settings {

class ToggleRowPlain;

// The addresses this build was made with (empty when the build has none): the
// maker's site, which publishes the privacy policy ("/privacy") and the terms
// ("/terms"), and the maker's home page.
QString siteAddress();
QString makerHomeAddress();

// Stores the usage-counts switch; turning it off also forgets the counts that wait
// to be sent.
QCoro::Task<> setUsageCounts(platform::ProviderContainer* container, bool on);

// Deletes everything, strictly in this order: ends the running session (when
// there is one), wipes the database, writes the default settings back. The first
// run starts again afterwards (the profile is no longer onboarded).
QCoro::Task<> deleteEverything(platform::ProviderContainer* container);

// THE UPDATE ROW OF THE ABOUT SCREEN: start-up binds the desktop shell's update
// row (app/screen_hooks.cpp); unbound, the screen shows none.
using AboutUpdateRow = std::function<QWidget*(platform::ProviderContainer& container)>;
inline const platform::Provider<AboutUpdateRow> aboutUpdateRowProvider{
    [](platform::Ref&) { return AboutUpdateRow{}; }, {.name = "aboutUpdateRowProvider"}};

class PrivacyScreen : public QWidget {
    Q_OBJECT
public:
    // `goWelcome` is the replacing navigation to "/welcome" after deleting.
    PrivacyScreen(platform::ProviderContainer& container, std::function<void()> onBack,
                  std::function<void()> goWelcome, QWidget* parent = nullptr);
    ~PrivacyScreen() override;

    ui::SecondaryButton* deleteButton() const { return m_delete; }

private:
    QCoro::Task<> confirmAndDelete();

    platform::ProviderContainer& m_container;
    std::function<void()> m_goWelcome;
    bool m_busy = false;
    ui::SecondaryButton* m_delete = nullptr;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

class AboutScreen : public QWidget {
    Q_OBJECT
public:
    AboutScreen(platform::ProviderContainer& container, std::function<void()> onBack,
                QWidget* parent = nullptr);
    ~AboutScreen() override;

    // The maker's row (none when the build has no home address).
    ui::ListRow* makerRow() const { return m_maker; }

private:
    platform::ProviderContainer& m_container;
    ui::ListRow* m_maker = nullptr;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

QWidget* privacyScreen(const platform::ScreenContext& ctx);
QWidget* aboutScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::settings
