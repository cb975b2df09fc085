/*
 * Runs timed changes of scale, alpha and floats, alone or chained in sequences. The Tweens
 * functions fill in a TweenState and Launch queues it with the current TweenSystem; the returned
 * Tween shares that same state, so a later SetEase or Kill acts on the running tween. TweenFrame
 * moves the queued states on by the frame time, and a sequence passes its time down to its items
 * itself. States marked done or killed are dropped at the end of the pass.
 */
#include "engine/tween/tween.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/material.h"

namespace eng {

// One struct serves every kind, and kind decides which fields are read. A completing Kill sets
// both done and killed, so killed without done means stopped early.
struct TweenState {
    enum class Kind { Scale, Alpha, Float, Interval, Callback, Sequence } kind = Kind::Interval;
    int64_t durationMicros = 0;
    int64_t elapsedMicros = 0;
    bool started = false;
    bool done = false;
    bool killed = false;
    bool inSequence = false;
    Ease ease = Ease::OutQuad;
    Ref<SceneObject> target;  // the tween dies with it
    bool hasTarget = false;
    // Scale
    Transform* transform = nullptr;
    Vec3 fromScale, toScale;
    // Alpha
    std::shared_ptr<Material> material;
    float fromValue = 0, toValue = 0;
    // Float
    std::function<float()> get;
    std::function<void(float)> set;
    // Callback
    std::function<void()> callback;
    // Sequence
    std::vector<std::shared_ptr<TweenState>> items;
    // Index of the item being played; those before it have finished or were skipped.
    size_t current = 0;
    std::vector<std::function<void()>> onComplete;

