#pragma once

#include "platform/state.h"

#include <array>
#include <set>
#include <string>
#include <string_view>

// The set-up checklist's progress: eight steps that tick themselves off as the user
// does each thing somewhere in the program. UI thread only.
namespace quill::features::onboarding {

enum class SetupStep { session, period, task, plan, alarms, scene, backup, together };

inline constexpr std::array<SetupStep, 8> kSetupSteps = {
    SetupStep::session, SetupStep::period, SetupStep::task,   SetupStep::plan,
    SetupStep::alarms,  SetupStep::scene,  SetupStep::backup, SetupStep::together};

// The step's name as stored in the settings' setupDone list ("session", ...).
std::string_view setupStepName(SetupStep step);

// The steps done, and what follows from them.
struct SetupProgress {
    std::set<SetupStep> done;

    // done × 100 / 8, rounded half away from zero (1 → 13, 3 → 38, 7 → 88).
    int percent() const;
    int left() const { return static_cast<int>(kSetupSteps.size() - done.size()); }
    bool complete() const { return left() == 0; }
    bool isDone(SetupStep step) const { return done.count(step) > 0; }
    bool operator==(const SetupProgress&) const = default;
};

// The progress from its sources, rebuilding the caller when one of them changes:
// the settings' setupDone list, the stored presets (a "scenes" entry in any
// document), the schedules (any), the alarm service (its health report) and the
// account (signed in).
SetupProgress watchSetup(platform::Ref& ref);

}  // namespace quill::features::onboarding
