#pragma once

#include "data/db_g.h"
#include "history/week_streak.h"
#include "l10n/app_localizations.h"
#include "platform/consumer.h"
#include "state/app_state.h"
#include "state/session_summary.h"
#include "state/stored_preset.h"
#include "ui/pressable.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QGridLayout;

namespace quill::ui {
class KitLabel;
}

// The sessions calendar of the insights tab: a month grid (weeks from Monday)
// tinted by each day's focus against the other days on view, with today and the
// selected day marked and up to three dots for the sessions schedules planned on
// a day. Tapping a day opens a sheet of its sessions and of its plans nobody
// kept; two arrows move between months. UI thread.
namespace quill::features::history {

// The weeks on view for a month.
struct CalendarMonth {
    QDate first;      // the 1st of the month
    QDate gridStart;  // the Monday on or before the 1st
    int rows = 0;     // 4, 5 or 6 weeks
    QDate gridEnd;    // the day after the last day of the grid

    bool operator==(const CalendarMonth&) const = default;
};
CalendarMonth calendarMonth(const QDate& anyDayOfMonth);

// The first of the month `delta` months away from the month of `day`.
QDate monthMoved(const QDate& day, int delta);

// The tint of a day: 0.6 × focus / max + 0.2 for a day with focus (so between 0.2
// and 0.8), 0 otherwise.
double dayIntensity(double focus, double max);

// Whether a day's number is drawn in the on-focus colour: on a tint over one half.
bool numberOnFocusInk(double intensity);

// A day of the grid: its number, tint, today and selected marks and plan dots.
class CalendarDay : public ui::Pressable {
    Q_OBJECT
public:
    struct Look {
        QDate date;
        bool inMonth = true;
        bool today = false;
        bool selected = false;
        double focus = 0;
        double max = 0;
        std::vector<bool> plans;  // kept or not, of every plan of the day
        bool operator==(const Look&) const = default;
    };
    // Named in `texts`.
    explicit CalendarDay(std::shared_ptr<const l10n::AppLocalizations> texts,
                         QWidget* parent = nullptr);
    void setLook(Look look);
    const Look& look() const { return m_look; }
    double intensity() const { return dayIntensity(m_look.focus, m_look.max); }
    int dotCount() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    Look m_look;
};

class SessionCalendar : public QWidget {
    Q_OBJECT
public:
    using RowBuilder =
        std::function<QWidget*(const state::SessionSummary&, std::function<void()> onTap)>;
    using OpenHandler = std::function<void(const state::SessionSummary&)>;

    // Its texts come from `texts`.
    SessionCalendar(platform::ProviderContainer& container,
                    std::shared_ptr<const l10n::AppLocalizations> texts, RowBuilder rowBuilder,
                    OpenHandler open, QWidget* parent = nullptr);

    // New inputs from the owner: the finished sessions (newest first), focus
    // seconds per local date and the current time. The month on view, today and
    // the selected day are fixed by the first call.
    void setInputs(state::SessionSummaries sessions, std::map<QDate, double> byDay, double now);

    // Moves the view by `delta` months; the 1st is selected, or today in today's month.
    void go(int delta);
    // Selects `day` (switching to its month) and opens its sheet.
    void open(const QDate& day);

    const CalendarMonth& month() const { return m_view; }
    const QDate& selected() const { return m_selected; }
    const QDate& today() const { return m_today; }
    QString title() const;
    // The cells of the grid, row by row.
    QList<CalendarDay*> cells() const { return m_cells; }
    CalendarDay* cellOf(const QDate& date) const;
    // The plans of the grid by local date, in time order.
    const std::map<QDate, std::vector<quill::history::PlannedSession>>& plans() const {
        return m_plans;
    }
    // The sessions that started on `day`, earliest first.
    std::vector<state::SessionSummary> sessionsOn(const QDate& day) const;

private:
    void refresh();
    void replan();
    QWidget* daySheetFor(const QDate& day, const std::function<void()>& close);

    platform::ProviderContainer& m_container;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    RowBuilder m_rowBuilder;
    OpenHandler m_open;
    std::unique_ptr<platform::Consumer> m_consumer;

    state::SessionSummaries m_sessions;
    std::map<QDate, double> m_byDay;
    double m_now = 0;
    bool m_started = false;
    QDate m_today;
    QDate m_month;
    QDate m_selected;
    CalendarMonth m_view;

    std::vector<data::ScheduleRow> m_schedules;
    std::vector<state::StoredPreset> m_presets;
    std::map<QDate, std::vector<quill::history::PlannedSession>> m_plans;
    struct PlanKey {
        const void* sessions = nullptr;
        std::vector<data::ScheduleRow> schedules;
        std::vector<std::string> presetIds;
        QDate month;
        bool operator==(const PlanKey&) const = default;
    };
    std::optional<PlanKey> m_planKey;

    ui::KitLabel* m_title = nullptr;
    QGridLayout* m_grid = nullptr;
    QList<CalendarDay*> m_cells;
};

}  // namespace quill::features::history