    // hasTarget tells a tween made without an owner from one whose owner is destroyed, since
    // target is null in both cases.
    bool TargetGone() const { return hasTarget && !target; }
    // Start values are read here and not when the tween is made, so an item later in a sequence
    // starts from what the earlier ones left behind.
    void Begin() {
        started = true;
        switch (kind) {
            case Kind::Scale: fromScale = transform->LocalScale(); break;
            case Kind::Alpha: fromValue = material->color.a; break;
            case Kind::Float: fromValue = get ? get() : 0.0f; break;
            default: break;
        }
    }
    void Write(float u) {
        float f = ApplyEase(ease, u);
        switch (kind) {
            // Unclamped because OutBack goes past 1 on its way, which a clamped lerp would
            // flatten.
            case Kind::Scale: transform->SetLocalScale(LerpUnclamped(fromScale, toScale, f)); break;
            case Kind::Alpha: material->color.a = fromValue + (toValue - fromValue) * f; break;
            case Kind::Float:
                if (set) set(fromValue + (toValue - fromValue) * f);
                break;
            default: break;
        }
    }
    // Writes the exact end value, free of any rounding from the ease or the lerp.
    void WriteEnd() {
        switch (kind) {
            case Kind::Scale: transform->SetLocalScale(toScale); break;
            case Kind::Alpha: material->color.a = toValue; break;
            case Kind::Float:
                if (set) set(toValue);
                break;
            default: break;
        }
    }
    // Callers set done first, so inside a callback IsActive is already false and Kill returns
    // without doing anything.
    void RunCompletions() {
        // Iterates a copy, because a callback may call OnComplete on this tween and grow the
        // vector; a function added that way is not run by this loop.
        auto list = onComplete;
        for (auto& fn : list) {
            if (killed && !done) break;
            try {
                if (fn) fn();
            } catch (const std::exception& e) {
                Log::Error("tween callback failed: ", e.what());
            }
        }
    }
    // Advances by dt; returns the time left over once finished (negative while running).
    int64_t Advance(int64_t dt);
};

float ApplyEase(Ease e, float u) {
    u = Clamp01(u);
    switch (e) {
        case Ease::Linear: return u;
        case Ease::OutQuad: return 1.0f - (1.0f - u) * (1.0f - u);
        case Ease::InQuad: return u * u;
        case Ease::InOutQuad: return u < 0.5f ? 2 * u * u : 1 - 2 * (1 - u) * (1 - u);
        // Overshoots and settles: u = 0 gives 0, u = 0.5 gives about 1.088 and u = 1 gives 1.
        case Ease::OutBack: {
            const float c1 = 1.70158f, c3 = c1 + 1;
            float v = u - 1;
            return 1 + c3 * v * v * v + c1 * v * v;
        }
    }
    return u;
}

int64_t TweenState::Advance(int64_t dt) {
    if (done || killed) return dt;
    if (TargetGone()) {
        killed = true;
        return -1;
    }
    if (kind == Kind::Sequence) {
        if (!started) started = true;
        // Time an item does not use goes to the next one in the same tick. With one-second items
        // and 0.4 s frames, the third advance brings the first to 1.2 s, so the second begins with
        // 0.2 s already elapsed and no time is lost at the joint.
        int64_t left = dt;
        while (current < items.size()) {
            auto& item = items[current];
            if (!item->started) {
                if (item->TargetGone()) {
                    ++current;
                    continue;
                }
                item->Begin();
            }
            left = item->Advance(left);
            if (item->killed && !item->done) {
                ++current;
                continue;
            }
            // Negative means the item is still running; 0 means it ended exactly now, and the next
            // one begins in this tick.
            if (left < 0) return -1;
            ++current;
            if (killed) return -1;  // a callback killed the sequence
        }
        done = true;
        RunCompletions();
        return left;
    }
    // Takes no time: the whole dt is handed back for the items that follow.
    if (kind == Kind::Callback) {
        done = true;
        try {
            if (callback) callback();
        } catch (const std::exception& e) {
            Log::Error("tween callback failed: ", e.what());
        }
        RunCompletions();
        return dt;
    }
    elapsedMicros += dt;
    // A zero duration always ends here, so the division below never has a zero divisor.
    if (elapsedMicros >= durationMicros) {
        WriteEnd();
        done = true;
        RunCompletions();
        return elapsedMicros - durationMicros;
    }
    Write(float(double(elapsedMicros) / double(durationMicros)));
    return -1;
}

// ---------------------------------------------------------------- handle

void Tween::Kill(bool complete) {
    if (!state_ || state_->done || state_->killed) return;
    if (complete) {
        // The end value is written only for a started tween that is not a sequence; the
        // completions run in either case.
        if (state_->kind != TweenState::Kind::Sequence && state_->started) state_->WriteEnd();
        state_->done = true;
        state_->RunCompletions();
    }
    state_->killed = true;
}

bool Tween::IsActive() const { return state_ && !state_->done && !state_->killed; }

Tween& Tween::SetEase(Ease e) {
    if (state_) state_->ease = e;
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
    if (state_) state_->onComplete.push_back(std::move(fn));
    return *this;
}

// Launch has already queued t on its own. The flag makes TweenFrame pass over it and drop it from
// the list, leaving the sequence to advance it.
Tween& Tween::Append(Tween t) {
    if (!state_ || state_->kind != TweenState::Kind::Sequence || !t.state_) return *this;
    // A tween in a sequence runs only as part of it.
    t.state_->inSequence = true;
    state_->items.push_back(t.state_);
    return *this;
}

Tween& Tween::AppendInterval(float seconds) {
    if (!state_ || state_->kind != TweenState::Kind::Sequence) return *this;
    auto s = std::make_shared<TweenState>();
    s->kind = TweenState::Kind::Interval;
    // A negative length becomes 0, which ends at its first advance.
    s->durationMicros = std::max<int64_t>(0, SecondsToMicros(seconds));
    s->inSequence = true;
    state_->items.push_back(std::move(s));
    return *this;
}

Tween& Tween::AppendCallback(std::function<void()> fn) {
    if (!state_ || state_->kind != TweenState::Kind::Sequence) return *this;
    auto s = std::make_shared<TweenState>();
    s->kind = TweenState::Kind::Callback;
    s->callback = std::move(fn);
    s->inSequence = true;
    state_->items.push_back(std::move(s));
    return *this;
}

// ---------------------------------------------------------------- making tweens

namespace {
// With no current system the caller still gets a handle, but nothing is queued to tick it.
Tween Launch(std::shared_ptr<TweenState> s) {
    if (auto* sys = TweenSystem::Current()) sys->Add(s);
    return Tween(std::move(s));
}
}  // namespace

Tween Tweens::Scale(Transform& target, Vec3 end, float seconds) {
    auto s = std::make_shared<TweenState>();
    s->kind = TweenState::Kind::Scale;
    // A raw pointer, so the Ref to its object below is what tells a tick that the transform is
    // still there.
    s->transform = &target;
    s->target = &target.object();
    s->hasTarget = true;
    s->toScale = end;
    s->durationMicros = std::max<int64_t>(0, SecondsToMicros(seconds));
    return Launch(std::move(s));
}

Tween Tweens::FadeAlpha(const std::shared_ptr<Material>& material, float endAlpha, float seconds, SceneObject* owner) {
    auto s = std::make_shared<TweenState>();
    s->kind = TweenState::Kind::Alpha;
    s->material = material;
    s->toValue = endAlpha;
    s->durationMicros = std::max<int64_t>(0, SecondsToMicros(seconds));
    if (owner) {
        s->target = owner;
        s->hasTarget = true;
    }
    // Born killed when there is no material: TweenFrame skips it and then drops it.
    if (!material) s->killed = true;
    return Launch(std::move(s));
}

// An empty getter starts from 0 and an empty setter discards the values; the time still runs and
// the completions still fire.
Tween Tweens::Float(std::function<float()> get, std::function<void(float)> set, float end, float seconds,
                    SceneObject* owner) {
    auto s = std::make_shared<TweenState>();
    s->kind = TweenState::Kind::Float;
    s->get = std::move(get);
    s->set = std::move(set);
    s->toValue = end;
    s->durationMicros = std::max<int64_t>(0, SecondsToMicros(seconds));
    if (owner) {
        s->target = owner;
        s->hasTarget = true;
    }
    return Launch(std::move(s));
}

Tween Tweens::Sequence() {
    auto s = std::make_shared<TweenState>();
    s->kind = TweenState::Kind::Sequence;
    return Launch(std::move(s));
}

int Tweens::ActiveCount() {
    auto* sys = TweenSystem::Current();
    return sys ? sys->ActiveCount() : 0;
}

// ---------------------------------------------------------------- system

TweenSystem* TweenSystem::Current() {
    Engine* e = Engine::Current();
    return e ? e->System<TweenSystem>() : nullptr;
}

void TweenSystem::Add(std::shared_ptr<TweenState> t) { running_.push_back(std::move(t)); }

// A sequence counts as one however many items it holds, and tweens waiting for their first tick
// count too.
int TweenSystem::ActiveCount() const {
    int n = 0;
    for (const auto& t : running_)
        if (!t->done && !t->killed && !t->inSequence) ++n;
    return n;
}

void TweenSystem::TweenFrame() {
    if (running_.empty()) return;
    const int64_t dt = Time::Current().frameDtMicros;
    // Tweens made by callbacks during this pass are appended and tick in this pass too.
    for (size_t i = 0; i < running_.size(); ++i) {
        // Holds its own reference: a callback may add tweens, and the vector's growth would
        // invalidate a reference into it.
        std::shared_ptr<TweenState> t = running_[i];
        if (t->inSequence || t->done || t->killed) continue;
        // Must come before Begin, which reads through the raw transform pointer.
        if (t->TargetGone()) {
            t->killed = true;
            continue;
        }
        if (!t->started) {
            t->Begin();
            // Advancing by 0 writes the start value, ends a zero-length tween at once and runs the
            // callbacks at the head of a sequence.
            t->Advance(0);
            continue;
        }
        t->Advance(dt);
    }
    // Erased only after the loop, as removing entries during it would shift the indices.
    std::erase_if(running_, [](const std::shared_ptr<TweenState>& t) { return t->done || t->killed || t->inSequence; });
}

}  // namespace eng
