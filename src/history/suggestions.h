#pragma once

#include "engine/json.h"
#include "state/app_settings.h"
#include "state/session_summary.h"
#include "state/stored_preset.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

// Preset suggestions: whether the user's recent sessions of a preset call for
// shorter focus, longer focus or longer focus with longer breaks, and the
// sentence, action label and changed document of that suggestion. Pure
// functions of the values given; texts from the current catalogue. UI thread.
namespace quill::history {

// The rules, in the order they are tried; the name is part of the dismissal key.
enum class SuggestionRule { shorterFocus, longerFocus, fewerBreaks };

// "shorterFocus", "longerFocus" or "fewerBreaks".
const char* ruleName(SuggestionRule rule);

// The rule's name, ":" and the preset id.
std::string dismissKey(SuggestionRule rule, const std::string& presetId);

// One suggestion for one preset.
struct FocusSuggestion {
    SuggestionRule rule = SuggestionRule::shorterFocus;
    std::string presetId;
    QString text;
    QString action;
    // The preset document with the new lengths; none when they cannot be written
    // back (groups nested in groups).
    std::optional<Json> definition;

    std::string key() const { return dismissKey(rule, presetId); }
    bool operator==(const FocusSuggestion&) const = default;
};

// The first suggestion for the presets most run in the last 28 days (sessions of
// the preset's current sequence only), with each rule waiting for three sessions
// after its dismissal; none when nothing qualifies. `presets` are in the order of
// the presets entry (latest updated first). Throws only what the document
// editor throws besides its refusal of nested groups.
std::optional<FocusSuggestion> suggest(const std::vector<state::SessionSummary>& sessions,
                                       const std::vector<state::StoredPreset>& presets,
                                       const state::DismissedSuggestions& dismissed, double now);

}  // namespace quill::history
