// Base of every behaviour attached to a scene object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace eng {

class SceneObject;
class Transform;
class Collider;
struct Collision;

// The per-frame and contact hooks a component's type overrides. The frame visits a component
// only for the hooks in its set, and contacts reach only components that listen, so types that
// implement none of them cost nothing per frame or per touching pair.
using FrameHooks = uint8_t;
inline constexpr FrameHooks kHookFrame = 1 << 0;
inline constexpr FrameHooks kHookPhysicsStep = 1 << 1;
inline constexpr FrameHooks kHookAfterFrame = 1 << 2;
inline constexpr FrameHooks kHookCollisionBegin = 1 << 3;
inline constexpr FrameHooks kHookCollisionStay = 1 << 4;
inline constexpr FrameHooks kHookCollisionEnd = 1 << 5;
inline constexpr FrameHooks kHookTriggerEnter = 1 << 6;
// What a component gets when its concrete type was not known where it was attached.
inline constexpr FrameHooks kAllFrameHooks = kHookFrame | kHookPhysicsStep | kHookAfterFrame | kHookCollisionBegin |
                                             kHookCollisionStay | kHookCollisionEnd | kHookTriggerEnter;

class Component : public Handled {
public:
    Component() = default;
    ~Component() override;

    SceneObject& object() const { return *object_; }
    Transform& transform() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, and its object active in hierarchy, and not destroyed.
    bool IsActiveAndEnabled() const;
    bool IsCreated() const { return created_; }
    bool IsStarted() const { return started_; }
    // Position in the object's component list.
    int Index() const { return index_; }
    // Whether the component's type overrides the hook (see FrameHooksOf).
    bool HasHook(FrameHooks hook) const { return (frameHooks_ & hook) != 0; }

    // The type's registered name, or its C++ name.
    std::string TypeName() const;

    // Routines owned by this component. Starting on an inactive object does nothing.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    // Shortcuts to the object's lookups (defined in scene_object.h).
    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInParent() const;
    template <class T> T* GetComponentInChildren() const;

    // Hooks.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnFrame() {}
    virtual void OnPhysicsStep() {}
    virtual void OnAfterFrame() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnQuit() {}
    virtual void OnCollisionBegin(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionEnd(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}

private:
    friend class SceneObject;
    friend class Engine;
    friend class ObjectBuilder;
    friend class RoutineScheduler;
    friend struct RoutineState;

    void EndAllRoutines();
    void ForgetRoutine(RoutineState* state);

    SceneObject* object_ = nullptr;
    int index_ = 0;  // position in the object's component list
    FrameHooks frameHooks_ = kAllFrameHooks;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool enabledNotified_ = false;  // OnEnable delivered without a matching OnDisable
    bool startQueued_ = false;
    bool destroyed_ = false;
    std::vector<std::shared_ptr<RoutineState>> routines_;
};

// The hooks T overrides, itself or through a base between it and Component. Naming a hook that T
// overrides non-publicly does not compile: reading it as "no override" would silently drop the
// hook from the frame.
template <class T> constexpr FrameHooks FrameHooksOf() {
    static_assert(std::is_base_of_v<Component, T>);
    using Hook = void (Component::*)();
    FrameHooks hooks = 0;
    if constexpr (!std::is_same_v<decltype(&T::OnFrame), Hook>) hooks |= kHookFrame;
    if constexpr (!std::is_same_v<decltype(&T::OnPhysicsStep), Hook>) hooks |= kHookPhysicsStep;
    if constexpr (!std::is_same_v<decltype(&T::OnAfterFrame), Hook>) hooks |= kHookAfterFrame;
    using ContactHook = void (Component::*)(const Collision&);
    if constexpr (!std::is_same_v<decltype(&T::OnCollisionBegin), ContactHook>) hooks |= kHookCollisionBegin;
    if constexpr (!std::is_same_v<decltype(&T::OnCollisionStay), ContactHook>) hooks |= kHookCollisionStay;
    if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnd), ContactHook>) hooks |= kHookCollisionEnd;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), void (Component::*)(Collider&)>) hooks |= kHookTriggerEnter;
    return hooks;
}

}  // namespace eng
