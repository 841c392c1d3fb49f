// Feeds arbitrary bytes to the notation's parser. Every input must either give
// a SeqError or nodes whose printed text is a fixed point: printing, parsing
// and printing again gives the same text. Anything else aborts.
#include "engine/text.h"
#include "engine/types.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    quill::Json nodes;
    try {
        nodes = quill::engine::parseText(text);
    } catch (const quill::engine::SeqError&) {
        return 0;
    }
    const std::string printed = quill::engine::toText(nodes);
    const std::string again = quill::engine::toText(quill::engine::parseText(printed));
    if (again != printed) std::abort();
    return 0;
}
