// Draws frames with OpenGL 3.3 core (shader sources also compile as GLSL ES 3.00): a shadow
// map from the directional light, opaque meshes, transparent meshes back to front, effects,
// then the UI.
#pragma once

#include <array>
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
class Texture;

namespace gldetail {
struct Instance {
    float model[16];
    float color[4];
};

// What can share one instanced draw.
struct BatchKey {
    uint64_t mesh;
    uint32_t subMesh;
    int mode;
    unsigned texture;
    float emission[3];
    float arc;
    bool receive;
    bool operator==(const BatchKey& o) const {
        return mesh == o.mesh && subMesh == o.subMesh && mode == o.mode && texture == o.texture &&
               emission[0] == o.emission[0] && emission[1] == o.emission[1] && emission[2] == o.emission[2] &&
               arc == o.arc && receive == o.receive;
    }
    bool operator<(const BatchKey& o) const {
        if (mesh != o.mesh) return mesh < o.mesh;
        if (subMesh != o.subMesh) return subMesh < o.subMesh;
        if (mode != o.mode) return mode < o.mode;
        if (texture != o.texture) return texture < o.texture;
        for (int i = 0; i < 3; ++i)
            if (emission[i] != o.emission[i]) return emission[i] < o.emission[i];
        if (arc != o.arc) return arc < o.arc;
        return receive < o.receive;
    }
};

}  // namespace gldetail

class GlBackend : public RenderBackend {
public:
    // Which shading language the programs are written in. Every shader body is shared: only the
    // version and precision lines differ. GL ES 3.00 is the phone build's; a desktop context
    // with ES 3 compatibility accepts it too, which is how the desktop build checks its shaders.
    enum class ShaderDialect { Native, Glsl330, Es300 };
    // Loads GL through `getProc` and builds the shaders; null with `error` on failure.
    static std::unique_ptr<GlBackend> Create(void* (*getProc)(const char*), std::string& error,
                                             ShaderDialect dialect = ShaderDialect::Native);
    ~GlBackend() override;

    void Render(const FrameData& frame) override;
    bool ReadFrame(Image& out) override;
    int GlErrors() const override { return glErrors_; }

    // The UI pass, installed by GlUiPass: called with the frame after the 3D passes.
    using UiPass = std::function<void(const FrameData&)>;
    void SetUiPass(UiPass pass) { uiPass_ = std::move(pass); }

    // The GPU copy of decoded pixels, uploaded on first use and again when their version moves
    // on; 0 for none.
    unsigned TextureFor(const Texture* texture);
    // A texture from RGBA pixels (rows from the top).
    unsigned MakeTexture(int width, int height, const uint8_t* rgba, bool smooth);
    void UpdateTexture(unsigned tex, int x, int y, int width, int height, const uint8_t* rgba);
    // Shader program helper for other passes (the UI).
    unsigned BuildProgram(const char* vertexBody, const char* fragmentBody, std::string& error);
    // Fills a per-frame vertex buffer (bound to GL_ARRAY_BUFFER here). Its storage is orphaned on
    // every upload: writing into storage an earlier draw still reads would make the driver wait
    // for that draw. `capacity` grows by doubling and is kept by the caller.
    static void StreamToBuffer(unsigned vbo, size_t& capacity, const void* data, size_t bytes);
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
    bool InitLit(LitProgram& program, int mode, bool textured, std::string& error);
    GpuMesh* Upload(const Mesh& mesh);
    void DrawShadows(const FrameData& f, const float* lightViewProj);
    void DrawItems(const FrameData& f, const std::vector<DrawItem>& items, const float* viewProj,
                   const float* lightViewProj, bool transparent);
    void DrawEffects(const FrameData& f, const float* viewProj);
    void EvictUnused();
    void BindInstances(size_t firstInstance);
    void UploadInstances(const void* data, size_t bytes);

    std::array<std::unique_ptr<LitProgram>, 8> lit_;  // by shading mode and texturing
    unsigned depthProgram_ = 0, effectsProgram_ = 0;
    int depthLightVP_ = -1;
    int fxViewProj_ = -1, fxFog_ = -1, fxFogColor_ = -1, fxFogRange_ = -1, fxCam_ = -1;
    unsigned shadowFbo_ = 0, shadowTex_ = 0;
    int shadowSize_ = 1024;
    unsigned instanceVbo_ = 0;
    size_t instanceCapacity_ = 0;
    unsigned whiteTex_ = 0;
    unsigned fxVao_ = 0, fxVbo_ = 0;
    size_t fxCapacity_ = 0;
    std::unordered_map<uint64_t, GpuMesh> meshes_;
    struct GpuTexture {
        unsigned id = 0;
        uint64_t version = 0;
        int width = 0, height = 0;
    };
    std::unordered_map<uint64_t, GpuTexture> textures_;  // by Texture::Id()
    int64_t frameNo_ = 0;
    int glErrors_ = 0;
    bool esShaders_ = false;
    bool drewFrame_ = false;
    int width_ = 0, height_ = 0;
    UiPass uiPass_;
    // Reused every frame.
    std::vector<gldetail::Instance> instances_;
    std::vector<std::pair<gldetail::BatchKey, size_t>> keyed_;
    std::vector<std::pair<std::pair<uint64_t, uint32_t>, const DrawItem*>> shadowOrder_;
};

}  // namespace eng
