/*
 * Fills a text draw item from the label's runs, font and colour, and returns false for an empty
 * run list so nothing is drawn.
 */
#include "engine/ui/text_label.h"

#include "engine/ui/draw_list.h"

namespace eng {

ENG_COMPONENT(TextLabel);

void TextLabel::Describe(Fields<TextLabel>& f) { f.Base<UiGraphic>().Base<LabelContent>(); }

bool TextLabel::FillDrawItem(UiDrawItem& item, SpriteLibrary* sprites) {
    item.kind = UiDrawItem::Kind::Text;
    item.color = color;
    item.runs = Runs(sprites);
    if (item.runs->empty()) return false;
    item.font = font;
    item.fontSize = fontSize;
    item.alignment = alignment;
    return true;
}

}  // namespace eng
