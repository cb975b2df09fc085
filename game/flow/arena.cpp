/*
 * Dresses a level scene for the profile's active environment by toggling two objects and replacing
 * material slots on the listed meshes. ArenaWithStaticEnvironment writes its id to the profile in
 * OnCreate, and Arena reads the profile in OnStart, so the forced value is already there when the
 * choice is made. Both must refer to the same profile for that to work.
 */
#include "game/flow/arena.h"

#include "engine/core/log.h"
#include "game/flow/profile.h"

namespace game {

namespace {

// A null profile counts as not sky, so the callers need no null check of their own and fall back
// to water.
bool IsSky(const Profile* p) { return p && p->activeEnvironment() == "sky"; }

void Show(const eng::Ref<eng::SceneObject>& object, bool on, const char* what) {
    if (eng::SceneObject* o = object.get()) o->SetActive(on);
    else eng::Log::Warning("arena: no ", what, " is set; skipped");
}

}  // namespace

void Arena::OnStart() {
    const Profile* p = profile.get();
    if (!p) eng::Log::Warning("arena: no profile is set; showing the water environment");
    const bool sky = IsSky(p);
    Show(water, !sky, "water");
    Show(fog, sky, "fog");
    for (size_t m = 0; m < meshSettings.size(); ++m) {
        const EnvironmentMeshSettings& entry = meshSettings[m];
        eng::MeshRenderer* renderer = entry.meshRenderer.get();
        if (!renderer) {
            eng::Log::Warning("arena: mesh entry ", m, " has no renderer; skipped");
            continue;
        }
        const auto& replacements = IsSky(p) ? entry.skyEnvironment : entry.waterEnvironment;
        // The renderer's own copies are made and then replaced slot by slot, so the materials the
        // entry does not name stay the renderer's own as they were.
        renderer->Materials();
        for (const EnvironmentMaterialSettings& r : replacements) {
            // With two slots, indexes 0 and 1 pass, while -1 and 2 are logged and skipped; the
            // entry's other replacements still apply.
            if (r.materialIndex < 0 || size_t(r.materialIndex) >= renderer->SlotCount()) {
                eng::Log::Warning("arena: mesh '", renderer->object().Name(), "' has no material slot ", r.materialIndex,
                                  "; skipped");
                continue;
            }
            renderer->SetMaterial(r.materialIndex, r.material);
        }
    }
}

void ArenaWithStaticEnvironment::OnCreate() {
    if (Profile* p = profile.get()) p->SetActiveEnvironment(environmentId);
    else eng::Log::Warning("arena: no profile is set; the environment '", environmentId, "' is not forced");
}

ENG_COMPONENT(Arena);
ENG_COMPONENT(ArenaWithStaticEnvironment);
ENG_RECORD(EnvironmentMaterialSettings);
ENG_RECORD(EnvironmentMeshSettings);

}  // namespace game
