/*
 * Writes one string to the labels still alive and reads it back from the first of them, in list
 * order.
 */
#include "game/ui/shadowed_text.h"

namespace game {

ENG_COMPONENT(ShadowedText);

void ShadowedText::SetText(const std::string& text) {
    for (const auto& label : textElements)
        if (eng::TextLabel* l = label.get()) l->text = text;
}

std::string ShadowedText::Text() const {
    for (const auto& label : textElements)
        if (const eng::TextLabel* l = label.get()) return l->text;
    return {};
}

}  // namespace game
