// Trails behind moving objects and particle bursts (confetti, splashes).
#pragma once

#include <deque>
#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

// A fading ribbon behind its object while the object is active.
class TrailRenderer : public Component {
public:
    float time = 0.35f;  // seconds a point lives
    float startWidth = 0.15f;
    float endWidth = 0.0f;
    Color color{1, 1, 1, 0.8f};
    float minVertexDistance = 0.05f;
    static void Describe(Fields<TrailRenderer>& f);

    struct Point {
        Vec3 position;
        double time;
    };
    const std::deque<Point>& Points() const { return points_; }
    void Clear() { points_.clear(); }
    void Sample(double now);  // called once per frame by the renderer

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::deque<Point> points_;
};

// Plays a burst when its object becomes active (or on Play()).
class ParticleEffect : public Component {
public:
    enum class Shape { Sphere, Cone, Confetti };
    int count = 40;
    float lifetime = 1.2f;
    float speed = 4.0f;
    float speedJitter = 0.5f;  // share of speed
    float size = 0.12f;
    float gravity = 1.0f;      // multiple of the world's gravity
    float drag = 0.5f;
    float coneAngle = 35.0f;   // Cone: spread about the object's up axis
    Shape shape = Shape::Sphere;
    bool worldSpace = true;
    bool playOnEnable = true;
    std::vector<Color> colors{Color::White()};
    static void Describe(Fields<ParticleEffect>& f);

    struct Particle {
        Vec3 position, velocity;
        Color color;
        float age, life, size, spin, angle;
    };
    void Play();
    void Stop() { particles_.clear(); }
    bool IsPlaying() const { return !particles_.empty(); }
    const std::vector<Particle>& Particles() const { return particles_; }
    void Simulate(float dt);  // called once per frame by the renderer

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<Particle> particles_;
};

}  // namespace eng
