/*
 * Maps period kinds and swatch names to fixed colours by searching small constant tables from
 * front to back. The names come in as free text, so each lookup has a fallback and cannot fail.
 * All values have FF in the top byte, which makes them opaque.
 */
#include "surfaces/lamplight_colours.h"

#include <array>
#include <utility>

namespace quill::surfaces {

namespace {

constexpr uint32_t kInk = 0xFFE8E6E1;
constexpr uint32_t kLamp = 0xFFE8B84A;
constexpr uint32_t kSea = 0xFF34AB9D;
constexpr uint32_t kDusk = 0xFF5D69D6;
constexpr uint32_t kStone = 0xFFA8A49A;
constexpr uint32_t kPlum = 0xFFB98AD8;

struct KindColours {
    const char* kind;
    uint32_t fill;
    uint32_t accent;
};

// Custom and unknown kinds: the plum fill with the ink accent.
constexpr KindColours kCustom{"custom", kPlum, kInk};

constexpr std::array<KindColours, 4> kKinds{{
    {"focus", kLamp, 0xFFE8B84A},
    {"short-break", kSea, 0xFF4CC3B5},
    {"long-break", kDusk, 0xFF9AA4F5},
    {"transition", kStone, 0xFFA8A49A},
}};

constexpr std::array<std::pair<const char*, uint32_t>, 7> kSwatches{{
    {"clay", 0xFFE3875E},
    {"rose", 0xFFEC8497},
    {"plum", kPlum},
    {"dusk", kDusk},
    {"sea", kSea},
    {"leaf", 0xFF86C06A},
    {"stone", kStone},
}};

// The match is exact and case-sensitive, so "Focus" gets the custom colours. The reference points
// into a constant table and stays valid for the program's life.
const KindColours& coloursOf(const std::string& kind) {
    for (const auto& k : kKinds) {
        if (kind == k.kind) return k;
    }
    return kCustom;
}

}  // namespace

uint32_t lamplightKindFill(const std::string& kind) {
    return coloursOf(kind).fill;
}

uint32_t lamplightKindAccent(const std::string& kind) {
    return coloursOf(kind).accent;
}

uint32_t lamplightSwatchFill(const std::string& name) {
    for (const auto& [swatch, fill] : kSwatches) {
        if (name == swatch) return fill;
    }
    // "lamp" has no table row and gets its colour from this fallback.
    return kLamp;
}

}  // namespace quill::surfaces
