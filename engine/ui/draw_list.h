// What the UI draws this frame, built after layout in the render phase: screen canvases in draw
// order (sort order, then scene order; inside a canvas, the hierarchy in pre-order), then the
// world-space labels. The UI batch builder turns it into the renderer's batch.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/sprite_set.h"
#include "engine/ui/ui_geometry.h"
#include "engine/ui/ui_types.h"

namespace eng {

class Canvas;
class SceneObject;

struct UiDrawItem {
    enum class Kind { Quad, Text };
    Kind kind = Kind::Quad;
    int canvas = 0;                       // index into UiDrawList::canvases
    const SceneObject* object = nullptr;  // the element; identifies it during this frame only
    UiBox box;                            // the element's rect in its own layout space (canvas units)
    Affine2 toPixels;                     // that layout space to display pixels
    std::array<Vec2, 4> corners{};        // in pixels: bottom-left, bottom-right, top-right, top-left
    Color color;                          // alpha already multiplied by the canvas groups above

    // Quads (images).
    std::shared_ptr<const SpriteSet> sprite;  // null: a plain coloured quad
    int spriteIndex = -1;
    ImageType imageType = ImageType::Simple;
    FillMethod fillMethod = FillMethod::HorizontalLeft;
    float fillAmount = 1;  // in [0, 1]

    // Text.
    std::shared_ptr<const TextRuns> runs;
    std::string font;
    float fontSize = 0;  // canvas units
    TextAlign alignment = TextAlign::MiddleCenter;

    // The sprite cell to draw, or null for a plain quad.
    const SpriteCell* Cell() const { return sprite ? sprite->Cell(spriteIndex) : nullptr; }

    // Back to a plain white quad, keeping the string's storage (items are reused frame to frame).
    void Reset() {
        kind = Kind::Quad;
        color = Color::White();
        sprite.reset();
        spriteIndex = -1;
        imageType = ImageType::Simple;
        fillMethod = FillMethod::HorizontalLeft;
        fillAmount = 1;
        runs.reset();
        font.clear();
        fontSize = 0;
        alignment = TextAlign::MiddleCenter;
    }
};

struct UiDrawCanvas {
    const Canvas* canvas = nullptr;
    int sortOrder = 0;
    float scale = 1;  // pixels per canvas unit
    Vec2 size;        // canvas units
    int firstItem = 0;
    int itemCount = 0;
};

// A label in the world: drawn in the plane of its transform, `size` label units wide and high,
// each label unit `worldScale` world units at scale 1.
struct UiWorldLabel {
    const SceneObject* object = nullptr;
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    Vec2 size;
    Vec2 pivot{0.5f, 0.5f};
    float worldScale = 0.01f;
    std::shared_ptr<const TextRuns> runs;
    std::string font;
    float fontSize = 0;  // label units
    Color color;
    TextAlign alignment = TextAlign::MiddleCenter;
};

struct UiDrawList {
    int64_t frame = -1;  // Time::Frame() when built
    int displayWidth = 0;
    int displayHeight = 0;
    std::vector<UiDrawCanvas> canvases;
    std::vector<UiDrawItem> items;
    std::vector<UiWorldLabel> worldLabels;

    void Clear() {
        canvases.clear();
        items.clear();
        worldLabels.clear();
    }
};

}  // namespace eng
