#pragma once

#include <cstdint>
#include <string>

// The colours of the dark theme that the session runtime sends outside the
// program (the watch payload), as 32-bit ARGB values. They are the dark
// palette's kind fills, kind accents and swatch fills; the theme's palette must
// give the same values. Any thread.
namespace quill::surfaces {

// The fill of a period kind: "focus", "short-break", "long-break",
// "transition"; any other kind is custom.
uint32_t lamplightKindFill(const std::string& kind);

// The accent of a period kind (custom and unknown kinds take the ink colour).
uint32_t lamplightKindAccent(const std::string& kind);

// The fill of a swatch name; an unknown name, "lamp" included, gives the lamp fill.
uint32_t lamplightSwatchFill(const std::string& name);

}  // namespace quill::surfaces
