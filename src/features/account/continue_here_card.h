#pragma once

#include "cloud/sync_notifier.h"
#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/consumer.h"
#include "platform/state.h"
#include "state/session_record.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

namespace quill::ui {
class KitLabel;
}

// The card of the presets tab that offers to continue here a session another
// device of the account is running. UI thread only.
namespace quill::features::account {

// The running record of a live session another device reported: its id, preset id,
// preset document and name (else `fallbackName`) and its session log, status
// "running". None when its log does not read. Pure.
std::optional<state::SessionRecord> remoteRecord(const cloud::RemoteLive& live,
                                                 const std::string& fallbackName);

// What the card shows of a record at `now`: nothing unless its document expands and
// a period is current then; otherwise the period's name and the seconds left in it.
struct RemoteNow {
    QString period;
    double left = 0;
};
// Period names come from `texts`.
std::optional<RemoteNow> remoteNow(const l10n::AppLocalizations& texts,
                                   const state::SessionRecord& record, double now);

// Shows nothing while no other device runs a session or this device runs one;
// otherwise "Running on another device", the session's name, the current period
// with the time left in it (once a second), and "Continue on this device", which
// takes the session over here and opens the run screen.
class ContinueHereCard : public QWidget {
    Q_OBJECT
public:
    ContinueHereCard(platform::ProviderContainer& container, common::Navigation navigation,
                     QWidget* parent = nullptr);
    ~ContinueHereCard() override;

    // Whether the card offers a session now.
    bool shown() const { return m_showing; }
    QString title() const;
    QString caption() const;
    // The button's action.
    void continueHere();

private:
    void present(const std::optional<cloud::RemoteLive>& live, bool runsHere);
    void refresh();
    void dropCard();
    QCoro::Task<> adopt(state::SessionRecord record);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    QPointer<QWidget> m_card;
    ui::KitLabel* m_title = nullptr;
    ui::KitLabel* m_caption = nullptr;
    std::optional<state::SessionRecord> m_record;
    bool m_showing = false;
    QTimer m_tick;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    std::optional<platform::Consumer> m_watch;
};

}  // namespace quill::features::account
