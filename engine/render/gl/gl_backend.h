// Draws frames with OpenGL 3.3 core (shader sources also compile as GLSL ES 3.00): a shadow
// map from the directional light, opaque meshes, transparent meshes back to front, effects,
// then the UI.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/backend.h"

namespace eng {

class Mesh;

class GlBackend : public RenderBackend {
public:
    // Loads GL through `getProc` and builds the shaders; null with `error` on failure.
    static std::unique_ptr<GlBackend> Create(void* (*getProc)(const char*), std::string& error);
    ~GlBackend() override;

    void Render(const FrameData& frame) override;
    bool Screenshot(const std::string& path) override;
    int GlErrors() const override { return glErrors_; }

    // The UI pass, installed by the UI renderer: called with the frame after the 3D passes.
    using UiPass = std::function<void(const FrameData&)>;
    void SetUiPass(UiPass pass) { uiPass_ = std::move(pass); }

    // Texture by image file name below the assets folder (textures/ or sprites/); 0 when missing.
    unsigned TextureFor(const std::string& file);
    // A texture from RGBA pixels (rows from the top).
    unsigned MakeTexture(int width, int height, const uint8_t* rgba, bool smooth);
    void UpdateTexture(unsigned tex, int x, int y, int width, int height, const uint8_t* rgba);
    // Shader program helper for other passes (the UI).
    unsigned BuildProgram(const char* vertexBody, const char* fragmentBody, std::string& error);
    void CheckErrors(const char* where);

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        uint64_t version = 0;
        int64_t lastUsed = 0;
    };
    struct LitProgram;

    GlBackend() = default;
    bool Init(std::string& error);
    GpuMesh* Upload(const Mesh& mesh);
    void DrawShadows(const FrameData& f, const float* lightViewProj);
    void DrawItems(const FrameData& f, const std::vector<DrawItem>& items, const float* viewProj,
                   const float* lightViewProj, bool transparent);
    void DrawEffects(const FrameData& f, const float* viewProj);
    void EvictUnused();

    std::unique_ptr<LitProgram> lit_;
    unsigned depthProgram_ = 0, effectsProgram_ = 0;
    int depthModel_ = -1, depthLightVP_ = -1;
    int fxViewProj_ = -1, fxFog_ = -1, fxFogColor_ = -1, fxFogRange_ = -1, fxCam_ = -1;
    unsigned shadowFbo_ = 0, shadowTex_ = 0;
    int shadowSize_ = 2048;
    unsigned whiteTex_ = 0;
    unsigned fxVao_ = 0, fxVbo_ = 0;
    size_t fxCapacity_ = 0;
    std::unordered_map<uint64_t, GpuMesh> meshes_;
    std::map<std::string, unsigned> textures_;
    int64_t frameNo_ = 0;
    int glErrors_ = 0;
    bool drewFrame_ = false;
    int width_ = 0, height_ = 0;
    UiPass uiPass_;
};

}  // namespace eng
