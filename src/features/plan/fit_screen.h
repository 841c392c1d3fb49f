#pragma once

#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/consumer.h"
#include "platform/router_view.h"
#include "schedule/free_time.h"
#include "state/stored_preset.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

// Finding free time on one of the next seven days and planning sessions into it.
namespace quill::features::plan {

// Where a block of the day view sits: its top and height in pixels.
struct DayBlock {
    double top = 0;
    double height = 0;
};

// The block of a span on the view of `day` (08:00 at 0, 22:00 at 392, 28 px an
// hour). The span is first cut to that day's 08:00 to 22:00 with full date-times,
// so a span across midnight keeps its part of the day; none when nothing is left.
std::optional<DayBlock> dayBlock(const QDate& day, const QDateTime& start, const QDateTime& end);

// The drawn day: hour marks, busy blocks and the suggested sessions.
class DayView : public QWidget {
    Q_OBJECT
public:
    DayView(std::shared_ptr<const l10n::AppLocalizations> texts, QDate day,
            std::vector<schedule::BusySpan> busy, std::vector<QDateTime> suggestions,
            int64_t length, QString name, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {320, 412}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    QDate m_day;
    std::vector<schedule::BusySpan> m_busy;
    std::vector<QDateTime> m_suggestions;
    int64_t m_length;
    QString m_name;
};

class FitScreen : public QWidget {
    Q_OBJECT
public:
    FitScreen(platform::ProviderContainer& container, std::optional<std::string> presetId,
              common::Navigation navigation, std::function<void()> back = {},
              QWidget* parent = nullptr);

    const std::vector<schedule::BusySpan>& busy() const { return m_busy; }
    void pickDay(int offset);
    void setCount(int count);
    void ask();
    void add();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void check();
    void load();
    void rebuild();
    void pickPreset();
    QDateTime now() const;
    QDateTime dayStart() const;

    platform::ProviderContainer& m_container;
    std::optional<std::string> m_presetId;
    common::Navigation m_navigation;
    std::function<void()> m_back;
    int m_offset = 0;
    int m_count = 2;
    std::optional<bool> m_access;
    bool m_asked = false;
    std::optional<std::vector<schedule::BusySpan>> m_events;
    int m_eventsDay = -1;
    std::vector<schedule::BusySpan> m_cloudBusy;
    bool m_checked = false;
    std::vector<state::StoredPreset> m_presets;
    std::vector<data::ScheduleRow> m_rows;
    std::vector<schedule::BusySpan> m_busy;
    std::vector<QDateTime> m_suggestions;
    QVBoxLayout* m_root;
    QPointer<QWidget> m_frame;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;  // from the texts entry
    std::optional<platform::Consumer> m_consumer;
};

// Builds the screen of "/fit" (optional query "preset").
QWidget* fitScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::plan
