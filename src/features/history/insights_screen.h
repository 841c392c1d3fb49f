#pragma once

#include "features/common/screen_actions.h"
#include "features/history/insights_model.h"
#include "platform/consumer.h"
#include "platform/router_view.h"
#include "state/app_settings.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

// "/insights": the insights tab. How much focus there was over the last 7 or 30
// days, the week against the streak and the sessions as a list (the newest 100)
// or a calendar. The body is one column under 760 px; from there the sessions sit
// in a 360 px side column, and from 1080 px the cards split into two columns.
// UI thread.
namespace quill::features::history {

// The bars of focus per day of the range, bottom-aligned, with the short weekday
// names under them for 7 days.
class DayChart : public QWidget {
    Q_OBJECT
public:
    DayChart(std::vector<double> perDay, QDateTime rangeStart, QWidget* parent = nullptr);
    const std::vector<double>& heights() const { return m_heights; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> m_perDay;
    std::vector<double> m_heights;
    QDateTime m_start;
};

class HistoryScreen : public QWidget {
    Q_OBJECT
public:
    HistoryScreen(platform::ProviderContainer& container, Navigation navigation,
                  QWidget* parent = nullptr);

    InsightsRange range() const { return m_range; }
    void setRange(InsightsRange range);
    // Stores the list (false) or calendar (true) choice.
    void chooseCalendar(bool calendar);
    const InsightsFigures& figures() const { return m_figures; }
    InsightsLayout layoutMode() const { return m_layout; }
    bool isEmptyState() const { return m_history.empty(); }
    // The rows of the session list (0 while the calendar shows).
    int sessionRowCount() const { return m_rowCount; }
    void openSession(const std::string& id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QWidget* focusCard();
    QWidget* weekCard();
    QWidget* sessionsSection();

    platform::ProviderContainer& m_container;
    Navigation m_navigation;
    InsightsRange m_range = InsightsRange::week;
    InsightsLayout m_layout = InsightsLayout::column;
    std::vector<state::SessionRecord> m_history;
    std::vector<data::ScheduleRow> m_schedules;
    std::vector<state::StoredPreset> m_presets;
    state::AppSettingsPtr m_settings;
    InsightsFigures m_figures;
    double m_now = 0;
    int m_rowCount = 0;
    QVBoxLayout* m_root = nullptr;
    QPointer<QWidget> m_body;
    std::optional<platform::Consumer> m_consumer;
};

QWidget* historyScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::history
