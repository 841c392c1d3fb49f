#pragma once

#include "engine/expand.h"
#include "engine/json.h"
#include "run/active_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Runs built from short documents for the tests of the session runtime.
namespace runtest {

// A fixed start: 2023-11-14 22:13:20 UTC.
inline constexpr double kStart = 1'700'000'000;

// Twenty-five minutes of focus, then a five-minute short break.
inline constexpr const char* kFocusThenBreak =
    R"([{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}])";

inline quill::Json parse(const std::string& text) {
    auto value = quill::json::parse(text);
    if (!value) ADD_FAILURE() << "test JSON does not parse: " << text;
    return value ? *value : quill::Json();
}

// A "seq/1" document around a sequence given as JSON text.
inline quill::Json docOf(const std::string& sequence) {
    return parse(R"({"format":"seq/1","name":"Test","sequence":)" + sequence + "}");
}

inline quill::engine::LogEvent ev(quill::engine::LogType type, double offset,
                                  std::optional<double> seconds = std::nullopt) {
    return quill::engine::LogEvent{type, kStart + offset, std::nullopt, seconds};
}

// A run of the sequence named "Deep work", started at kStart with `log`.
inline quill::run::ActiveRun runOf(const std::string& sequence,
                                   std::vector<quill::engine::LogEvent> log = {},
                                   std::string id = "run-1") {
    auto plan = quill::makeJson(docOf(sequence));
    auto timeline = std::make_shared<const quill::engine::Timeline>(quill::engine::expand(*plan));
    return quill::run::ActiveRun(std::move(id), "preset-1", "Deep work", plan, timeline,
                                 quill::engine::Session{kStart, std::move(log)});
}

}  // namespace runtest
