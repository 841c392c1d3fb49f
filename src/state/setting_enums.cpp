/*
 * Translates the settings' enumerations to their stored names and back. The spellings live only in
 * the switches of the nameOf overloads; the lookups by name hand their enumeration's values to one
 * shared template, which compares the text with nameOf of each. The two directions therefore
 * cannot disagree on a spelling, but a new enumerator needs both a case in its switch and an entry
 * in its lookup's array.
 */
#include "state/setting_enums.h"

#include <array>

namespace quill::state {
namespace {

// Every value of an enumeration in declaration order, for the lookups by name.
template <class E, size_t N>
std::optional<E> named(std::string_view text, const std::array<E, N>& values) {
    // Overload resolution on E picks the matching nameOf. The comparison is exact, so for
    // ThemeChoice "daylight" matches at the third value, while "Daylight" matches none.
    for (E value : values) {
        if (nameOf(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string_view nameOf(ThemeChoice value) {
    // With no default label, a compiler that checks switches over enumerations can warn when an
    // enumerator has no case.
    switch (value) {
        case ThemeChoice::system:
            return "system";
        case ThemeChoice::lamplight:
            return "lamplight";
        case ThemeChoice::daylight:
            return "daylight";
        case ThemeChoice::sunlight:
            return "sunlight";
    }
    // Reached only by a value outside the enumerators, such as a cast integer. The names are
    // string literals, so the returned views stay valid for the whole program.
    return {};
}

std::string_view nameOf(Sound value) {
    switch (value) {
        case Sound::rain:
            return "rain";
        case Sound::stream:
            return "stream";
        case Sound::ocean:
            return "ocean";
        case Sound::forest:
            return "forest";
        case Sound::piano:
            return "piano";
        case Sound::white:
            return "white";
        case Sound::pink:
            return "pink";
        case Sound::brown:
            return "brown";
        case Sound::mine:
            return "mine";
    }
    return {};
}

std::string_view nameOf(PauseMusic value) {
    switch (value) {
        case PauseMusic::off:
            return "off";
        case PauseMusic::breaks:
            return "breaks";
        case PauseMusic::focus:
            return "focus";
    }
    return {};
}

std::string_view nameOf(BubbleSize value) {
    switch (value) {
        case BubbleSize::small:
            return "small";
        case BubbleSize::medium:
            return "medium";
        case BubbleSize::large:
            return "large";
    }
    return {};
}

std::string_view nameOf(BubbleCorner value) {
    switch (value) {
        case BubbleCorner::topLeft:
            return "topLeft";
        case BubbleCorner::topRight:
            return "topRight";
        case BubbleCorner::bottomLeft:
            return "bottomLeft";
        case BubbleCorner::bottomRight:
            return "bottomRight";
    }
    return {};
}

std::optional<ThemeChoice> themeChoiceNamed(std::string_view text) {
    return named(text, std::array{ThemeChoice::system, ThemeChoice::lamplight,
                                  ThemeChoice::daylight, ThemeChoice::sunlight});
}

// The array's length is deduced, so leaving a value out still compiles: without Sound::mine here,
// nameOf would give "mine" but this lookup would return nothing for it.
std::optional<Sound> soundNamed(std::string_view text) {
    return named(text,
                 std::array{Sound::rain, Sound::stream, Sound::ocean, Sound::forest, Sound::piano,
                            Sound::white, Sound::pink, Sound::brown, Sound::mine});
}

std::optional<PauseMusic> pauseMusicNamed(std::string_view text) {
    return named(text, std::array{PauseMusic::off, PauseMusic::breaks, PauseMusic::focus});
}

std::optional<BubbleSize> bubbleSizeNamed(std::string_view text) {
    return named(text, std::array{BubbleSize::small, BubbleSize::medium, BubbleSize::large});
}

std::optional<BubbleCorner> bubbleCornerNamed(std::string_view text) {
    return named(text, std::array{BubbleCorner::topLeft, BubbleCorner::topRight,
                                  BubbleCorner::bottomLeft, BubbleCorner::bottomRight});
}

}  // namespace quill::state
