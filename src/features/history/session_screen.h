#pragma once

#include "features/common/screen_actions.h"
#include "features/run/session_summary.h"
#include "l10n/app_localizations.h"
#include "platform/consumer.h"
#include "platform/router_view.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

// "/session/:id": one finished session of the history. The same review as the done
// screen with the rating of each rated period, a recap to share, "Run it again" and
// deleting it from the history. UI thread.
namespace quill::features::history {

// Five 12 px circles, the first `count` filled; "{count} of 5".
class RatingDots : public QWidget {
    Q_OBJECT
public:
    RatingDots(const l10n::AppLocalizations& texts, int count, QWidget* parent = nullptr);
    int count() const { return m_count; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count;
};

// The name of a period in the ratings list: "{period} · Round {round} of {count}"
// inside a repeat of two or more rounds, else the period's name.
QString roundName(const l10n::AppLocalizations& texts, const engine::Period& period);

struct SessionScreenHooks {
    // Opens the recap sheet of the summary.
    std::function<void(QWidget* context, const run::SessionSummary& summary)> recapSheet;
    // The session's tasks section, for sessions of a stored preset.
    std::function<QWidget*(const std::string& sessionId, const std::string& presetId)> tasks;
    // Asks whether to delete (the confirmation sheet unless replaced).
    std::function<QCoro::Task<bool>(QWidget* context)> confirmDelete;
};

class SessionScreen : public QWidget {
    Q_OBJECT
public:
    SessionScreen(platform::ProviderContainer& container, common::Navigation navigation,
                  std::string id, std::function<void()> pop, SessionScreenHooks hooks = {},
                  QWidget* parent = nullptr);
    ~SessionScreen() override;

    // The summary shown, or null while the bare bar shows.
    const run::SessionSummary* summary() const { return m_summary.get(); }
    // The delete flow: asks, then marks the row deleted and closes the screen.
    void deleteSession();
    void shareRecap();
    void runAgain();

private:
    // `keepPlace`: the page is built again for a new language, where the person was.
    void rebuild(std::optional<state::SessionRecord> record, bool keepPlace);
    QWidget* page(const run::SessionSummary& summary);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    std::string m_id;
    std::function<void()> m_pop;
    SessionScreenHooks m_hooks;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;  // from the texts entry
    std::unique_ptr<run::SessionSummary> m_summary;
    QWidget* m_content = nullptr;
    std::unique_ptr<platform::Consumer> m_consumer;
};

// The route table's factory for "/session/:id" (without the other areas' parts).
QWidget* sessionScreen(const platform::ScreenContext& ctx, SessionScreenHooks hooks = {});

}  // namespace quill::features::history
