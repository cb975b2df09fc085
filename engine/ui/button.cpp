/*
 * Registers the button's data fields and fires its click.
 */
#include "engine/ui/button.h"

namespace eng {

ENG_COMPONENT(Button);

void Button::Describe(Fields<Button>& f) {
    f.Field("interactable", &Button::interactable).Field("onClick", &Button::onClickBindings).Method("Click", &Button::Click);
}

void Button::Click() {
    // A binding may destroy this button, so onClick is touched only if the Ref still holds.
    Ref<Button> self(this);
    MethodBinding::InvokeAll(onClickBindings);
    if (self) onClick.Raise();
}

}  // namespace eng
