#pragma once

#include "engine/json.h"

#include <QDateTime>

#include <cstdint>
#include <vector>

// Fitting a preset to the time the user has: rescaling its focus periods to a
// chosen length, fitting it between now and a chosen end time, and offering the
// whole lengths it can be fitted to.
//
// Pure functions of the document and the given times; any thread (the local
// time zone is read). Documents must not be null.
namespace quill::editing {

// The preset with its focus periods rescaled so that it lasts `seconds`; the very
// same pointer when it already does; null when that cannot be done (no focus
// period, the other periods alone last that long, a focus period would fall
// under 5 minutes, or groups nest). Throws the expansion's SeqError when the
// preset does not expand.
JsonPtr fitToLength(const JsonPtr& preset, int64_t seconds);

// A copy of the preset anchored to a "slot" from `now` (seconds since the epoch,
// taken to the millisecond) to the local date and time `end`, whole seconds with
// the fraction cut off; null when that is under one second (or `now` is not a
// finite time, or `end` not a valid date and time) or the anchored copy does not
// expand.
JsonPtr fitToEnd(const JsonPtr& preset, const QDateTime& end, double now);

// Up to four lengths in seconds, ascending, out of 30 and 45 minutes, 1, 1½, 2,
// 2½, 3, 3½, 4, 5 and 6 hours: those nearest the preset's own length that differ
// from it and that fitToLength reaches. Empty when the preset has an open-ended
// period. Throws the expansion's SeqError when the preset does not expand.
std::vector<int64_t> lengthChoices(const JsonPtr& preset);

}  // namespace quill::editing
