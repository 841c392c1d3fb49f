#pragma once

#include "engine/run.h"
#include "engine/types.h"
#include "l10n/app_localizations.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quill::run {

// What to say for a change of the run's state from `previous` to `current`, in the
// words of `texts`: a new period with its length (and round), a new cue, the end
// of a pause cue, an open period passing its planned length, a period that starts
// waiting for a tap, or the end of the session. Changes noticed 3 seconds or more
// after they happened, and every other change, give none. Any thread.
std::optional<QString> announcement(const engine::Timeline& timeline,
                                    const std::optional<engine::RunState>& previous,
                                    const engine::RunState& current,
                                    const l10n::AppLocalizations& texts);

// A whole number of seconds as words: hours, minutes and seconds, each only when
// above zero (0 gives "0 seconds"), joined by spaces. Any thread.
QString spokenDuration(int64_t seconds, const l10n::AppLocalizations& texts);

// A length as it is announced: above 59 seconds, rounded to the nearest whole
// minute (halves away from zero); 59 seconds or less as given. Any thread.
int64_t roundedLength(int64_t seconds);

}  // namespace quill::run
