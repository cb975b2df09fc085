// One text written into several labels: the visible label and the offset copies behind it that
// draw its shadow, so a shadow can never read differently from its front label. Every label of
// the screens is one of these.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/ui/text_label.h"

namespace game {

class ShadowedText : public eng::Component {
public:
    std::vector<eng::Ref<eng::TextLabel>> textElements;  // set in the scene; gone ones skipped

    void SetText(const std::string& text);
    // What the first label shows (empty without labels).
    std::string Text() const;

    static void Describe(eng::Fields<ShadowedText>& f) { f.Field("textElements", &ShadowedText::textElements); }
};

}  // namespace game
