// Tweens: a transform's local scale, a material's main-colour alpha, and sequences of them
// with intervals and callbacks. A tween starts at the first tween phase after it is made
// (the current one when made inside that phase): that tick takes the start value and advances
// by 0; later ticks advance by the frame dt. Durations and elapsed time are microseconds, so
// three chained one-second pops take exactly three seconds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/engine_system.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace eng {

class Material;
class SceneObject;
class Transform;

enum class Ease { Linear, OutQuad, InQuad, InOutQuad, OutBack };
float ApplyEase(Ease e, float u);

struct TweenState;

// A handle to a tween or a sequence; empty handles do nothing.
class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<TweenState> s) : state_(std::move(s)) {}

    // Stops without writing the end value; callbacks do not run unless complete is true.
    void Kill(bool complete = false);
    bool IsActive() const;
    explicit operator bool() const { return static_cast<bool>(state_); }

    Tween& SetEase(Ease e);
    // Runs after the end value is written. With an owner, skipped once the owner is destroyed.
    Tween& OnComplete(std::function<void()> fn);
    template <class O> Tween& OnComplete(std::function<void()> fn, const Ref<O>& owner) {
        auto block = owner.Block();
        return OnComplete([fn = std::move(fn), block] {
            if (!block || block->alive) fn();
        });
    }

    // Sequences.
    Tween& Append(Tween t);
    Tween& AppendInterval(float seconds);
    Tween& AppendCallback(std::function<void()> fn);

    const std::shared_ptr<TweenState>& State() const { return state_; }

private:
    std::shared_ptr<TweenState> state_;
};

class Tweens {
public:
    // Local scale from its value at the first tick to `end`.
    static Tween Scale(Transform& target, Vec3 end, float seconds);
    // Alpha of the material's main colour. `owner` is the object the material belongs to: the
    // tween dies silently with it.
    static Tween FadeAlpha(const std::shared_ptr<Material>& material, float endAlpha, float seconds,
                           SceneObject* owner);
    // A generic float (UI canvas-group alphas and the like) through a getter and a setter.
    static Tween Float(std::function<float()> get, std::function<void(float)> set, float end, float seconds,
                       SceneObject* owner);
    static Tween Sequence();
    static int ActiveCount();
};

class TweenSystem : public EngineSystem {
public:
    explicit TweenSystem(Engine&) {}
    static TweenSystem* Current();
    void TweenFrame() override;
    void Add(std::shared_ptr<TweenState> t);
    int ActiveCount() const;

private:
    std::vector<std::shared_ptr<TweenState>> running_;
    bool ticking_ = false;
};

}  // namespace eng
