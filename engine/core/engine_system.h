// Engine layers that take part in the frame (physics, animators, tweens, UI, rendering,
// services) implement the phases they need.
#pragma once

namespace eng {

class SceneObject;

class EngineSystem {
public:
    virtual ~EngineSystem() = default;

    virtual void ServicePump() {}            // phase 2
    virtual void PollInput() {}              // phase 3
    virtual void PhysicsSync() {}            // step sub-phases a and b′
    virtual void PhysicsSimulate() {}        // step sub-phases c to f
    virtual void AnimateFrame() {}           // phase 8
    virtual void TweenFrame() {}             // phase 9
    virtual void RenderFrame() {}            // phase 11
    virtual void AfterSceneLoad() {}         // right after a scene's objects exist, before OnStart
    virtual void ActivationChanged(SceneObject&, bool /*active*/) {}
    virtual void HierarchyChanged(SceneObject&) {}
    virtual void ObjectDestroyed(SceneObject&) {}
    virtual void Pause() {}                  // focus lost: flush what must be flushed
    virtual void Quit() {}                   // after OnQuit and teardown
};

}  // namespace eng
