#include "engine/animation/animator_system.h"

#include <algorithm>

#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"

namespace eng {

namespace {
int ComponentIndex(const Component& c) {
    const auto& list = c.object().Components();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &c) return int(i);
    return int(list.size());
}
}  // namespace

AnimatorSystem* AnimatorSystem::Current() {
    Engine* e = Engine::Current();
    return e ? e->System<AnimatorSystem>() : nullptr;
}

void AnimatorSystem::Add(Animator* a) {
    if (!a || std::find(animators_.begin(), animators_.end(), a) != animators_.end()) return;
    animators_.push_back(a);
    sorted_ = false;
}

void AnimatorSystem::Remove(Animator* a) {
    auto it = std::find(animators_.begin(), animators_.end(), a);
    if (it != animators_.end()) animators_.erase(it);
}

void AnimatorSystem::SortIfNeeded() {
    if (sorted_) return;
    std::stable_sort(animators_.begin(), animators_.end(), [](const Animator* x, const Animator* y) {
        uint64_t ox = x->object().SceneOrder(), oy = y->object().SceneOrder();
        if (ox != oy) return ox < oy;
        return ComponentIndex(*x) < ComponentIndex(*y);
    });
    sorted_ = true;
}

void AnimatorSystem::AnimateFrame() {
    if (animators_.empty()) return;
    SortIfNeeded();
    // Animators enabled during the phase wait for the next frame; ones disabled or destroyed
    // during it are skipped.
    std::vector<Ref<Animator>> local;
    std::vector<Ref<Animator>>& list = animating_ ? local : frame_;
    list.assign(animators_.begin(), animators_.end());
    const bool outer = !animating_;
    animating_ = true;
    const float dt = Time::Delta();
    for (const Ref<Animator>& r : list) {
        Animator* a = r.get();
        if (a && a->system_ == this && a->IsActiveAndEnabled()) a->Update(dt);
    }
    if (outer) {
        animating_ = false;
        list.clear();
    }
}

void AnimatorSystem::ActivationChanged(SceneObject& object, bool active) {
    if (!active) return;  // the animator's OnDisable forgets
    // Values set while the object was inactive do not survive its reactivation; this runs
    // before any OnEnable of the object, so values set from there on are kept.
    for (const auto& c : object.Components())
        if (auto* a = dynamic_cast<Animator*>(c.get())) a->Forget();
}

// Track paths name objects below the animator's own, so a move can change what they name only
// for animators above the place the object left or the place it went to. A stack of blocks
// changing hands leaves every other character's animator bound as it was.
void AnimatorSystem::HierarchyChanged(SceneObject& object, Transform* formerParent) {
    auto rebindAbove = [](Transform* t) {
        for (; t; t = t->Parent())
            for (const auto& c : t->object().Components())
                if (auto* a = dynamic_cast<Animator*>(c.get())) a->Rebind();
    };
    rebindAbove(formerParent);
    rebindAbove(object.transform().Parent());
}

}  // namespace eng
