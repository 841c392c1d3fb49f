#pragma once

#include "features/common/screen_actions.h"
#include "history/focus_week.h"
#include "l10n/app_localizations.h"
#include "platform/consumer.h"
#include "platform/router_view.h"
#include "state/session_summary.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// "/history/focus": what interrupted focus this week or last week (pauses by
// reason and weekday, skipped periods, early ends, a day-by-day list), and the row
// of the insights tab that leads there. Read only. UI thread.
namespace quill::features::history {

// The seven weekday columns of pause dots (a number from 5 pauses).
class PauseDots : public QWidget {
    Q_OBJECT
public:
    explicit PauseDots(const std::array<int, 7>& counts, QWidget* parent = nullptr);
    // Rows of the dot area: the largest count under 5, else 4; at least 1.
    static int rowsFor(const std::array<int, 7>& counts);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<int, 7> m_counts;
    int m_rows;
};

// The insights tab's row: this week's summary, opening the screen.
QWidget* whereFocusWentRow(const l10n::AppLocalizations& texts,
                           const quill::history::FocusWeek& week, std::function<void()> onTap);

class WhereFocusWentScreen : public QWidget {
    Q_OBJECT
public:
    WhereFocusWentScreen(platform::ProviderContainer& container, std::function<void()> back,
                         QWidget* parent = nullptr);
    bool lastWeek() const { return m_lastWeek; }
    void setLastWeek(bool lastWeek);

private:
    // `keepPlace`: the page is built again for a new language, where the person was.
    void rebuild(bool keepPlace);

    platform::ProviderContainer& m_container;
    std::function<void()> m_back;
    bool m_lastWeek = false;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;  // from the texts entry
    std::vector<state::SessionSummary> m_history;
    quill::history::FocusWeek m_week;
    QWidget* m_content = nullptr;
    std::unique_ptr<platform::Consumer> m_consumer;
};

QWidget* whereFocusWentScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::history
