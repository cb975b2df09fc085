// Alpha and input switches for a whole UI subtree (a screen, a popup). Groups nest: alphas
// multiply and the flags AND. A subtree that blocks no raycasts is invisible to hit tests; a
// control under a non-interactable group ignores input. The event system reads both at every
// pointer event, so the second tap on a screen that has just closed does nothing.
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/component.h"

namespace eng {

class SceneObject;

struct UiGroupState {
    float alpha = 1;
    bool blocksRaycasts = true;
    bool interactable = true;

    void Combine(float a, bool blocks, bool inter) {
        alpha *= a;
        blocksRaycasts = blocksRaycasts && blocks;
        interactable = interactable && inter;
    }
};

class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool blocksRaycasts = true;
    bool interactable = true;

    // The enabled groups of this object and every ancestor, combined, read now.
    static UiGroupState Effective(const SceneObject& object);
    // The same for the ancestors only.
    static UiGroupState EffectiveAbove(const SceneObject& object);
    // Folds the enabled groups of one object into `state`.
    static void Apply(const SceneObject& object, UiGroupState& state);

    static void Describe(Fields<CanvasGroup>& f);
};

}  // namespace eng
