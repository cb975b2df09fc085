// Engine layers that take part in the frame (physics, animators, tweens, UI, rendering,
// services) implement the phases they need. Whoever wires an engine makes its systems, each with
// what it needs (settings, the asset folder), and adds them with an order: systems run in
// ascending order within each phase.
#pragma once

namespace eng {

class Engine;
class SceneObject;
class Transform;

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
    // (object, true) comes before that object's OnEnable hooks; (object, false) after its
    // OnDisable hooks.
    virtual void ActivationChanged(SceneObject&, bool /*active*/) {}
    // After a reparent; formerParent is where the object was (null at the root).
    virtual void HierarchyChanged(SceneObject& /*object*/, Transform* /*formerParent*/) {}
    virtual void ObjectDestroyed(SceneObject&) {}
    virtual void Pause() {}                  // focus lost: flush what must be flushed
    virtual void Quit() {}                   // after OnQuit and teardown
};

}  // namespace eng
