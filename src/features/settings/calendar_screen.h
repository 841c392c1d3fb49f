#pragma once

#include "cloud/calendar.h"
#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/router_view.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

// "/settings/calendar": the private calendar feed link (add to a web calendar,
// copy, make anew, turn off) and the two-way connections to a provider's calendar.
// A return from a provider's consent page arrives here with "code" and "state";
// it is finished only when this program started that connection (also before a
// restart, within an hour) and the state is the one it kept; any other return is
// answered with a toast that it is not connected. UI thread only.
namespace quill::features::settings {

// The status line of a connection in `texts`' words; `pending` is the provider
// whose consent page was opened from this screen.
QString connectionStatus(const l10n::AppLocalizations& texts,
                         const cloud::CalendarConnection& connection,
                         const std::optional<std::string>& pending);

class CalendarScreen : public QWidget {
    Q_OBJECT
public:
    CalendarScreen(platform::ProviderContainer& container, common::Navigation navigation,
                   std::optional<QString> code, std::optional<QString> state,
                   QWidget* parent = nullptr);
    ~CalendarScreen() override;

    bool busy() const { return m_busy; }

    QCoro::Task<> make(bool confirm);
    QCoro::Task<> turnOff();
    QCoro::Task<> connect(cloud::CalendarConnection connection);
    QCoro::Task<> disconnect(cloud::CalendarConnection connection);
    void copyLink(const QString& link);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Runs one server action with the busy flag; a failure shows one error toast.
    QCoro::Task<bool> act(std::function<QCoro::Task<>()> work);
    void rebuild();
    QCoro::Task<> finishReturn();

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    std::optional<QString> m_code;
    std::optional<QString> m_state;
    bool m_busy = false;
    bool m_signedIn = true;
    bool m_opened = false;
    std::optional<std::string> m_pending;
    QVBoxLayout* m_root = nullptr;
    QPointer<QWidget> m_frame;
    std::optional<platform::Consumer> m_watch;  // last: stops first
};

// The screen of "/settings/calendar".
QWidget* calendarScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::settings
