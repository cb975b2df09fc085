// Gathers what to draw every frame (phase 11) and hands it to the backend. It owns what the
// frame's data is decoded from: the textures below the asset folder and the UI font, so that
// backends only ever receive pixels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_system.h"
#include "engine/render/backend.h"
#include "engine/render/texture_cache.h"

namespace eng {

class Engine;
class FontAtlas;
class ParticleEffect;
class Renderer;
class TrailRenderer;

class RenderSystem : public EngineSystem {
public:
    // Textures and the UI font are read from below assetRoot.
    explicit RenderSystem(Engine& engine, std::string assetRoot = "");
    ~RenderSystem() override;
    static RenderSystem* Current();

    void RenderFrame() override;

    // The null backend until a window installs a real one.
    void SetBackend(RenderBackend* backend) { backend_ = backend ? backend : &null_; }
    RenderBackend& Backend() { return *backend_; }
    const std::string& AssetRoot() const { return assetRoot_; }
    // The UI layer hands its batch over before drawing, in the same phase; it keeps it alive.
    void SetUiBatch(const UiBatch* batch) { ui_ = batch; }

    TextureCache& Textures() { return textures_; }
    // The UI font, opened on first use: the asset folder's fonts/DejaVuSans.ttf, then the
    // build's copy, then the system's. Headless runs never ask, and never read it.
    FontAtlas& Font();
    // The bold face, found the same way as fonts/DejaVuSans-Bold.ttf; the regular face stands
    // in when no bold file can be read.
    FontAtlas& BoldFont();

    void Register(Renderer* r);
    void Unregister(Renderer* r);
    void Register(TrailRenderer* t);
    void Unregister(TrailRenderer* t);
    void Register(ParticleEffect* p);
    void Unregister(ParticleEffect* p);

    // Builds the frame without drawing it (also used by tests and the null backend).
    void BuildFrame(FrameData& out);
    const FrameData& LastFrame() const { return frame_; }

private:
    void AddEffects(FrameData& f);

    Engine& engine_;
    std::string assetRoot_;
    TextureCache textures_;
    std::unique_ptr<FontAtlas> font_;
    std::unique_ptr<FontAtlas> boldFont_;
    bool boldTried_ = false;
    NullBackend null_;
    RenderBackend* backend_ = &null_;
    const UiBatch* ui_ = nullptr;
    std::vector<Renderer*> renderers_;
    std::vector<TrailRenderer*> trails_;
    std::vector<ParticleEffect*> particles_;
    FrameData frame_;
    std::vector<const Renderer*> warnedNullSlot_;  // one warning per renderer
};

}  // namespace eng
