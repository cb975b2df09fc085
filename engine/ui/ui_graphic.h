// Base of the UI elements that draw something in their rect (images, text labels).
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

struct UiDrawItem;
class SpriteLibrary;

class UiGraphic : public Component {
public:
    Color color = Color::White();
    // Takes part in hit tests (and so can be pressed, and hides what lies under it).
    bool raycastTarget = true;

    // Fills in what this element draws. The item comes reset (a white quad) with the rect, the
    // canvas and the object set; the layout multiplies the group alpha in afterwards. False
    // draws nothing this frame.
    virtual bool FillDrawItem(UiDrawItem& item, SpriteLibrary* sprites) = 0;

    static void Describe(Fields<UiGraphic>& f) {
        f.Field("color", &UiGraphic::color).Field("raycastTarget", &UiGraphic::raycastTarget);
    }
};

}  // namespace eng
