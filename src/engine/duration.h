#pragma once

#include "engine/json.h"

#include <cstdint>
#include <string>

// The two text forms of a length of time: the ISO 8601 time-only form used
// inside documents ("PT1H30M") and the compact form of the text notation
// ("1h30m"). Every failure is a SeqError at the caller's path.
namespace quill::engine {

// Seconds of an ISO duration: "PT", then at least one of hours, minutes and
// seconds in that order, each one or more digits and an upper-case letter.
// Throws SeqError for a value that is not text, for text that does not match,
// and for digits that do not fit 64 bits.
int64_t parseDuration(const Json& value, const std::string& path = {});

// parseDuration, refusing 0 with "must be longer than zero".
int64_t parsePositive(const Json& value, const std::string& path = {});

// A signed duration for ramp steps: a leading "-" negates the rest.
int64_t parseStep(const Json& value, const std::string& path = {});

// "PT0S" for 0, otherwise the non-zero parts: 5400 -> "PT1H30M". `seconds` >= 0.
std::string formatDuration(int64_t seconds);

// "0s" for 0, otherwise the non-zero parts in lower case: 3930 -> "1h5m30s".
std::string formatCompact(int64_t seconds);

}  // namespace quill::engine
