// Copies of prefab templates or scene objects placed into the world.
#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/core/scene_object.h"

namespace eng {

// The copy keeps the template's world pose, with no parent.
SceneObject* Instantiate(const SceneObject* original);
// The copy as a root at this pose.
SceneObject* Instantiate(const SceneObject* original, Vec3 position, Quat rotation);
// The copy under `parent`, keeping the template's local pose.
SceneObject* Instantiate(const SceneObject* original, SceneObject* parent);
// A prefab asset by name (null, with the error logged, when it cannot be loaded).
SceneObject* InstantiatePrefab(const std::string& name);

namespace detail {
enum class Placement { KeepWorld, AtPose, UnderParent };
SceneObject* InstantiateImpl(const SceneObject* original, Placement placement, Vec3 position, Quat rotation,
                             SceneObject* parent, const Component* wanted, Component** wantedCopy);
}  // namespace detail

// Copies the component's object and returns the copy's matching component.
template <class T>
    requires std::is_base_of_v<Component, T>
T* Instantiate(const T* original) {
    if (!original) return nullptr;
    Component* copy = nullptr;
    detail::InstantiateImpl(&original->object(), detail::Placement::KeepWorld, {}, {}, nullptr, original, &copy);
    return dynamic_cast<T*>(copy);
}
template <class T>
    requires std::is_base_of_v<Component, T>
T* Instantiate(const T* original, Vec3 position, Quat rotation) {
    if (!original) return nullptr;
    Component* copy = nullptr;
    detail::InstantiateImpl(&original->object(), detail::Placement::AtPose, position, rotation, nullptr, original, &copy);
    return dynamic_cast<T*>(copy);
}
template <class T>
    requires std::is_base_of_v<Component, T>
T* Instantiate(const T* original, SceneObject* parent) {
    if (!original) return nullptr;
    Component* copy = nullptr;
    detail::InstantiateImpl(&original->object(), detail::Placement::UnderParent, {}, {}, parent, original, &copy);
    return dynamic_cast<T*>(copy);
}

}  // namespace eng
