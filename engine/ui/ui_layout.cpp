/*
 * Walks each canvas's object tree depth first, turning anchors and transforms into boxes and pixel
 * matrices. Run sets up the per-pass state and a root frame for each canvas; Visit places one
 * node, emits its graphics, then hands its box, matrix and group state down to its children.
 * Parents therefore come before children and earlier siblings before later ones in both output
 * lists. The output pointers and counters are members shared by the whole recursion, so one
 * instance handles one pass at a time.
 */
#include "engine/ui/ui_layout.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect.h"

namespace eng {

namespace {
// Points a handle at `p`, leaving it alone when it already does (no reference-count traffic
// for a layout that did not change).
template <class T> void Point(Ref<T>& r, T* p) {
    // The second test matters when a new object sits at the address of a dead one: the raw
    // pointers match, but the old handle no longer resolves and must be taken afresh.
    if (r.RawUnchecked() != p || !r) r = p;
}
}  // namespace

// The cache key is the exact dynamic type, so each subclass of UiGraphic gets its own entry after
// its first round of casts.
UiLayout::Kind UiLayout::KindOf(const Component& c) {
    const std::type_info* type = &typeid(c);
    for (const auto& [t, k] : kinds_)
        if (t == type) return k;
    Kind k = Kind::Other;
    if (dynamic_cast<const UiRect*>(&c)) k = Kind::Rect;
    else if (dynamic_cast<const UiGraphic*>(&c)) k = Kind::Graphic;
    else if (dynamic_cast<const CanvasGroup*>(&c)) k = Kind::Group;
    else if (dynamic_cast<const Canvas*>(&c)) k = Kind::Canvas;
    // Past 256 types the answer is still right, it is just worked out by casts each time.
    if (kinds_.size() < 256) kinds_.emplace_back(type, k);
    return k;
}

void UiLayout::Run(const std::vector<Canvas*>& canvases, DisplaySize display, std::vector<UiHitEntry>& hits,
                   UiDrawList* draw, SpriteLibrary* sprites) {
    // Entries and items are overwritten in place and the lists cut to length at the end.
    hits_ = &hits;
    // The counters restart while the vectors keep last pass's elements, which lets Visit reuse
    // their storage and handles.
    hitCount_ = 0;
    itemCount_ = 0;
    draw_ = draw;
    sprites_ = sprites;
    if (draw) {
        draw->canvases.clear();
        draw->worldLabels.clear();
        draw->displayWidth = display.width;
        draw->displayHeight = display.height;
    }
    for (Canvas* canvas : canvases) {
        const float s = canvas->ScaleFor(display.width, display.height);
        canvas->scale_ = s;
        // Canvas units are pixels divided by the scale: a 1920x1080 display at scale 2 gives a
        // 960x540 canvas, and the root matrix multiplies by 2 again.
        canvas->size_ = {float(display.width) / s, float(display.height) / s};
        canvas_ = canvas;
        if (draw) {
            canvasIndex_ = int(draw->canvases.size());
            UiDrawCanvas dc;
            dc.canvas = canvas;
            dc.sortOrder = canvas->sortOrder;
            dc.scale = s;
            dc.size = canvas->size_;
            dc.firstItem = int(itemCount_);
            draw->canvases.push_back(dc);
        }
        Frame root;
        root.parentBox = {{0, 0}, canvas->size_};
        root.parentToPixels = Affine2::Scale(s, s);
        // Groups on objects above the canvas are folded in here, because the walk starts at the
        // canvas object and does not pass through its ancestors.
        root.group = CanvasGroup::EffectiveAbove(canvas->object());
        Visit(canvas->object(), root, true);
        if (draw) draw->canvases.back().itemCount = int(itemCount_) - draw->canvases.back().firstItem;
    }
    // Cuts off entries left from a longer earlier pass, which HitTest would otherwise still find.
    hits.resize(hitCount_);
    if (draw) draw->items.resize(itemCount_);
    canvas_ = nullptr;
    hits_ = nullptr;
    draw_ = nullptr;
}

// Components are gathered before anything is placed, since a rect, group or nested canvas may come
// after a graphic in the component list. graphics_ works as a stack shared by the recursion: this
// node owns the part from firstGraphic on and must cut it back on each way out.
void UiLayout::Visit(SceneObject& node, const Frame& parent, bool isCanvasRoot) {
    UiRect* rect = nullptr;
    const size_t firstGraphic = graphics_.size();
    UiGroupState group = parent.group;
    for (const auto& c : node.Components()) {
        Component* comp = c.get();
        if (!comp->IsAlive()) continue;
        switch (KindOf(*comp)) {
            case Kind::Rect:
                if (!rect) rect = static_cast<UiRect*>(comp);
                break;
            case Kind::Graphic:
                if (comp->Enabled()) graphics_.push_back(static_cast<UiGraphic*>(comp));
                break;
            case Kind::Group:
                if (comp->Enabled()) {
                    const auto* cg = static_cast<const CanvasGroup*>(comp);
                    // A NaN or infinite alpha counts as fully opaque, so it cannot spread through
                    // the product to the children.
                    const float a = std::isfinite(cg->alpha) ? Clamp01(cg->alpha) : 1.0f;
                    group.Combine(a, cg->blocksRaycasts, cg->interactable);
                }
                break;
            case Kind::Canvas:
                // A canvas inside a canvas is a root of its own.
                if (!isCanvasRoot && comp->Enabled()) {
                    // Graphics of this object listed before the canvas component are dropped too.
                    // A disabled nested canvas does not stop the walk, and its subtree is laid out
                    // as part of the outer canvas.
                    graphics_.resize(firstGraphic);
                    return;
                }
                break;
            case Kind::Other: break;
        }
    }

    // The canvas object fills the canvas; other elements sit in their parent's rect (a missing
    // UiRect fills the parent too). Scale and Z rotation apply about the pivot.
    UiBox box = parent.parentBox;
    Affine2 toPixels = parent.parentToPixels;
    Vec2 pivotPoint = box.Center();
    if (!isCanvasRoot) {
        if (rect) box = rect->Place(parent.parentBox, &pivotPoint);
        const Transform& t = node.transform();
        const Vec3 scale = t.LocalScale();
        const Quat rotation = t.LocalRotation();
        const bool turned = !(rotation == Quat::Identity());
        if (turned || scale.x != 1 || scale.y != 1) {
            const float degrees = turned ? rotation.EulerAngles().z : 0.0f;
            // The pivot transform is on the right, so it acts in layout space before the parent's
            // mapping. The box itself stays unscaled and axis-aligned, and children are placed
            // inside it in the same space, picking up the turn through the matrix.
            toPixels = toPixels * Affine2::AboutPivot(pivotPoint, scale.x, scale.y, degrees);
        }
    }
    if (rect) {
        rect->box_ = box;
        rect->toPixels_ = toPixels;
        rect->pivotPoint_ = pivotPoint;
        rect->laidOut_ = true;
    }

    for (size_t i = firstGraphic; i < graphics_.size(); ++i) {
        UiGraphic* g = graphics_[i];
        // Every graphic goes in: raycastTarget and the groups' blocksRaycasts are read when a
        // hit is tested, so a screen opened by a handler takes the very next event.
        Affine2 fromPixels;
        // An element scaled to zero on an axis has no inverse and gets no hit entry.
        if (toPixels.Inverse(fromPixels)) {
            if (hitCount_ == hits_->size()) hits_->emplace_back();
            UiHitEntry& e = (*hits_)[hitCount_++];
            Point(e.graphic, g);
            Point(e.canvas, canvas_);
            e.box = box;
            e.fromPixels = fromPixels;
        }
        // A fully faded group skips drawing, but its graphics have already entered the hit list
        // above.
        if (draw_ && group.alpha > 0) {
            if (itemCount_ == draw_->items.size()) draw_->items.emplace_back();
            UiDrawItem& item = draw_->items[itemCount_];
            item.Reset();
            item.canvas = canvasIndex_;
            item.object = &node;
            item.box = box;
            item.toPixels = toPixels;
            // The count moves on only for an item that shows; a rejected slot is reset and reused
            // by the next graphic.
            if (g->FillDrawItem(item, sprites_) && item.color.a * group.alpha > 0) {
                item.color.a *= group.alpha;
                auto corners = box.Corners();
                for (size_t k = 0; k < 4; ++k) item.corners[k] = toPixels.Apply(corners[k]);
                ++itemCount_;
            }
        }
    }
    // Must happen before the children are visited, as they push onto the same vector.
    graphics_.resize(firstGraphic);

    Frame frame{box, toPixels, group};
    for (Transform* childTransform : node.transform().Children()) {
        SceneObject& child = childTransform->object();
        if (!child.ActiveSelf() || child.IsDestroyed()) continue;
        Visit(child, frame, false);
    }
}

}  // namespace eng
