// A button: a click is a press and a release both landing on it (it is the topmost hit, or
// the nearest handler above it), while it is active and interactable at both moments. The
// click fires at the release: first the bindings from data ("onClick"), then the code event.
#pragma once

#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/method_binding.h"
#include "engine/ui/pointer_handler.h"

namespace eng {

class Button : public Component, public PointerHandler {
public:
    bool interactable = true;
    std::vector<MethodBinding> onClickBindings;  // "onClick" in scene data
    Event<> onClick;                             // for code

    // Held down by a press that began on it.
    bool IsPressed() const { return pressed_; }
    // Fires the click as a tap would (keyboard shortcuts, tests).
    void Click();

    bool AcceptsPointer() const override { return interactable; }
    void OnUiPointerDown(const PointerEvent&) override { pressed_ = true; }
    void OnUiPointerUp(const PointerEvent&) override { pressed_ = false; }
    void OnUiClick(const PointerEvent&) override { Click(); }
    void OnDisable() override { pressed_ = false; }

    static void Describe(Fields<Button>& f);

private:
    bool pressed_ = false;
};

}  // namespace eng
