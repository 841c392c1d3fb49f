#pragma once

#include "data/db_g.h"
#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/consumer.h"
#include "platform/router_view.h"
#include "platform/timer_service.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QVBoxLayout;

namespace quill::ui {
class KitLabel;
class PrimaryButton;
}  // namespace quill::ui

// The ready check before a scheduled session: two minutes with a short checklist,
// then the session starts and the run screen takes over.
namespace quill::features::plan {

class ReadyScreen : public QWidget {
    Q_OBJECT
public:
    // `timers` drives the countdown (the container's when null).
    ReadyScreen(platform::ProviderContainer& container, std::string scheduleId,
                std::string presetId, QDateTime at, common::Navigation navigation,
                std::function<void()> back = {}, platform::TimerService* timers = nullptr,
                QWidget* parent = nullptr);

    bool ticked(int item) const { return m_ticked[static_cast<size_t>(item)]; }
    // The start button's label and the countdown's accessible label and liveness.
    QString startLabel() const;
    QString countdownLabel() const;
    bool countdownLive() const { return m_secondsLeft % 30 == 0; }

    void toggle(int item);
    // Starts the scheduled session once and hands over to the run screen.
    void go();
    // Leaves without starting.
    void notNow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void tick();
    void refresh();
    void build();

    platform::ProviderContainer& m_container;
    std::string m_scheduleId;
    std::string m_presetId;
    QDateTime m_at;
    common::Navigation m_navigation;
    std::function<void()> m_back;
    platform::TimerService* m_timers;
    platform::Timer m_timer;
    int m_secondsLeft = 120;
    std::array<bool, 3> m_ticked{};
    bool m_started = false;
    bool m_shownOnce = false;
    QString m_name;
    QVBoxLayout* m_root;
    QPointer<QWidget> m_frame;
    ui::KitLabel* m_title = nullptr;
    ui::KitLabel* m_countdown = nullptr;
    ui::PrimaryButton* m_start = nullptr;
    std::array<QWidget*, 3> m_rows{};
    std::shared_ptr<const l10n::AppLocalizations> m_texts;  // from the texts entry
    std::optional<platform::Consumer> m_consumer;
};

// Whether `at` is an occurrence of `schedule` and the schedule plans `presetId`.
bool readyMatches(const data::ScheduleRow& schedule, const std::string& presetId,
                  const QDateTime& at);

// The values of a ready route: the schedule id, the preset id and the start (from
// epoch milliseconds); none when one is missing or unreadable.
struct ReadyArgs {
    std::string scheduleId;
    std::string presetId;
    QDateTime at;
};
std::optional<ReadyArgs> readyArgs(const QString& scheduleId, const std::optional<QString>& preset,
                                   const std::optional<QString>& at);

// Builds the screen of "/ready/:scheduleId?preset=...&at=..."; a missing or
// unreadable value shows the not-found page.
QWidget* readyScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::plan
