// Feeds arbitrary JSON to the notation's printer, as documents from other
// devices and shared links reach it. Only SeqError (a bad duration, groups too
// deep) and std::invalid_argument (a value no valid document holds) may come
// out; nothing may crash.
#include "engine/json.h"
#include "engine/text.h"
#include "engine/types.h"

#include <cstdint>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto value =
        quill::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value) return 0;
    try {
        quill::engine::toText(*value);
    } catch (const quill::engine::SeqError&) {
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
