/*
 * Turns scenes, their targets and a timeline into the words and choices the widgets show, and
 * writes edited scenes back into a definition. An empty optional in a scene means that the scene
 * leaves the value alone, which differs from a stored false, so presence is tested before the
 * value. Nothing here keeps state: each function works only from its arguments.
 */
#include "features/scenes/scene_texts.h"

#include "l10n/app_localizations.h"
#include "l10n/l10n.h"

#include <QStringList>

#include <algorithm>
#include <set>

namespace quill::features::scenes {

namespace {

// Only the first character changes; the empty check is needed because text[0] must exist.
QString capitalised(QString text) {
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

}  // namespace

QString describeScene(const surfaces::Scene& scene, const l10n::AppLocalizations& texts) {
    QStringList parts;
    if (scene.dnd) parts << (*scene.dnd ? texts.scenesDnd() : texts.scenesNotificationsOn());
    if (scene.ringer) {
        switch (*scene.ringer) {
            case surfaces::Ringer::silent:
                parts << texts.scenesSilent();
                break;
            case surfaces::Ringer::vibrate:
                parts << texts.scenesVibrate();
                break;
            case surfaces::Ringer::normal:
                parts << texts.scenesRingerOn();
                break;
        }
    }
    if (scene.keepScreenOn)
        parts << (*scene.keepScreenOn ? texts.scenesScreenOn() : texts.scenesScreenSleeps());
    if (parts.isEmpty()) return texts.scenesAsSettings();
    // Capitalising after the join gives one capital at the start: vibrate with the screen on
    // becomes "Vibrate, screen on".
    return capitalised(parts.join(QStringLiteral(", ")));
}

QString describePeriodTarget(const engine::PeriodTarget& target, const engine::Timeline* timeline,
                             const l10n::AppLocalizations& texts) {
    std::optional<QString> name;
    if (target.period) {
        if (timeline) {
            const auto& periods = timeline->periods;
            const auto found = std::find_if(periods.begin(), periods.end(),
                                            [&](const auto& p) { return p.ref == *target.period; });
            if (found != periods.end())
                name = l10n::periodName(QString::fromStdString(found->kind),
                                        QString::fromStdString(found->label), &texts);
        }
        if (!name) name = texts.scenesRemovedPeriod();
    }
    std::optional<QString> rounds;
    if (target.from) {
        // From 2 with no end, or 2 to 2, is one round; 2 to 4 is a range. An end without a start
        // is ignored.
        if (!target.to || *target.to == *target.from)
            rounds = texts.scenesRound(*target.from);
        else
            rounds = texts.scenesRounds(*target.from, *target.to);
    }
    if (name && rounds) return texts.scenesPair(*name, *rounds);
    if (name) return *name;
    // Alone, the rounds text starts the line and needs a capital; in a pair it is passed on as it
    // is.
    if (rounds) return capitalised(*rounds);
    return texts.scenesEveryPeriod();
}

std::vector<PeriodChoice> distinctPeriods(const engine::Timeline& timeline,
                                          const l10n::AppLocalizations& texts) {
    std::vector<PeriodChoice> out;
    std::set<std::string> seen;
    for (const auto& period : timeline.periods) {
        // insert reports false for a ref already seen, so the first period with a ref supplies its
        // label.
        if (!seen.insert(period.ref).second) continue;
        out.push_back({l10n::periodName(QString::fromStdString(period.kind),
                                        QString::fromStdString(period.label), &texts),
                       period.ref});
    }
    return out;
}

int64_t largestRound(const engine::Timeline& timeline) {
    // Starting at 1 covers an empty timeline; counts of 4, none and 2 give 4.
    int64_t largest = 1;
    for (const auto& period : timeline.periods)
        if (period.of) largest = std::max<int64_t>(largest, *period.of);
    return largest;
}

ScreenChoice screenChoiceOf(const surfaces::Scene& scene) {
    if (!scene.keepScreenOn) return ScreenChoice::asSettings;
    return *scene.keepScreenOn ? ScreenChoice::on : ScreenChoice::off;
}

surfaces::Scene withScreenChoice(const surfaces::Scene& scene, ScreenChoice choice) {
    surfaces::Scene out = scene;
    switch (choice) {
        case ScreenChoice::asSettings:
            // Clearing is not the same as storing false, which describeScene words as a screen
            // that sleeps.
            out.keepScreenOn.reset();
            break;
        case ScreenChoice::on:
            out.keepScreenOn = true;
            break;
        case ScreenChoice::off:
            out.keepScreenOn = false;
            break;
    }
    return out;
}

quill::Json definitionWithScenes(const quill::Json& definition,
                                 const surfaces::PresetScenes& scenes) {
    quill::Json out = definition;
    // The old value has to go first: when toJson gives nothing, no assignment follows to replace
    // it.
    if (out.is_object()) out.erase("scenes");
    if (const std::optional<quill::Json> json = scenes.toJson()) out["scenes"] = *json;
    return out;
}

}  // namespace quill::features::scenes
