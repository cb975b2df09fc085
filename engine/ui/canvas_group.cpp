/*
 * Finds the alpha and input flags in force at an object by walking up its parents and folding in
 * the enabled groups. Nothing is cached, so a changed group counts from the next call.
 */
#include "engine/ui/canvas_group.h"

#include <cmath>

#include "engine/core/scene_object.h"

namespace eng {

ENG_COMPONENT(CanvasGroup);

void CanvasGroup::Describe(Fields<CanvasGroup>& f) {
    f.Field("alpha", &CanvasGroup::alpha)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("interactable", &CanvasGroup::interactable);
}

// Several groups on one object all count: two with alpha 0.5 give 0.25.
void CanvasGroup::Apply(const SceneObject& object, UiGroupState& state) {
    for (const auto& c : object.Components()) {
        if (!c->IsAlive() || !c->Enabled()) continue;
        if (const auto* g = dynamic_cast<const CanvasGroup*>(c.get())) {
            // A NaN or infinite alpha counts as 1, so it cannot spoil the product for the whole
            // subtree.
            const float a = std::isfinite(g->alpha) ? Clamp01(g->alpha) : 1.0f;
            state.Combine(a, g->blocksRaycasts, g->interactable);
        }
    }
}

UiGroupState CanvasGroup::Effective(const SceneObject& object) {
    UiGroupState s;
    for (const SceneObject* o = &object; o; o = o->Parent()) Apply(*o, s);
    return s;
}

UiGroupState CanvasGroup::EffectiveAbove(const SceneObject& object) {
    UiGroupState s;
    for (const SceneObject* o = object.Parent(); o; o = o->Parent()) Apply(*o, s);
    return s;
}

}  // namespace eng
