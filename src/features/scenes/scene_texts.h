#pragma once

#include "engine/types.h"
#include "features/common/round_pick.h"
#include "surfaces/scenes.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace quill::l10n {
class AppLocalizations;
}

// The texts and lists the scenes screen, its sheet and the preset screen's scenes
// section show. Texts come from `texts`; UI thread (the catalogue is not shared).
namespace quill::features::scenes {

// "Do Not Disturb, vibrate, screen on" style: the values the scene sets, in the
// order Do Not Disturb, ringer, screen, joined with ", " and capitalised; "As the
// app's settings" for a scene that sets nothing.
QString describeScene(const surfaces::Scene& scene, const l10n::AppLocalizations& texts);

// Which periods and rounds an override applies to: "Focus, round 2", "Rounds 2 to
// 4", "Every period", or "A removed period" when its period is no longer in the
// timeline (or there is no timeline).
QString describePeriodTarget(const engine::PeriodTarget& target, const engine::Timeline* timeline,
                             const l10n::AppLocalizations& texts);

// A period a scene can point at.
struct PeriodChoice {
    QString label;
    std::string ref;
    bool operator==(const PeriodChoice&) const = default;
};

// The periods of a timeline, each id once, in timeline order, named as the period
// lists name them.
std::vector<PeriodChoice> distinctPeriods(const engine::Timeline& timeline,
                                          const l10n::AppLocalizations& texts);

// The largest round count of any period (a period without one counts 1).
int64_t largestRound(const engine::Timeline& timeline);

// The scene controls' three choices for the screen: as the settings, on, off.
enum class ScreenChoice { asSettings, on, off };
ScreenChoice screenChoiceOf(const surfaces::Scene& scene);
// `scene` with its screen value set by `choice`; Do Not Disturb and ringer kept.
surfaces::Scene withScreenChoice(const surfaces::Scene& scene, ScreenChoice choice);

// The definition with its "scenes" replaced by `scenes` (removed when they are
// empty); every other key kept.
quill::Json definitionWithScenes(const quill::Json& definition,
                                 const surfaces::PresetScenes& scenes);

}  // namespace quill::features::scenes
