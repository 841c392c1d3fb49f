#pragma once

#include "engine/expand.h"
#include "engine/run.h"
#include "engine_support.h"

#include <optional>
#include <utility>
#include <vector>

namespace enginetest {

// The wall time at which the sessions of the run and replay tests start.
inline constexpr double kStart = 1'700'000'000;

// A log event `offset` seconds after kStart, with the seconds an extend adds.
inline quill::engine::LogEvent ev(quill::engine::LogType type, double offset,
                                  std::optional<double> seconds = std::nullopt) {
    return quill::engine::LogEvent{type, kStart + offset, std::nullopt, seconds};
}

// A session started at kStart with the given log.
inline quill::engine::Session session(std::vector<quill::engine::LogEvent> log = {}) {
    return quill::engine::Session{kStart, std::move(log)};
}

// Two auto periods of 1500 and 300 seconds.
inline const quill::engine::Timeline& twoPeriods() {
    static const quill::engine::Timeline t = quill::engine::expand(
        docOf(R"([{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}])"));
    return t;
}

}  // namespace enginetest
