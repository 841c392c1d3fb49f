#pragma once

#include "state/setting_enums.h"

// The bubble's two settings types (kept in the settings by name) and the
// diameter of each size.
namespace quill::desktop {

using state::BubbleCorner;
using state::BubbleSize;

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

}  // namespace quill::desktop
