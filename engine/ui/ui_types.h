// Small value types shared by UI elements and the draw list.
#pragma once

#include "engine/assets/reflect.h"

namespace eng {

// Where text sits in its rect: left/center/right × top/middle/bottom.
enum class TextAlign { TopLeft, TopCenter, TopRight, MiddleLeft, MiddleCenter, MiddleRight, BottomLeft, BottomCenter, BottomRight };

// 0 left, 0.5 center, 1 right.
inline float HorizontalOf(TextAlign a) { return float(int(a) % 3) * 0.5f; }
// 0 bottom, 0.5 middle, 1 top.
inline float VerticalOf(TextAlign a) { return 1.0f - float(int(a) / 3) * 0.5f; }

enum class ImageType { Simple, Filled };

// How a filled image shows its fill amount.
enum class FillMethod {
    HorizontalLeft,   // grows from the left edge
    HorizontalRight,  // grows from the right edge
    Radial360,        // a clockwise sweep starting at the top
};

}  // namespace eng

ENG_ENUM(eng::TextAlign, {"TopLeft", eng::TextAlign::TopLeft}, {"TopCenter", eng::TextAlign::TopCenter},
         {"TopRight", eng::TextAlign::TopRight}, {"MiddleLeft", eng::TextAlign::MiddleLeft},
         {"MiddleCenter", eng::TextAlign::MiddleCenter}, {"MiddleRight", eng::TextAlign::MiddleRight},
         {"BottomLeft", eng::TextAlign::BottomLeft}, {"BottomCenter", eng::TextAlign::BottomCenter},
         {"BottomRight", eng::TextAlign::BottomRight});
ENG_ENUM(eng::ImageType, {"Simple", eng::ImageType::Simple}, {"Filled", eng::ImageType::Filled});
ENG_ENUM(eng::FillMethod, {"HorizontalLeft", eng::FillMethod::HorizontalLeft},
         {"HorizontalRight", eng::FillMethod::HorizontalRight}, {"Radial360", eng::FillMethod::Radial360});
