/*
 * Keeps the registered canvases, world labels and event systems, and drives layout, hit testing
 * and drawing from them. PollInput lays out first and then lets the event system work on that
 * fresh hit list. RenderFrame lays out again, so changes made by handlers show in the same frame,
 * then builds the draw list and from it the batch. Both passes write the same hit list and clear
 * the stale flag.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/core/app.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/world_text_label.h"

namespace eng {

UiSystem::UiSystem(Engine& engine, AssetDatabase* assets) : engine_(engine), sprites_(assets) {}

UiSystem* UiSystem::Current() {
    Engine* e = Engine::Current();
    return e ? e->System<UiSystem>() : nullptr;
}

UiSystem* UiSystem::Of(const Component& c) {
    Engine* world = c.object().World();
    return world ? world->System<UiSystem>() : nullptr;
}

namespace {
// Dead handles go along with the item, and so do repeated entries for it, so one Untrack undoes
// several Tracks.
template <class T> void Forget(std::vector<Ref<T>>& list, T* item) {
    std::erase_if(list, [item](const Ref<T>& r) { return !r || r.get() == item; });
}
}  // namespace

void UiSystem::Track(Canvas* c) { canvases_.emplace_back(c); }
void UiSystem::Untrack(Canvas* c) { Forget(canvases_, c); }
void UiSystem::Track(WorldTextLabel* l) { worldLabels_.emplace_back(l); }
void UiSystem::Untrack(WorldTextLabel* l) { Forget(worldLabels_, l); }
void UiSystem::Track(EventSystem* e) { eventSystems_.emplace_back(e); }
void UiSystem::Untrack(EventSystem* e) { Forget(eventSystems_, e); }

std::vector<Canvas*> UiSystem::SortedCanvases() {
    std::vector<Canvas*> out;
    std::erase_if(canvases_, [](const Ref<Canvas>& r) { return !r; });
    for (const auto& r : canvases_) {
        Canvas* c = r.get();
        // A canvas tracked twice must appear once, or its whole tree would be laid out and drawn
        // twice.
        if (c->IsActiveAndEnabled() && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    }
    // Lower sort orders come first and so end up underneath. Stable sorting keeps full ties in
    // tracking order from frame to frame.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        return a->object().SceneOrder() < b->object().SceneOrder();
    });
    return out;
}

void UiSystem::Layout() {
    sorted_ = SortedCanvases();
    // Without a draw list the pass still refreshes rects and hit entries, but builds no draw
    // items.
    layout_.Run(sorted_, App::Display(), hits_, nullptr, nullptr);
    layoutStale_ = false;
}

const UiDrawList& UiSystem::BuildDrawList() {
    sorted_ = SortedCanvases();
    layout_.Run(sorted_, App::Display(), hits_, &drawList_, &sprites_);
    layoutStale_ = false;
    drawList_.frame = Time::Frame();
    // Has to follow Run, which clears the world labels that this call appends to.
    BuildWorldLabels();
    return drawList_;
}

// Works from drawList_ as it stands, so BuildDrawList must have run for the current state. The
// returned reference is to a member that the next call overwrites.
const UiBatch& UiSystem::BuildBatch() {
    RenderSystem* renderer = engine_.System<RenderSystem>();
    if (!renderer) {
        batch_.Clear();
        return batch_;
    }
    const DisplaySize d = App::Display();
    batcher_.Build(drawList_, {d.width, d.height, Camera::Main()}, renderer->Font(), renderer->Textures(), batch_,
                   &renderer->BoldFont());
    return batch_;
}

void UiSystem::BuildWorldLabels() {
    // Dead handles are purged first because the loop below dereferences each one without a check.
    std::erase_if(worldLabels_, [](const Ref<WorldTextLabel>& r) { return !r; });
    std::vector<WorldTextLabel*> labels;
    labels.reserve(worldLabels_.size());
    for (const auto& r : worldLabels_)
        if (r->IsActiveAndEnabled() && std::find(labels.begin(), labels.end(), r.get()) == labels.end())
            labels.push_back(r.get());
    std::stable_sort(labels.begin(), labels.end(), [](const WorldTextLabel* a, const WorldTextLabel* b) {
        return a->object().SceneOrder() < b->object().SceneOrder();
    });
    for (WorldTextLabel* l : labels) {
        const auto& runs = l->Runs(&sprites_);
        // Labels with no text runs or no opacity add nothing to the list.
        if (runs->empty() || l->color.a <= 0) continue;
        UiWorldLabel w;
        w.object = &l->object();
        const Transform& t = l->transform();
        w.position = t.Position();
        w.rotation = t.Rotation();
        w.scale = t.LossyScale();
        w.size = l->size;
        w.pivot = l->pivot;
        w.worldScale = l->worldScale;
        w.runs = runs;
        w.font = l->font;
        w.fontSize = l->fontSize;
        w.color = l->color;
        w.alignment = l->alignment;
        drawList_.worldLabels.push_back(std::move(w));
    }
}

UiHit UiSystem::HitTest(Vec2 pixel) const {
    // Hits are stored in draw order, so walking backwards meets the topmost graphic first. The
    // index is unsigned; testing before the decrement ends the loop at zero and copes with an
    // empty list.
    for (size_t i = hits_.size(); i-- > 0;) {
        const UiHitEntry& e = hits_[i];
        UiGraphic* g = e.graphic.get();
        Canvas* canvas = e.canvas.get();
        // Handles are checked because objects may have been destroyed since the layout that wrote
        // these entries.
        if (!g || !canvas || !g->raycastTarget || !g->IsActiveAndEnabled() || !canvas->IsActiveAndEnabled()) continue;
        // The pixel is taken back into layout space, where even a rotated element is a plain box.
        if (!e.box.Contains(e.fromPixels.Apply(pixel))) continue;
        // Tested last, so the group lookup runs just for graphics under the pixel. A blocked
        // graphic lets the search go on to what lies beneath it.
        if (!CanvasGroup::Effective(g->object()).blocksRaycasts) continue;
        return {&g->object(), g};
    }
    return {};
}

EventSystem* UiSystem::CurrentEventSystem() const {
    EventSystem* best = nullptr;
    for (const auto& r : eventSystems_) {
        EventSystem* e = r.get();
        if (!e || !e->IsActiveAndEnabled()) continue;
        // The earliest in scene order wins; on a tie the one tracked first stays.
        if (!best || e->object().SceneOrder() < best->object().SceneOrder()) best = e;
    }
    return best;
}

void UiSystem::PollInput() {
    // Runs even without an event system or input system, so rects and hit entries are current for
    // other callers.
    Layout();
    EventSystem* events = CurrentEventSystem();
    InputSystem* input = engine_.System<InputSystem>();
    if (events && input) events->Process(*this, *input);
}

void UiSystem::RenderFrame() {
    BuildDrawList();
    // The renderer (a later system in the same phase) draws the canvases from the batch.
    RenderSystem* renderer = engine_.System<RenderSystem>();
    if (!renderer) return;
    if (renderer->Backend().IsNull()) {
        // Clears the renderer's batch pointer and skips text layout when nothing is drawn.
        renderer->SetUiBatch(nullptr);
        return;
    }
    // The renderer is handed the address of batch_, which therefore has to stay unchanged until it
    // has drawn.
    renderer->SetUiBatch(&BuildBatch());
}

}  // namespace eng
