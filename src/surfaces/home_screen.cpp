/*
 * Gathers the clock, the current run and the coming schedule occurrences, has planWidget turn them
 * into frames and hands these to the bound widget. Schedules and presets persist between calls, so
 * a refresh with neither argument re-plans from the last ones given; until some are given, both
 * are empty.
 */
#include "surfaces/home_screen.h"

#include "run/run_controller.h"
#include "schedule/occurrences.h"
#include "state/core_providers.h"
#include "surfaces/plan_widget.h"
#include "util/epoch.h"

namespace quill::surfaces {

QCoro::Task<> NoHomeScreenWidget::show(std::vector<WidgetFrame> frames) {
    m_frames = std::move(frames);
    co_return;
}

QCoro::Task<> AndroidHomeScreenWidget::show(std::vector<WidgetFrame> frames) {
    // No home-screen widget here: the timetable is planned and dropped. The work
    // is made outside the awaited expression: GCC 12 destroys the temporaries of
    // such an expression twice.
    frames.clear();
    run::LatestOnly::Work deliver = [](run::LatestOnly::Superseded) -> QCoro::Task<> { co_return; };
    co_await m_queue.run(std::move(deliver));
}

WidgetSync::WidgetSync(platform::ProviderContainer& container) : m_container(container) {}

QCoro::Task<> WidgetSync::refresh(
    std::optional<std::vector<data::ScheduleRow>> schedules,
    std::optional<std::map<std::string, state::StoredPreset>> presets) {
    // An absent argument keeps the held value, while an empty list or map that is given clears it.
    if (schedules) m_schedules = std::move(*schedules);
    if (presets) m_presets = std::move(*presets);
    const double now = m_container.read(state::clockProvider)();
    const QDateTime today = util::fromEpochSeconds(now);
    const run::RunPtr run = m_container.read(run::runProvider);
    // 604800 seconds is seven days, the span of coming occurrences that is planned.
    const auto coming = schedule::occurrences(m_schedules, today, today.addSecs(604800));
    const PresetOf presetOf = [this](const std::string& id) -> std::optional<state::StoredPreset> {
        auto it = m_presets.find(id);
        if (it == m_presets.end()) return std::nullopt;
        return it->second;
    };
    auto frames = planWidget(presetOf, run.get(), coming, now);
    // The local pointer keeps the widget alive while its show is awaited.
    const auto widget = m_container.read(homeScreenWidgetProvider);
    co_await widget->show(std::move(frames));
}

}  // namespace quill::surfaces
