/*
 * Keeps lists of registered renderers, trails and particle effects and turns them into one
 * FrameData per frame. RenderFrame advances the effects first, then has BuildFrame collect camera,
 * settings, light and draw items, and passes the result to the backend. AddEffects runs last
 * within BuildFrame and adds triangles for trails and particles. The lists hold plain pointers, so
 * whatever registers has to unregister before it is destroyed.
 */
#include "engine/render/render_system.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/app.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"

namespace eng {

// textures_ is built from the member, as the parameter has been moved from by then; this relies on
// assetRoot_ being declared before textures_.
RenderSystem::RenderSystem(Engine& engine, std::string assetRoot)
    : engine_(engine), assetRoot_(std::move(assetRoot)), textures_(assetRoot_) {}
// Defined here because destroying the unique_ptrs needs the whole FontAtlas type, which the header
// only forward declares.
RenderSystem::~RenderSystem() = default;

namespace {
// The game's copy first, then the build's assets, then the system's font.
std::vector<std::string> FontCandidates(const std::string& assetRoot, const std::string& file) {
    std::vector<std::string> candidates;
    if (!assetRoot.empty()) candidates.push_back(assetRoot + "/fonts/" + file);
#ifdef ARENA_SOURCE_ASSETS
    candidates.push_back(std::string(ARENA_SOURCE_ASSETS) + "/fonts/" + file);
#endif
    candidates.push_back("/usr/share/fonts/truetype/dejavu/" + file);
    return candidates;
}
}  // namespace

FontAtlas& RenderSystem::Font() {
    if (font_) return *font_;
    // Kept even if no candidate opens, so the files are tried and the error logged once; later
    // callers get the unopened atlas.
    font_ = std::make_unique<FontAtlas>();
    std::string error;
    for (const auto& path : FontCandidates(assetRoot_, "DejaVuSans.ttf"))
        if (font_->Open(path, error)) break;
    if (!font_->IsOpen()) Log::Error("text will not be drawn: ", error);
    return *font_;
}

FontAtlas& RenderSystem::BoldFont() {
    if (!boldTried_) {
        boldTried_ = true;
        // Stays local until a file has opened, so a null boldFont_ means the regular face is used;
        // boldTried_ stops a failed search from being repeated.
        auto bold = std::make_unique<FontAtlas>();
        std::string error;
        for (const auto& path : FontCandidates(assetRoot_, "DejaVuSans-Bold.ttf"))
            if (bold->Open(path, error)) break;
        if (bold->IsOpen()) boldFont_ = std::move(bold);
        else Log::Warning("bold text falls back to the regular face: ", error);
    }
    return boldFont_ ? *boldFont_ : Font();
}

RenderSystem* RenderSystem::Current() {
    Engine* e = Engine::Current();
    return e ? e->System<RenderSystem>() : nullptr;
}

// Ignores null and repeats, so registering twice neither draws nor simulates an object twice.
template <class T> static void AddUnique(std::vector<T*>& v, T* p) {
    if (p && std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
}
template <class T> static void Remove(std::vector<T*>& v, T* p) { v.erase(std::remove(v.begin(), v.end(), p), v.end()); }

void RenderSystem::Register(Renderer* r) { AddUnique(renderers_, r); }
void RenderSystem::Unregister(Renderer* r) {
    Remove(renderers_, r);
    // Otherwise a later renderer at the same address would count as already warned about.
    Remove(warnedNullSlot_, static_cast<const Renderer*>(r));
}
void RenderSystem::Register(TrailRenderer* t) { AddUnique(trails_, t); }
void RenderSystem::Unregister(TrailRenderer* t) { Remove(trails_, t); }
void RenderSystem::Register(ParticleEffect* p) { AddUnique(particles_, p); }
void RenderSystem::Unregister(ParticleEffect* p) { Remove(particles_, p); }

void RenderSystem::RenderFrame() {
    // Effects advance every frame, drawn or not.
    const float dt = Time::FrameDelta();
    const double now = Time::Now();
    for (ParticleEffect* p : particles_) p->Simulate(dt);
    for (TrailRenderer* t : trails_) t->Sample(now);
    // With the null backend frame_ is not rebuilt here, so LastFrame keeps its earlier contents.
    if (backend_->IsNull()) return;
    BuildFrame(frame_);
    backend_->Render(frame_);
}

namespace {
// A quad facing the camera, as two triangles.
void Billboard(std::vector<ColorVertex>& out, Vec3 centre, Vec3 right, Vec3 up, float halfW, float halfH, Color c) {
    Vec3 a = centre - right * halfW - up * halfH, b = centre + right * halfW - up * halfH;
    Vec3 d = centre - right * halfW + up * halfH, e = centre + right * halfW + up * halfH;
    for (Vec3 p : {a, b, e, a, e, d}) out.push_back({p, c});
}
}  // namespace

void RenderSystem::AddEffects(FrameData& f) {
    const Transform* cam = nullptr;
    if (Camera* c = Camera::Main()) cam = &c->transform();
    Vec3 camRight = cam ? cam->Right() : Vec3::Right();
    Vec3 camUp = cam ? cam->Up() : Vec3::Up();
    for (TrailRenderer* t : trails_) {
        const auto& pts = t->Points();
        if (pts.size() < 2) continue;
        const double now = Time::Now();
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            // Returns half the width, and the alpha through its reference, by the point's age.
            // With time 2, widths 0.4 to 0 and an age of 0.5, u is 0.25: half of 0.3 is 0.15, and
            // alpha is three quarters of the colour's. A time of 0 gives u = 1 and an invisible
            // trail.
            auto width = [&](const TrailRenderer::Point& p, float& alpha) {
                float u = t->time > 0 ? float((now - p.time) / double(t->time)) : 1.0f;
                u = Clamp01(u);
                alpha = t->color.a * (1.0f - u);
                return LerpF(t->startWidth, t->endWidth, u) * 0.5f;
            };
            float a0, a1;
            float w0 = width(pts[i], a0), w1 = width(pts[i + 1], a1);
            Vec3 p0 = pts[i].position, p1 = pts[i + 1].position;
            Vec3 along = p1 - p0;
            Vec3 toCam = cam ? (cam->Position() - p0) : Vec3::Up();
            // At right angles to both the segment and the line of sight, so the ribbon turns its
            // flat side to the camera. It is zero for a segment without length or one aimed
            // straight at the camera, which is skipped.
            Vec3 side = Cross(along, toCam).Normalized();
            if (side.IsZero()) continue;
            Color c0 = t->color, c1 = t->color;
            c0.a = a0;
            c1.a = a1;
            Vec3 q0 = p0 - side * w0, q1 = p0 + side * w0, q2 = p1 + side * w1, q3 = p1 - side * w1;
            f.effects.push_back({q0, c0});
            f.effects.push_back({q1, c0});
            f.effects.push_back({q2, c1});
            f.effects.push_back({q0, c0});
            f.effects.push_back({q2, c1});
            f.effects.push_back({q3, c1});
        }
    }
    for (ParticleEffect* p : particles_) {
        for (const auto& q : p->Particles()) {
            Color c = q.color;
            // Full strength for the first 70% of life, then a straight fade to nothing: with life
            // 2 and age 1.7 it is 1 − 0.3 / 0.6 = 0.5.
            float fade = q.life > 0 ? 1.0f - Clamp01((q.age - q.life * 0.7f) / (q.life * 0.3f)) : 1.0f;
            c.a *= fade;
            float h = q.size * 0.5f;
            if (p->shape == ParticleEffect::Shape::Confetti) {
                // Spinning paper strips.
                Vec3 r = camRight * std::cos(q.angle) + camUp * std::sin(q.angle);
                Vec3 u = Cross(r, cam ? cam->Forward() : Vec3::Forward()).Normalized();
                // The half height swings between 0.18 and 0.45 of h with the angle, which looks
                // like paper tumbling.
                Billboard(f.effects, q.position, r, u, h, h * 0.45f * (0.4f + 0.6f * std::fabs(std::sin(q.angle * 1.7f))), c);
            } else {
                Billboard(f.effects, q.position, camRight, camUp, h, h, c);
            }
        }
    }
}

void RenderSystem::BuildFrame(FrameData& f) {
    DisplaySize d = App::Display();
    f.width = d.width;
    f.height = d.height;
    f.opaque.clear();
    f.transparent.clear();
    f.effects.clear();
    f.time = float(Time::Now());
    f.ui = ui_;

    Camera* cam = Camera::Main();
    // The camera fields are written only when there is a camera and otherwise keep older values,
    // so hasCamera has to be checked before they are used.
    f.hasCamera = cam != nullptr;
    if (cam) {
        float aspect = Camera::Aspect(f.width, f.height);
        f.view = cam->View();
        f.projection = cam->Projection(aspect);
        f.cameraPosition = cam->transform().Position();
        Vec3 fwd = cam->transform().Forward();
        // Distance along the view to the ground plane y = 0: from height 10 with fwd.y = −0.5 it
        // is 20. A level or upward view uses a fixed 15, which also avoids dividing by nearly
        // zero.
        float t = fwd.y < -1e-3f ? -f.cameraPosition.y / fwd.y : 15.0f;
        f.focus = f.cameraPosition + fwd * std::clamp(t, 0.0f, 60.0f);
    }
    if (auto* rs = engine_.FindFirst<RenderSettings>()) {
        f.skyColor = rs->skyColor;
        f.ambient = rs->ambientColor;
        f.fog = rs->fog;
        f.fogColor = rs->fogColor;
        f.fogStart = rs->fogStart;
        f.fogEnd = rs->fogEnd;
    }
    f.hasLight = false;
    // The first enabled light wins; later ones are ignored.
    for (DirectionalLight* l : engine_.FindAll<DirectionalLight>()) {
        if (!l->Enabled()) continue;
        f.hasLight = true;
        f.lightDirection = l->Direction().Normalized();
        f.lightColor = l->color;
        f.lightIntensity = l->intensity;
        f.shadows = l->shadows;
        f.shadowStrength = l->shadowStrength;
        f.shadowDistance = l->shadowDistance;
        break;
    }

    for (Renderer* r : renderers_) {
        if (!r->IsActiveAndEnabled()) continue;
        const Transform& t = r->transform();
        const Mesh* mesh = nullptr;
        Mat4 model;
        if (auto* mr = dynamic_cast<MeshRenderer*>(r)) mesh = mr->mesh.get();
        else if (auto* sr = dynamic_cast<SkinnedMeshRenderer*>(r)) mesh = sr->mesh.get();
        if (auto* sp = dynamic_cast<SpriteRenderer*>(r)) {
            static const std::shared_ptr<Mesh> quad = Mesh::Quad();
            mesh = quad.get();
            Quat rot = t.Rotation();
            if (sp->billboard && cam) rot = cam->transform().Rotation();
            Vec3 s = t.LossyScale();
            model = Mat4::TRS(t.Position(), rot, {s.x * sp->size.x, s.y * sp->size.y, s.z});
        } else {
            model = Mat4::TRS(t.Position(), t.Rotation(), t.LossyScale());
        }
        if (!mesh) continue;
        const size_t subs = std::max<size_t>(1, mesh->subMeshes.size());
        for (size_t s = 0; s < subs; ++s) {
            DrawItem item;
            item.mesh = mesh;
            item.subMesh = uint32_t(s);
            item.model = model;
            // Sub-meshes beyond the last slot reuse it: three sub-meshes with two slots take slots
            // 0, 1 and 1.
            size_t slot = std::min(s, r->SlotCount() ? r->SlotCount() - 1 : 0);
            item.material = r->SlotCount() ? r->DrawMaterial(slot) : nullptr;
            if (item.material) item.texture = textures_.Get(item.material->texture);
            // The item is still queued without a material; only the log entry is held back after
            // the first, until the renderer unregisters.
            if (!item.material && std::find(warnedNullSlot_.begin(), warnedNullSlot_.end(), r) == warnedNullSlot_.end()) {
                warnedNullSlot_.push_back(r);
                Log::Warning("'", r->object().Name(), "': a renderer slot has no material; drawn in magenta");
            }
            item.castShadows = r->castShadows;
            item.receiveShadows = r->receiveShadows;
            item.depth = cam ? Distance(t.Position(), f.cameraPosition) : 0;
            bool transparent = item.material && (item.material->Transparent() || item.material->color.a < 0.999f);
            (transparent ? f.transparent : f.opaque).push_back(item);
        }
    }
    // Farthest first, because blending needs what lies behind to be drawn already. Without a
    // camera each depth is 0 and the order is unspecified.
    std::sort(f.transparent.begin(), f.transparent.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
    AddEffects(f);
}

}  // namespace eng
