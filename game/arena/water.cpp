/*
 * Stocks splashes through a routine begun at creation and spends one from the back of the same
 * pool on each trigger entry. An entry during filling just shrinks the pool; one that finds it
 * empty shows nothing.
 */
#include "game/arena/water.h"

#include "engine/assets/instantiate.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"

namespace game {

void Water::OnCreate() { StartRoutine(FillSplashPool()); }

eng::Routine Water::FillSplashPool() {
    // The size is tested only between passes: ten passes reach 200 if none is used. With one used
    // meanwhile, 199 starts another pass and the pool ends at 219.
    while (int(splashPool.size()) < poolTarget) {
        const eng::SceneObject* original = splashTemplate.get();
        // Without a template no pass could ever fill the pool: stop rather than spin forever.
        if (!original) {
            eng::Log::Warning("water '", object().Name(), "' has no splash template; no splash is shown");
            co_return;
        }
        for (int i = 0; i < splashesPerPass; ++i) splashPool.emplace_back(eng::Instantiate(original, &object()));
        co_await eng::EndOfFrame();
    }
}

void Water::OnTriggerEnter(eng::Collider& other) {
    // A pooled splash destroyed by someone else is passed over.
    eng::SceneObject* splash = nullptr;
    while (!splash && !splashPool.empty()) {
        splash = splashPool.back().get();
        splashPool.pop_back();
    }
    if (!splash) return;

    eng::Transform& t = splash->transform();
    // Unparented first, so that the unit scale set next is not multiplied by the water's own
    // scale.
    t.SetParent(nullptr, true);
    t.SetLocalScale({1.0f, 1.0f, 1.0f});
    const eng::Vec3 entry = other.object().transform().Position();
    t.SetPosition({entry.x, transform().Position().y, entry.z});
    t.SetEulerAngles({90.0f, 0.0f, 0.0f});
    splash->SetActive(true);
    eng::DestroyAfter(splash, splashLifetime);
}

ENG_COMPONENT(Water);

}  // namespace game
