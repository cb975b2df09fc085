// What a frame hands to the drawing backend, and the backend interface. The null backend
// draws nothing (headless runs); the GL backend draws into the window. A frame holds only
// decoded data (meshes, textures, the UI batch): backends upload and draw, and never read files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/matrix.h"
#include "engine/render/image.h"

namespace eng {

class Material;
class Mesh;
class Texture;
struct UiBatch;

struct DrawItem {
    const Mesh* mesh = nullptr;
    uint32_t subMesh = 0;
    Mat4 model;
    const Material* material = nullptr;  // null: draw with the visible fallback
    const Texture* texture = nullptr;    // the material's image, decoded; null: none
    bool castShadows = true;
    bool receiveShadows = true;
    float depth = 0;  // distance from the camera, for sorting transparent items
};

// Coloured triangles built on the CPU each frame (trails, particles).
struct ColorVertex {
    Vec3 position;
    Color color;
};

struct FrameData {
    int width = 0, height = 0;  // drawable pixels
    bool hasCamera = false;
    Mat4 view, projection;
    Vec3 cameraPosition;
    Vec3 focus;  // where the camera looks at on the ground, centre of the shadowed area
    Color skyColor{0.55f, 0.78f, 0.95f, 1};
    Color ambient{0.45f, 0.47f, 0.52f, 1};
    bool fog = false;
    Color fogColor;
    float fogStart = 0, fogEnd = 0;
    bool hasLight = false;
    Vec3 lightDirection{0, -1, 0};
    Color lightColor = Color::White();
    float lightIntensity = 1;
    bool shadows = false;
    float shadowStrength = 0.6f;
    float shadowDistance = 20;
    float time = 0;
    std::vector<DrawItem> opaque;
    std::vector<DrawItem> transparent;  // back to front
    std::vector<ColorVertex> effects;   // triangles, alpha blended
    const UiBatch* ui = nullptr;        // canvases and world labels, drawn last
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual bool IsNull() const { return false; }
    virtual void Render(const FrameData& frame) = 0;
    // The pixels of the frame drawn last, rows from the top; false when nothing was drawn.
    virtual bool ReadFrame(Image& out) = 0;
    virtual int GlErrors() const { return 0; }

    // The frame drawn last, written as a PNG; false (logged) when nothing was drawn or the
    // file cannot be written.
    bool Screenshot(const std::string& path);
};

class NullBackend : public RenderBackend {
public:
    bool IsNull() const override { return true; }
    void Render(const FrameData&) override {}
    bool ReadFrame(Image&) override { return false; }
};

}  // namespace eng
