#pragma once

#include "data/db_g.h"
#include "platform/state.h"
#include "run/followers.h"
#include "run/latest_only.h"
#include "state/stored_preset.h"
#include "surfaces/widget_frame.h"

#include <QCoroTask>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The home-screen widget and the service that rebuilds its timetable. UI thread
// only.
namespace quill::surfaces {

// The widget that shows the timetable.
class HomeScreenWidget {
public:
    virtual ~HomeScreenWidget() = default;
    // Hands the widget the full timetable, replacing the previous one.
    virtual QCoro::Task<> show(std::vector<WidgetFrame> frames) = 0;
};

// A widget that only keeps the timetable last shown.
class NoHomeScreenWidget final : public HomeScreenWidget {
public:
    QCoro::Task<> show(std::vector<WidgetFrame> frames) override;
    const std::vector<WidgetFrame>& frames() const { return m_frames; }

private:
    std::vector<WidgetFrame> m_frames;
};

// The platform widget that start-up binds: deliveries go through a queue in which
// a newer one supersedes one that has not started. This platform has no
// home-screen widget, so a delivery completes at once and delivers nothing.
class AndroidHomeScreenWidget final : public HomeScreenWidget {
public:
    QCoro::Task<> show(std::vector<WidgetFrame> frames) override;

private:
    run::LatestOnly m_queue;
};

// The home-screen widget; a NoHomeScreenWidget unless start-up binds its own.
inline const platform::Provider<std::shared_ptr<HomeScreenWidget>> homeScreenWidgetProvider{
    [](platform::Ref&) -> std::shared_ptr<HomeScreenWidget> {
        return std::make_shared<NoHomeScreenWidget>();
    },
    {.name = "homeScreenWidgetProvider"}};

// Rebuilds the timetable from the running session, the schedules and presets it
// was last given, and the clock, and shows it on the bound widget. Keeps the last
// schedules and presets so that the run controller's re-plans need no database
// read. Lives for the process; holds the container by reference.
class WidgetSync final : public run::WidgetSync {
public:
    explicit WidgetSync(platform::ProviderContainer& container);
    using run::WidgetSync::refresh;
    // Each argument given replaces what it holds; a failure of the widget
    // reaches the caller.
    QCoro::Task<> refresh(
        std::optional<std::vector<data::ScheduleRow>> schedules,
        std::optional<std::map<std::string, state::StoredPreset>> presets) override;

private:
    platform::ProviderContainer& m_container;
    std::vector<data::ScheduleRow> m_schedules;
    std::map<std::string, state::StoredPreset> m_presets;
};

}  // namespace quill::surfaces
