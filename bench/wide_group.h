#pragma once

// A document of one repeat group n periods wide, shared by the benchmarks that read,
// expand and map wide groups: every other body period is skipped by an override, so
// even 16,384 wide stays within the periods a timeline may hold.

#include "engine/expand.h"

#include <cstdint>
#include <utility>

namespace quill::bench {

inline Json wideGroup(int64_t n) {
    Json body = Json::array();
    Json overrides = Json::array();
    for (int64_t i = 0; i < n; ++i) {
        body.push_back({{"kind", i % 2 ? "short-break" : "focus"}, {"duration", "PT1M"}});
        if (i % 2) overrides.push_back({{"round", 1}, {"index", i}, {"skip", true}});
    }
    return {
        {"format", "seq/1"},
        {"sequence",
         Json::array(
             {{{"repeat", 1}, {"body", std::move(body)}, {"overrides", std::move(overrides)}}})}};
}

}  // namespace quill::bench
