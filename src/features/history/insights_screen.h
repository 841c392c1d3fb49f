#pragma once

#include "features/common/screen_actions.h"
#include "features/history/insight_cards.h"
#include "features/history/insights_model.h"
#include "features/history/session_calendar.h"
#include "history/focus_week.h"
#include "history/suggestions.h"
#include "l10n/app_localizations.h"
#include "platform/consumer.h"
#include "platform/router_view.h"
#include "state/app_settings.h"
#include "state/app_state.h"
#include "ui/rows.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace quill::ui {
class KitLabel;
class Segmented;
}  // namespace quill::ui

// "/insights": the insights tab. How much focus there was over the last 7 or 30
// days, the week against the streak, when focus comes easiest and how it felt, a
// proposed change to a preset, and the sessions as a list (the newest 100) or a
// calendar. The body is one column under 760 px; from there the sessions sit in a
// 360 px side column, and from 1080 px the cards split into two columns.
//
// The tab follows a history of years: its figures come from the review cache,
// and a change (a new session, a setting) re-texts the cards and inserts or drops
// session rows in place; the widgets are built once. UI thread.
namespace quill::features::history {

// The bars of focus per day of the range, bottom-aligned, with the short weekday
// names under them for 7 days.
class DayChart : public QWidget {
    Q_OBJECT
public:
    DayChart(std::shared_ptr<const l10n::AppLocalizations> texts, std::vector<double> perDay,
             QDateTime rangeStart, QWidget* parent = nullptr);
    void setData(std::vector<double> perDay, QDateTime rangeStart);
    const std::vector<double>& heights() const { return m_heights; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    std::vector<double> m_perDay;
    std::vector<double> m_heights;
    QDateTime m_start;
};

// One row of the session list: the preset name, when it ran, the length and a
// chevron; tapping it runs `onTap`.
QWidget* sessionRow(const l10n::AppLocalizations& texts, const state::SessionSummary& record,
                    double now, std::function<void()> onTap);

// The session list: a row for each of the newest sessions, at most
// kSessionListCap. Rows of records that did not change are kept when the list is
// given again; the first rows are built at once and the rest on the next turns
// of the event loop, so a long history never holds up a frame.
class SessionList : public ui::ListGroup {
    Q_OBJECT
public:
    using RowBuilder = std::function<QWidget*(const state::SessionSummary&)>;
    static constexpr int kFirstRows = 12;
    static constexpr int kRowsPerTurn = 22;

    explicit SessionList(RowBuilder build, QWidget* parent = nullptr);
    // Shows the first kSessionListCap of `records`; `today` is the local date of
    // the rows' day labels (rows are made again when it moves on).
    void setSessions(const state::SessionSummaries& records, const QDate& today);
    // Rows built so far.
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    // Rows it will show once every row is built.
    int targetCount() const { return static_cast<int>(m_target.size()); }
    QWidget* rowAt(int index) const;

private:
    void buildUpTo(size_t count);

    struct Row {
        state::SessionSummary record;
        QWidget* widget;
    };
    RowBuilder m_build;
    std::vector<state::SessionSummary> m_target;
    std::vector<Row> m_rows;
    QDate m_today;
    QTimer m_more;
};

class HistoryScreen : public QWidget {
    Q_OBJECT
public:
    HistoryScreen(platform::ProviderContainer& container, common::Navigation navigation,
                  QWidget* parent = nullptr);
    ~HistoryScreen() override;

    InsightsRange range() const { return m_range; }
    void setRange(InsightsRange range);
    // Stores the list (false) or calendar (true) choice.
    void chooseCalendar(bool calendar);
    const InsightsFigures& figures() const { return m_figures; }
    bool isEmptyState() const { return !m_records || m_records->empty(); }
    // The rows of the session list built so far (0 while the calendar shows).
    int sessionRowCount() const;
    void openSession(const std::string& id);

    const std::optional<quill::history::FocusSuggestion>& suggestion() const {
        return m_suggestion;
    }
    // Puts the suggestion aside: stores its key with the current time.
    void dismissSuggestion(const quill::history::FocusSuggestion& suggestion);

    SessionList* sessionList() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class FigureView;
    class FocusSummary;
    class WeekCard;

    void refresh();
    void dropBody();
    void buildEmpty();
    void buildParts();
    void arrange();
    void updateParts();
    void updateSessions();

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    InsightsRange m_range = InsightsRange::week;
    InsightsLayout m_layout = InsightsLayout::column;
    state::SessionSummaries m_records;
    std::shared_ptr<const std::vector<data::ScheduleRow>> m_schedules;
    state::StoredPresets m_presets;
    state::AppSettingsPtr m_settings;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;  // from the texts entry
    bool m_aiOn = false;
    InsightsFigures m_figures;
    std::optional<quill::history::FocusSuggestion> m_suggestion;
    struct SuggestionKey;
    std::unique_ptr<SuggestionKey> m_suggestionKey;
    std::optional<quill::history::FocusWeek> m_week;
    double m_now = 0;

    QVBoxLayout* m_root = nullptr;
    QPointer<QWidget> m_body;        // what fills the screen now
    QPointer<QWidget> m_partsOwner;  // keeps the parts between arrangements
    bool m_emptyShown = false;
    bool m_arranged = false;

    QPointer<ui::Segmented> m_rangeControl;
    QPointer<FocusSummary> m_focusCard;
    QPointer<WeekCard> m_weekCard;
    QPointer<BestTimeCard> m_bestTime;
    QPointer<RatingsCard> m_ratings;
    QPointer<QWidget> m_whereRow;
    QPointer<SuggestionCard> m_suggestionCard;
    QPointer<QWidget> m_coach;
    QPointer<QWidget> m_sessions;
    QPointer<ui::Segmented> m_viewControl;
    QPointer<SessionList> m_list;
    QPointer<SessionCalendar> m_calendar;

    std::optional<platform::Consumer> m_consumer;
};

QWidget* historyScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::history
