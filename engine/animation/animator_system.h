// The animator layer of the frame: updates every active, enabled animator in phase 8, in scene
// order, with the frame's dt. Animators register themselves while enabled.
#pragma once

#include <vector>

#include "engine/core/engine_system.h"
#include "engine/core/handle.h"

namespace eng {

class Animator;
class Engine;

class AnimatorSystem : public EngineSystem {
public:
    explicit AnimatorSystem(Engine&) {}

    // The animator system of the current engine.
    static AnimatorSystem* Current();

    void AnimateFrame() override;
    void ActivationChanged(SceneObject& object, bool active) override;
    void HierarchyChanged(SceneObject& object, Transform* formerParent) override;

    void Add(Animator* a);
    void Remove(Animator* a);
    int Count() const { return int(animators_.size()); }

private:
    void SortIfNeeded();

    std::vector<Animator*> animators_;  // registered (enabled on active objects)
    bool sorted_ = true;
    bool animating_ = false;
    std::vector<Ref<Animator>> frame_;  // this frame's list, kept for its buffer
};

}  // namespace eng
