/*
 * Keeps the CPU-side state of trails and particle bursts. Enabling a component registers it with
 * the render system, and disabling it drops its points or particles. Sample grows and trims a
 * trail from the transform's position, while Play appends a burst that Simulate then moves and
 * expires; both rely on the caller for the time.
 */
#include "engine/render/effects.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/render/render_system.h"

ENG_ENUM(eng::ParticleEffect::Shape, {"Sphere", eng::ParticleEffect::Shape::Sphere},
         {"Cone", eng::ParticleEffect::Shape::Cone}, {"Confetti", eng::ParticleEffect::Shape::Confetti});

namespace eng {

void TrailRenderer::Describe(Fields<TrailRenderer>& f) {
    f.Field("time", &TrailRenderer::time)
        .Field("startWidth", &TrailRenderer::startWidth)
        .Field("endWidth", &TrailRenderer::endWidth)
        .Field("color", &TrailRenderer::color)
        .Field("minVertexDistance", &TrailRenderer::minVertexDistance);
}
void ParticleEffect::Describe(Fields<ParticleEffect>& f) {
    f.Field("count", &ParticleEffect::count)
        .Field("lifetime", &ParticleEffect::lifetime)
        .Field("speed", &ParticleEffect::speed)
        .Field("speedJitter", &ParticleEffect::speedJitter)
        .Field("size", &ParticleEffect::size)
        .Field("gravity", &ParticleEffect::gravity)
        .Field("drag", &ParticleEffect::drag)
        .Field("coneAngle", &ParticleEffect::coneAngle)
        .Field("shape", &ParticleEffect::shape)
        .Field("worldSpace", &ParticleEffect::worldSpace)
        .Field("playOnEnable", &ParticleEffect::playOnEnable)
        .Field("colors", &ParticleEffect::colors);
}
ENG_COMPONENT(TrailRenderer);
ENG_COMPONENT(ParticleEffect);

namespace {
RenderSystem* SystemOf(const Component& c) {
    return c.object().World() ? c.object().World()->System<RenderSystem>() : nullptr;
}
}  // namespace

void TrailRenderer::OnEnable() {
    // Old points would otherwise join the place where the trail stopped to the place where it
    // starts again.
    points_.clear();
    if (auto* r = SystemOf(*this)) r->Register(this);
}
void TrailRenderer::OnDisable() {
    points_.clear();
    if (auto* r = SystemOf(*this)) r->Unregister(this);
}

// Points are stored oldest first, so expiry only has to look at the front.
void TrailRenderer::Sample(double now) {
    while (!points_.empty() && now - points_.front().time > double(time)) points_.pop_front();
    Vec3 p = transform().Position();
    // Distance is measured from the last stored point, so slow movement adds up: with a minimum of
    // 0.1 and steps of 0.04, the third step adds a point. Until then only the newest point's time
    // is refreshed, which keeps it alive while the object rests.
    if (points_.empty() || Distance(points_.back().position, p) >= minVertexDistance) points_.push_back({p, now});
    else points_.back().time = now;
    if (points_.size() > 512) points_.pop_front();
}

void ParticleEffect::OnEnable() {
    if (auto* r = SystemOf(*this)) r->Register(this);
    if (playOnEnable) Play();
}
void ParticleEffect::OnDisable() {
    particles_.clear();
    if (auto* r = SystemOf(*this)) r->Unregister(this);
}

void ParticleEffect::Play() {
    const Transform& t = transform();
    Vec3 origin = t.Position();
    Vec3 up = t.Up();
    // The limit is per call; repeated calls add to the particles still alive.
    int n = std::clamp(count, 0, 2000);
    for (int i = 0; i < n; ++i) {
        Vec3 dir;
        switch (shape) {
            case Shape::Sphere: dir = Random::OnUnitSphere(); break;
            case Shape::Cone:
            case Shape::Confetti: {
                // a tilts away from up and b turns around it, so a coneAngle of 30 gives a cone 60
                // degrees wide.
                float a = Random::Value(0, coneAngle) * kDeg2Rad;
                float b = Random::Value(0, 360) * kDeg2Rad;
                // The cross product with a nearly parallel axis is close to zero and cannot be
                // normalized reliably, hence the switch to Right when up is almost vertical.
                Vec3 side = Cross(up, std::fabs(up.y) < 0.9f ? Vec3::Up() : Vec3::Right()).Normalized();
                Vec3 side2 = Cross(up, side);
                dir = (up * std::cos(a) + (side * std::cos(b) + side2 * std::sin(b)) * std::sin(a)).Normalized();
                break;
            }
        }
        // Speed 4 with a jitter of 0.25 gives 3 to 5.
        float s = speed * (1.0f + Random::Value(-speedJitter, speedJitter));
        Color c = colors.empty() ? Color::White() : colors[size_t(Random::Range(int(colors.size())))];
        Particle p;
        p.position = origin;
        p.velocity = dir * s;
        p.color = c;
        p.age = 0;
        // Varied lifetimes make the burst thin out instead of vanishing all at once.
        p.life = lifetime * Random::Value(0.7f, 1.0f);
        p.size = size * Random::Value(0.7f, 1.3f);
        p.spin = Random::Value(-8, 8);
        p.angle = Random::Value(0, 6.28f);
        particles_.push_back(p);
    }
}

void ParticleEffect::Simulate(float dt) {
    if (particles_.empty()) return;
    // Without the floor, a drag of 5 and a dt of 0.3 would give -0.5 and reverse the motion.
    const float damp = std::max(0.0f, 1.0f - drag * dt);
    for (auto& p : particles_) {
        p.age += dt;
        // Gravity is a multiplier along world Y: 0 floats and a negative value rises. Velocity is
        // updated before position, so the new speed already counts in this step.
        p.velocity.y -= 9.81f * gravity * dt;
        p.velocity *= damp;
        p.position += p.velocity * dt;
        p.angle += p.spin * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

}  // namespace eng
