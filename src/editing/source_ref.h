#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace quill::editing {

// Where a timeline period comes from in a document: the position of its node in
// "sequence", and for a period of a repeat group its position in the group's
// "body" and the round it runs in (from 1). An immutable value; equal when all
// three fields are equal, so a reference built afresh finds itself in a list.
struct SourceRef {
    int node = 0;
    std::optional<int> body;
    std::optional<int> round;

    bool operator==(const SourceRef&) const = default;
};

}  // namespace quill::editing

template <>
struct std::hash<quill::editing::SourceRef> {
    size_t operator()(const quill::editing::SourceRef& ref) const noexcept {
        size_t h = std::hash<int>{}(ref.node);
        auto mix = [&h](const std::optional<int>& v) {
            const size_t part = v ? std::hash<int>{}(*v) + 1 : 0;
            h ^= part + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        };
        mix(ref.body);
        mix(ref.round);
        return h;
    }
};
