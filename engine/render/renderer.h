// What draws: mesh renderers, skinned mesh renderers (a distinct type, drawn rigidly) and
// sprite renderers. Each has material slots; `Materials()` hands out the renderer's own
// copies (made on first access and kept), so the shared assets never change.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace eng {

class Renderer : public Component {
public:
    std::vector<std::shared_ptr<Material>> sharedMaterials;  // "materials" in scene data
    bool castShadows = true;
    bool receiveShadows = true;

    static void Describe(Fields<Renderer>& f);

    // The renderer's own copies, one per slot (a null slot stays null).
    const std::vector<std::shared_ptr<Material>>& Materials();
    // The first slot's own copy (null when there is no slot).
    std::shared_ptr<Material> GetMaterial();
    // Puts this very material in the slot (no copy).
    void SetMaterial(int slot, std::shared_ptr<Material> m);
    void SetSharedMaterial(int slot, std::shared_ptr<Material> m);
    // The material a slot draws with: the own copy once made, else the shared one.
    const Material* DrawMaterial(size_t slot) const;
    size_t SlotCount() const { return sharedMaterials.size(); }
    bool HasOwnCopies() const { return copied_; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<std::shared_ptr<Material>> own_;
    bool copied_ = false;
};

class MeshRenderer : public Renderer {
public:
    std::shared_ptr<Mesh> mesh;
    static void Describe(Fields<MeshRenderer>& f);
};

// Same interface as MeshRenderer, but searches for one never find the other.
class SkinnedMeshRenderer : public Renderer {
public:
    std::shared_ptr<Mesh> mesh;
    static void Describe(Fields<SkinnedMeshRenderer>& f);
};

// A sprite on a quad: the material's texture (or colour), sized in world units. With the
// "Sprite" shader a float "_Arc1", an angle in degrees, shows only that much of the circle,
// clockwise from the top: 360 (the default) or more the whole circle, 0 or less nothing.
class SpriteRenderer : public Renderer {
public:
    Vec2 size{1, 1};
    bool billboard = false;  // face the camera
    static void Describe(Fields<SpriteRenderer>& f);
};

}  // namespace eng
