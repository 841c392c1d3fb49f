// Parses arbitrary bytes as the notation and expands what parses, as the
// text-mode screen does, then checks the timeline against a target length.
// Only SeqError may come out; the engine's bounds keep time and memory small.
#include "engine/expand.h"
#include "engine/target.h"
#include "engine/text.h"
#include "engine/types.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const quill::Json nodes = quill::engine::parseText(text);
        const quill::engine::Timeline timeline = quill::engine::expandSequence(nodes);
        quill::engine::checkTarget(timeline, timeline.total / 2 + 1).toJson();
        // The same sequence fitted to a slot, as an anchored preset would be.
        quill::engine::expandSequence(nodes, timeline.total / 3 + 60);
    } catch (const quill::engine::SeqError&) {
    }
    return 0;
}
