// A named object in the scene: tag, layer, active flag, transform, components.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/transform.h"

namespace eng {

class Engine;
class SceneObject;

// Objects outside the world (being built, or prefab templates), owned together in pre-order.
struct ObjectTree {
    std::vector<std::unique_ptr<SceneObject>> objects;
    std::vector<SceneObject*> Roots() const;
    bool Empty() const { return objects.empty(); }
};

class SceneObject : public Handled {
public:
    explicit SceneObject(std::string name = "Object");
    ~SceneObject() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_ && !destroyed_; }
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    SceneObject* Parent() const;
    int ChildCount() const { return transform_.ChildCount(); }
    SceneObject* Child(int index) const;
    SceneObject* FindChild(std::string_view name) const;
    // The descendant at a relative path of child names ("Rig/Body"); "" is this object. The first
    // child of a name is taken at each step.
    SceneObject* FindDescendant(std::string_view path) const;

    // Creation number; hooks and searches run in ascending order.
    uint64_t SceneOrder() const { return sceneOrder_; }
    bool IsDestroyed() const { return destroyed_; }
    // In a running world (not a prefab template or an object being built).
    bool InWorld() const { return world_ != nullptr; }
    Engine* World() const { return world_; }

    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInParent() const;
    template <class T> T* GetComponentInChildren() const;  // self, then active descendants
    template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;

    // Adds a component; on an active object in a running world OnCreate and OnEnable run
    // inside the call.
    template <class T, class... A> T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        return static_cast<T*>(Attach(std::make_unique<T>(std::forward<A>(args)...), FrameHooksOf<T>()));
    }
    // `hooks` are the per-frame hooks the component's type overrides (FrameHooksOf); without
    // them the frame offers it every hook.
    Component* Attach(std::unique_ptr<Component> component, FrameHooks hooks = kAllFrameHooks);

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    friend class ObjectBuilder;

    void RecomputeActive();  // after own flag or parent change

    std::string name_;
    std::string tag_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    bool destroying_ = false;
    bool surviveLoads_ = false;
    uint64_t sceneOrder_ = 0;
    Engine* world_ = nullptr;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

// ---- template bodies ----

template <class T> T* SceneObject::GetComponent() const {
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
}

template <class T> std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
    return out;
}

template <class T> T* SceneObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->Parent())
        if (T* c = t->object().GetComponent<T>()) return c;
    return nullptr;
}

template <class T> T* SceneObject::GetComponentInChildren() const {
    if (!ActiveInHierarchy()) return nullptr;
    if (T* c = GetComponent<T>()) return c;
    for (Transform* child : transform_.Children()) {
        const SceneObject& o = child->object();
        if (!o.ActiveSelf()) continue;
        if (T* c = o.GetComponentInChildren<T>()) return c;
    }
    return nullptr;
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeSelf_) return;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
    for (Transform* child : transform_.Children())
        child->object().GetComponentsInChildren<T>(out, includeInactive);
}

template <class T> T* Component::GetComponent() const { return object_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInParent() const { return object_->GetComponentInParent<T>(); }
template <class T> T* Component::GetComponentInChildren() const { return object_->GetComponentInChildren<T>(); }

}  // namespace eng
