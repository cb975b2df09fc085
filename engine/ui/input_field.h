// A single-line text field (the player's name). A press on it takes the focus; while focused
// it takes the text typed each frame, Backspace removes the last code point, and Return or
// losing the focus ends the edit. Newlines and other control characters are never taken,
// nor bytes that are not UTF-8. characterLimit counts code points (0: no limit).
//
// onValueChanged follows every edit the player makes, onEndEdit the end of an edit; both get
// the text, from bindings in data (a method taking a string gets the text unless the binding
// fixes an argument) and from the code events. Setting the text from code tells nobody.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/method_binding.h"
#include "engine/ui/pointer_handler.h"

namespace eng {

class TextLabel;

class InputField : public Component, public PointerHandler {
public:
    bool interactable = true;
    int characterLimit = 0;
    Ref<TextLabel> textLabel;    // shows the text (escaped when the label is rich text)
    Ref<SceneObject> placeholder;  // shown while the text is empty
    std::vector<MethodBinding> onValueChangedBindings;  // "onValueChanged" in data
    std::vector<MethodBinding> onEndEditBindings;       // "onEndEdit" in data
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& Text() const { return text_; }
    // Cleaned like typed text and cut to the limit; no notification.
    void SetText(std::string_view text);
    bool IsFocused() const { return focused_; }

    bool AcceptsPointer() const override { return interactable; }

    void OnEnable() override;
    void OnDisable() override { focused_ = false; }

    static void Describe(Fields<InputField>& f);

    // Keeps what a single line can hold: valid UTF-8 without control characters, at most
    // `limit` code points when limit > 0.
    static std::string Clean(std::string_view text, int limit);

private:
    friend class EventSystem;
    // Player edits, fed by the event system while focused; each notifies when the text changed.
    void Type(std::string_view typed);
    void Backspace();
    void GainFocus() { focused_ = true; }
    void EndEdit();  // loses the focus and notifies onEndEdit
    void Changed();
    void Refresh();

    std::string text_;
    bool focused_ = false;
};

}  // namespace eng
