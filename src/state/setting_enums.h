#pragma once

#include <optional>
#include <string_view>

// The enumerations that the settings hold, each stored by its value's name.
// Their behaviour (sounds, music pause, the desktop bubble) belongs to the
// run followers and the desktop; the names here are the stored form.
namespace quill::state {

// The theme the user chose: `system` follows the platform's light or dark mode,
// the other three name the app's own themes.
enum class ThemeChoice { system, lamplight, daylight, sunlight };

// The ambient sounds of a run.
enum class Sound { rain, stream, ocean, forest, piano, white, pink, brown, mine };

// Which periods pause other music.
enum class PauseMusic { off, breaks, focus };

// The size of the desktop bubble.
enum class BubbleSize { small, medium, large };

// The screen corner the desktop bubble sits in.
enum class BubbleCorner { topLeft, topRight, bottomLeft, bottomRight };

// The value's name ("lamplight", "rain", "bottomRight", ...). Any thread.
std::string_view nameOf(ThemeChoice value);
std::string_view nameOf(Sound value);
std::string_view nameOf(PauseMusic value);
std::string_view nameOf(BubbleSize value);
std::string_view nameOf(BubbleCorner value);

// The value whose name equals `text` exactly, or nothing. Any thread.
std::optional<ThemeChoice> themeChoiceNamed(std::string_view text);
std::optional<Sound> soundNamed(std::string_view text);
std::optional<PauseMusic> pauseMusicNamed(std::string_view text);
std::optional<BubbleSize> bubbleSizeNamed(std::string_view text);
std::optional<BubbleCorner> bubbleCornerNamed(std::string_view text);

}  // namespace quill::state
