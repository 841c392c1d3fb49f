#pragma once

#include <optional>
#include <string_view>

// The bubble's two settings types, stored by name in the settings.
namespace quill::desktop {

// The bubble's size; each has its diameter in logical pixels.
enum class BubbleSize { small, medium, large };

// The work-area corner that the bubble sits in.
enum class BubbleCorner { topLeft, topRight, bottomLeft, bottomRight };

// 112, 140 and 176 logical pixels.
constexpr int diameterOf(BubbleSize size) {
    switch (size) {
        case BubbleSize::small:
            return 112;
        case BubbleSize::medium:
            return 140;
        case BubbleSize::large:
            return 176;
    }
    return 140;
}

constexpr std::string_view nameOf(BubbleCorner corner) {
    switch (corner) {
        case BubbleCorner::topLeft:
            return "topLeft";
        case BubbleCorner::topRight:
            return "topRight";
        case BubbleCorner::bottomLeft:
            return "bottomLeft";
        case BubbleCorner::bottomRight:
            return "bottomRight";
    }
    return "bottomRight";
}

}  // namespace quill::desktop
