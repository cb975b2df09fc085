// The 2D part of a frame as the UI layer hands it to the renderer: triangles already laid out
// (image quads, fills, glyph quads from the font atlas, sprite cells of an image), in runs that
// share a texture, a coordinate space and a clip rect. Backends upload it and draw the runs in
// order; every decision about what shows where was made when the batch was built.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace eng {

class Texture;

struct UiVertex {
    Vec3 position;
    Vec2 uv;
    Color color;
};
static_assert(sizeof(UiVertex) == 9 * sizeof(float), "uploaded as it is");

// World: positions in world units, seen through the frame's camera (labels above characters).
// Screen: display pixels from the bottom-left corner, z = 0 (canvases).
enum class UiSpace { World, Screen };

// Display pixels from the bottom-left corner.
struct UiClipRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const UiClipRect&) const = default;
};

struct UiRun {
    UiSpace space = UiSpace::Screen;
    const Texture* texture = nullptr;  // null: plain colour
    bool clipped = false;              // false: the whole drawable
    UiClipRect clip;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;  // a multiple of three
};

struct UiBatch {
    std::vector<UiVertex> vertices;  // triangles
    std::vector<UiRun> runs;         // in draw order; world runs come first

    void Clear() {
        vertices.clear();
        runs.clear();
    }
    bool Empty() const { return vertices.empty(); }

    // What the next triangles are drawn with. The last run goes on when it matches, so runs
    // only break where the texture, the space or the clip changes.
    void Use(UiSpace space, const Texture* texture, const UiClipRect* clip = nullptr);
    void Triangle(const UiVertex& a, const UiVertex& b, const UiVertex& c);
    // Corners in order around the quad: triangles a b c and a c d.
    void Quad(const UiVertex& a, const UiVertex& b, const UiVertex& c, const UiVertex& d);
};

}  // namespace eng
