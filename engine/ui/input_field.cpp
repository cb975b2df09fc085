/*
 * Holds the text of a single-line field and tells listeners about edits. Text from code, scene
 * data or typing passes through Clean before it is stored. Type and Backspace end in Changed,
 * which refreshes the label and notifies, while SetText and OnEnable only refresh.
 */
#include "engine/ui/input_field.h"

#include "engine/ui/rich_text.h"
#include "engine/ui/text_label.h"
#include "engine/ui/utf8.h"

namespace eng {

ENG_COMPONENT(InputField);

void InputField::Describe(Fields<InputField>& f) {
    f.Field("text", &InputField::text_)
        .Field("interactable", &InputField::interactable)
        .Field("characterLimit", &InputField::characterLimit)
        .Field("textLabel", &InputField::textLabel)
        .Field("placeholder", &InputField::placeholder)
        .Field("onValueChanged", &InputField::onValueChangedBindings)
        .Field("onEndEdit", &InputField::onEndEditBindings);
}

std::string InputField::Clean(std::string_view text, int limit) {
    std::string out;
    out.reserve(text.size());
    size_t count = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        size_t len = 1;
        const bool ok = Utf8::Decode(text, pos, cp, len);
        // Drops the control ranges below 0x20 and 0x7F to 0x9F, and the Unicode line and paragraph
        // separators.
        if (ok && cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0) && cp != 0x2028 && cp != 0x2029) {
            // Only kept code points count: "a", newline, "b" with limit 2 gives "ab".
            if (limit > 0 && count >= size_t(limit)) break;
            out.append(text.substr(pos, len));
            ++count;
        }
        pos += len;
    }
    return out;
}

void InputField::SetText(std::string_view text) {
    text_ = Clean(text, characterLimit);
    Refresh();
}

void InputField::OnEnable() {
    // Loaded text went straight into the field.
    text_ = Clean(text_, characterLimit);
    Refresh();
}

void InputField::Type(std::string_view typed) {
    if (typed.empty()) return;
    const int room = characterLimit > 0 ? characterLimit - int(Utf8::CodePointCount(text_)) : 0;
    // A full field must stop here, because Clean takes a limit of 0 as no limit. With limit 5 and
    // 3 code points present, room is 2 and typing "xyz" adds "xy".
    if (characterLimit > 0 && room <= 0) return;
    std::string add = Clean(typed, characterLimit > 0 ? room : 0);
    if (add.empty()) return;
    text_ += add;
    Changed();
}

void InputField::Backspace() {
    if (!Utf8::PopBack(text_)) return;
    Changed();
}

void InputField::Changed() {
    Ref<InputField> self(this);
    Refresh();
    // A copy, since a handler may change text_ or destroy the field while later listeners still
    // need the value.
    const std::string value = text_;
    MethodBinding::InvokeAll(onValueChangedBindings, value);
    if (self) onValueChanged.Raise(value);
}

void InputField::EndEdit() {
    // Cleared first, so IsFocused() is already false in the handlers.
    focused_ = false;
    Ref<InputField> self(this);
    const std::string value = text_;
    MethodBinding::InvokeAll(onEndEditBindings, value);
    if (self) onEndEdit.Raise(value);
}

void InputField::Refresh() {
    if (TextLabel* label = textLabel.get()) label->text = label->richText ? RichText::Escape(text_) : text_;
    if (SceneObject* p = placeholder.get())
        if (p->ActiveSelf() != text_.empty()) p->SetActive(text_.empty());
}

}  // namespace eng
