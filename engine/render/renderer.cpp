/*
 * Holds a renderer's materials in two lists: the shared ones that loaded fields go into, and its
 * own clones, made on the first call of Materials. From then on drawing reads only the second
 * list. Enabling adds the renderer to the world's RenderSystem, and disabling takes it out again.
 */
#include "engine/render/renderer.h"

#include "engine/core/engine.h"
#include "engine/render/render_system.h"

namespace eng {

void Renderer::Describe(Fields<Renderer>& f) {
    f.Field("materials", &Renderer::sharedMaterials)
        .Field("castShadows", &Renderer::castShadows)
        .Field("receiveShadows", &Renderer::receiveShadows);
}
void MeshRenderer::Describe(Fields<MeshRenderer>& f) { f.Base<Renderer>().Field("mesh", &MeshRenderer::mesh); }
void SkinnedMeshRenderer::Describe(Fields<SkinnedMeshRenderer>& f) {
    f.Base<Renderer>().Field("mesh", &SkinnedMeshRenderer::mesh);
}
void SpriteRenderer::Describe(Fields<SpriteRenderer>& f) {
    f.Base<Renderer>().Field("size", &SpriteRenderer::size).Field("billboard", &SpriteRenderer::billboard);
}

ENG_COMPONENT(MeshRenderer);
ENG_COMPONENT(SkinnedMeshRenderer);
ENG_COMPONENT(SpriteRenderer);

const std::vector<std::shared_ptr<Material>>& Renderer::Materials() {
    if (!copied_) {
        copied_ = true;
        own_.clear();
        // An empty slot stays null, so slot numbers mean the same in both lists.
        for (const auto& m : sharedMaterials) own_.push_back(m ? m->Clone() : nullptr);
    }
    return own_;
}

std::shared_ptr<Material> Renderer::GetMaterial() {
    const auto& list = Materials();
    return list.empty() ? nullptr : list.front();
}

void Renderer::SetMaterial(int slot, std::shared_ptr<Material> m) {
    if (slot < 0) return;
    // Makes the copies first; otherwise DrawMaterial would keep reading the shared list, and the
    // next Materials call would overwrite this slot.
    Materials();
    if (size_t(slot) >= own_.size()) {
        own_.resize(size_t(slot) + 1);
        sharedMaterials.resize(size_t(slot) + 1);
    }
    own_[size_t(slot)] = std::move(m);
}

void Renderer::SetSharedMaterial(int slot, std::shared_ptr<Material> m) {
    if (slot < 0) return;
    if (size_t(slot) >= sharedMaterials.size()) sharedMaterials.resize(size_t(slot) + 1);
    sharedMaterials[size_t(slot)] = m;
    // Once copies exist only own_ is drawn, so the new material has to go there as well.
    if (copied_) {
        if (own_.size() < sharedMaterials.size()) own_.resize(sharedMaterials.size());
        own_[size_t(slot)] = m;
    }
}

const Material* Renderer::DrawMaterial(size_t slot) const {
    if (copied_) return slot < own_.size() ? own_[slot].get() : nullptr;
    return slot < sharedMaterials.size() ? sharedMaterials[slot].get() : nullptr;
}

void Renderer::OnEnable() {
    // An object outside a world, or in a world without a RenderSystem, is simply not registered.
    if (auto* r = object().World() ? object().World()->System<RenderSystem>() : nullptr) r->Register(this);
}

void Renderer::OnDisable() {
    if (auto* r = object().World() ? object().World()->System<RenderSystem>() : nullptr) r->Unregister(this);
}

}  // namespace eng
