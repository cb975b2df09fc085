// Builds object hierarchies from scene and prefab files, and copies hierarchies.
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/scene_object.h"

namespace eng {

class AssetDatabase;

class ObjectBuilder {
public:
    enum class Mode { Scene, Prefab };

    ObjectBuilder(AssetDatabase& assets, ReadContext& ctx, ObjectTree& tree, Mode mode);

    // One object entry (plain or prefab instance), appended to the tree in pre-order.
    SceneObject* Build(const Json& j, SceneObject* parent, int depth = 0);
    // Installs the path resolver for this tree on the context.
    void InstallResolver();

    // Copies a hierarchy out of the world's reach (no hooks run); `map` receives the mapping
    // from every source object and component to its copy.
    static ObjectTree Copy(const SceneObject& root, CopyContext& map);
    // Active-in-hierarchy flags of objects that are not in a world.
    static void ComputeActive(SceneObject& root);

private:
    SceneObject* BuildPlain(const Json& j, SceneObject* parent, int depth);
    SceneObject* BuildInstance(const Json& j, SceneObject* parent, int depth);
    void ReadCommon(const Json& j, SceneObject& o, bool isInstance);
    void ReadTransform(const Json& j, SceneObject& o);
    void ReadComponent(const Json& j, SceneObject& o);
    void ReadChildren(const Json& j, SceneObject& o, int depth);
    void ApplyOverrides(const Json& j, SceneObject& root);
    SceneObject* ResolvePath(const std::string& path, std::string& error) const;

    AssetDatabase& assets_;
    ReadContext& ctx_;
    ObjectTree& tree_;
    Mode mode_;
};

}  // namespace eng
