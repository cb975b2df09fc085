// Gathers what to draw every frame (phase 11) and hands it to the backend. It owns what the
// frame's textures are decoded from, so that backends only ever receive pixels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_system.h"
#include "engine/render/backend.h"
#include "engine/render/texture_cache.h"

namespace eng {

class Engine;
class ParticleEffect;
class Renderer;
class TrailRenderer;

class RenderSystem : public EngineSystem {
public:
    // Textures are read from below assetRoot.
    explicit RenderSystem(Engine& engine, std::string assetRoot = "");
    ~RenderSystem() override;
    static RenderSystem* Current();

    void RenderFrame() override;

    // The null backend until a window installs a real one.
    void SetBackend(RenderBackend* backend) { backend_ = backend ? backend : &null_; }
    RenderBackend& Backend() { return *backend_; }
    const std::string& AssetRoot() const { return assetRoot_; }
    // The UI layer fills this in before drawing (kept opaque here).
    void SetUiDrawList(const void* list) { ui_ = list; }

    TextureCache& Textures() { return textures_; }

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
    NullBackend null_;
    RenderBackend* backend_ = &null_;
    const void* ui_ = nullptr;
    std::vector<Renderer*> renderers_;
    std::vector<TrailRenderer*> trails_;
    std::vector<ParticleEffect*> particles_;
    FrameData frame_;
    std::vector<const Renderer*> warnedNullSlot_;  // one warning per renderer
};

}  // namespace eng
