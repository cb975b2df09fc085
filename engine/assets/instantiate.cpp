/*
 * Copies an object with everything below it, places the copy and hands it to the current engine.
 * The public overloads only pick a placement; InstantiateImpl then copies, poses, links the parent
 * and adopts, in that order. InstantiatePrefab fetches the template by name first.
 */
#include "engine/assets/instantiate.h"

#include "engine/assets/asset_database.h"
#include "engine/assets/object_builder.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace eng {

namespace detail {

SceneObject* InstantiateImpl(const SceneObject* original, Placement placement, Vec3 position, Quat rotation,
                             SceneObject* parent, const Component* wanted, Component** wantedCopy) {
    Engine* world = Engine::Current();
    if (!original || original->IsDestroyed() || !world) return nullptr;
    if (placement == Placement::UnderParent && (!parent || parent->IsDestroyed() || !parent->InWorld())) {
        Log::Warning("Instantiate: the parent of a copy of '", original->Name(), "' is gone; placed at the root");
        placement = Placement::KeepWorld;
    }
    CopyContext map;
    ObjectTree tree = ObjectBuilder::Copy(*original, map);
    SceneObject* root = tree.objects.front().get();
    Transform& t = root->transform();
    switch (placement) {
        case Placement::KeepWorld:
            // The copy has no parent yet, so its local pose is its world pose, and the original's
            // world values can be written straight into it.
            t.SetLocalPose(original->transform().Position(), original->transform().Rotation());
            t.SetLocalScale(original->transform().LossyScale());
            break;
        case Placement::AtPose:
            t.SetLocalPose(position, rotation);
            break;
        case Placement::UnderParent:
            // Copy already carried over the local pose, which now applies relative to the new
            // parent.
            break;
    }
    // The parent link goes in before the copy joins the world, so the copy's active state is
    // known when its OnCreate calls run.
    Engine::AttachBeforeAdopt(*root, placement == Placement::UnderParent ? parent : nullptr);
    // The map ties each original component to its copy; a component left out of the copy has no
    // such entry.
    if (wanted && wantedCopy) *wantedCopy = map.Remap(const_cast<Component*>(wanted));
    world->Adopt(std::move(tree));
    // Game code run during adoption may destroy the copy, so both results are checked again and
    // become null if it did.
    if (wantedCopy && *wantedCopy && !(*wantedCopy)->IsAlive()) *wantedCopy = nullptr;
    return root->IsAlive() ? root : nullptr;
}

}  // namespace detail

SceneObject* Instantiate(const SceneObject* original) {
    return detail::InstantiateImpl(original, detail::Placement::KeepWorld, {}, {}, nullptr, nullptr, nullptr);
}

SceneObject* Instantiate(const SceneObject* original, Vec3 position, Quat rotation) {
    return detail::InstantiateImpl(original, detail::Placement::AtPose, position, rotation, nullptr, nullptr, nullptr);
}

SceneObject* Instantiate(const SceneObject* original, SceneObject* parent) {
    return detail::InstantiateImpl(original, detail::Placement::UnderParent, {}, {}, parent, nullptr, nullptr);
}

SceneObject* InstantiatePrefab(const std::string& name) {
    AssetDatabase* assets = AssetDatabase::Current();
    if (!assets) return nullptr;
    SceneObject* tmpl = assets->PrefabTemplate(name);
    return tmpl ? Instantiate(tmpl) : nullptr;
}

}  // namespace eng
