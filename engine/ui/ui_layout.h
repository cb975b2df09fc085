// One layout pass over the screen canvases: places every rect, combines canvas groups, and
// writes the hit-test list and (when asked) the draw list, both in draw order.
#pragma once

#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/handle.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/ui_geometry.h"

namespace eng {

class Canvas;
class Component;
class SceneObject;
class SpriteLibrary;
class UiGraphic;

// A graphic as laid out, for hit tests; whether it is a raycast target is read when tested.
struct UiHitEntry {
    Ref<UiGraphic> graphic;
    Ref<Canvas> canvas;
    UiBox box;
    Affine2 fromPixels;  // display pixels to the element's layout space
};

class UiLayout {
public:
    // `canvases` in draw order. `draw` may be null (hit-test list and rects only).
    void Run(const std::vector<Canvas*>& canvases, DisplaySize display, std::vector<UiHitEntry>& hits,
             UiDrawList* draw, SpriteLibrary* sprites);

private:
    enum class Kind { Other, Rect, Graphic, Group, Canvas };
    // What a component is to the layout, remembered per dynamic type: a scene has a handful
    // of types, and asking each component with dynamic_cast every frame is most of the cost.
    Kind KindOf(const Component& c);

    struct Frame {
        UiBox parentBox;
        Affine2 parentToPixels;
        UiGroupState group;
    };
    void Visit(SceneObject& node, const Frame& parent, bool isCanvasRoot);

    std::vector<UiHitEntry>* hits_ = nullptr;
    UiDrawList* draw_ = nullptr;
    SpriteLibrary* sprites_ = nullptr;
    Canvas* canvas_ = nullptr;
    int canvasIndex_ = 0;
    std::vector<UiGraphic*> graphics_;  // scratch, reused per node
    std::vector<std::pair<const std::type_info*, Kind>> kinds_;
    size_t hitCount_ = 0;
    size_t itemCount_ = 0;
};

}  // namespace eng
