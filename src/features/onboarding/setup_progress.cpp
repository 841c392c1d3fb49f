/*
 * Works out which set-up steps are done and turns their number into a percentage. Four steps come
 * from the stored setupDone list; the other four are derived from presets, schedules, the alarm
 * service and the account, so they can become open again.
 */
#include "features/onboarding/setup_progress.h"

#include "cloud/account_notifier.h"
#include "run/alarms.h"
#include "run/run_controller.h"
#include "schedule/schedule_actions.h"
#include "state/app_state.h"
#include "state/settings_notifier.h"

#include <algorithm>

namespace quill::features::onboarding {

// These strings are matched against stored entries, so renaming one would make a finished step
// count as open.
std::string_view setupStepName(SetupStep step) {
    switch (step) {
        case SetupStep::session:
            return "session";
        case SetupStep::period:
            return "period";
        case SetupStep::task:
            return "task";
        case SetupStep::plan:
            return "plan";
        case SetupStep::alarms:
            return "alarms";
        case SetupStep::scene:
            return "scene";
        case SetupStep::backup:
            return "backup";
        case SetupStep::together:
            return "together";
    }
    return "";
}

int SetupProgress::percent() const {
    // Whole numbers only: n × 100 / 8 with halves rounded up (never negative).
    const int n = static_cast<int>(done.size());
    // Adding half the divisor before dividing rounds halves up: one step gives (200 + 8) / 16 =
    // 13, three give 608 / 16 = 38.
    return (n * 100 * 2 + static_cast<int>(kSetupSteps.size())) /
           (2 * static_cast<int>(kSetupSteps.size()));
}

SetupProgress watchSetup(platform::Ref& ref) {
    SetupProgress progress;
    const auto setupDone = ref.watch(state::settingsProvider.select(
        [](const state::AppSettingsPtr& s) { return s->setupDone; }));
    // Only these four are looked up in the list; a stored "plan", for example, has no effect.
    for (SetupStep step :
         {SetupStep::session, SetupStep::period, SetupStep::task, SetupStep::together}) {
        if (std::find(setupDone.begin(), setupDone.end(), std::string(setupStepName(step))) !=
            setupDone.end())
            progress.done.insert(step);
    }
    if (const auto* presets = ref.watch(state::presetsProvider).valueOrNull()) {
        if (*presets) {
            for (const auto& preset : **presets) {
                const Json& doc = preset.definition();
                // The presence of the key in one preset is enough, whatever it holds, so the
                // search stops there.
                if (doc.is_object() && doc.contains("scenes")) {
                    progress.done.insert(SetupStep::scene);
                    break;
                }
            }
        }
    }
    if (const auto* schedules = ref.watch(schedule::schedulesProvider).valueOrNull()) {
        if (*schedules && !(*schedules)->empty()) progress.done.insert(SetupStep::plan);
    }
    // The health report arrives at once from the alarm service on this platform.
    if (auto alarms = ref.watch(quill::run::alarmsProvider)) {
        (void)alarms->health();
        progress.done.insert(SetupStep::alarms);
    }
    // Only whether there is an account matters here, so the selection reduces it to a yes or no.
    if (ref.watch(cloud::accountProvider.select(
            [](const std::optional<cloud::Account>& account) { return account.has_value(); }))) {
        progress.done.insert(SetupStep::backup);
    }
    return progress;
}

}  // namespace quill::features::onboarding
