// A text label in a canvas rect. Labels are not raycast targets unless asked: the button or
// panel under them takes the press.
#pragma once

#include "engine/ui/label_content.h"
#include "engine/ui/ui_graphic.h"

namespace eng {

class TextLabel : public UiGraphic, public LabelContent {
public:
    TextLabel() { raycastTarget = false; }

    bool FillDrawItem(UiDrawItem& item, SpriteLibrary* sprites) override;

    static void Describe(Fields<TextLabel>& f);
};

}  // namespace eng
