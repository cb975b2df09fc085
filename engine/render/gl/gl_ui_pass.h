// Draws the frame's UI batch on top of the 3D frame: world-space runs (labels placed in the
// world) through the camera, then screen runs in display pixels. Everything was laid out when
// the batch was built; this pass uploads the vertices and the textures the runs name, and
// draws each run with its texture and clip rect.
#pragma once

#include <memory>
#include <string>

namespace eng {

class GlBackend;
struct FrameData;

class GlUiPass {
public:
    // Installs itself as the backend's UI pass.
    static std::unique_ptr<GlUiPass> Create(GlBackend& backend, std::string& error);
    ~GlUiPass();

    void Draw(const FrameData& frame);

private:
    explicit GlUiPass(GlBackend& b) : backend_(b) {}
    bool Init(std::string& error);

    GlBackend& backend_;
    unsigned program_ = 0, vao_ = 0, vbo_ = 0;
    int uTransform_ = -1, uTex_ = -1;
    unsigned white_ = 0;
    size_t capacity_ = 0;
};

}  // namespace eng
