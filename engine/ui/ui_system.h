// The UI layer of the engine. In the input phase (after the input system) it lays out the
// screen canvases and runs the scene's event system; in the render phase it lays out again and
// builds the draw list, and, when something is drawn, turns the list into the renderer's UI
// batch (text laid out with the render system's font, sprites with its decoded textures) and
// hands that over; the render system draws it later in the same phase. Layout follows the
// display size of that moment.
#pragma once

#include <vector>

#include "engine/core/engine_system.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/render/ui_batch.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/sprite_library.h"
#include "engine/ui/ui_batch_builder.h"
#include "engine/ui/ui_layout.h"

namespace eng {

class Canvas;
class AssetDatabase;
class Component;
class Engine;
class EventSystem;
class UiGraphic;
class WorldTextLabel;

struct UiHit {
    SceneObject* object = nullptr;
    UiGraphic* graphic = nullptr;
    explicit operator bool() const { return object != nullptr; }
};

class UiSystem : public EngineSystem {
public:
    static constexpr int kOrder = 20;  // after the input system (10), in the same phase

    // Sprite sets come from the asset folder (none without one).
    explicit UiSystem(Engine& engine, AssetDatabase* assets = nullptr);
    static UiSystem* Current();
    // The UI system of the world a component lives in (null outside a world).
    static UiSystem* Of(const Component& c);

    void PollInput() override;
    void RenderFrame() override;

    // Lays out every canvas now: UiRect results and the hit-test list.
    void Layout();
    void EnsureLayout() {
        if (layoutStale_) Layout();
    }
    void MarkLayoutStale() { layoutStale_ = true; }
    // Lays out and builds the draw list now.
    const UiDrawList& BuildDrawList();
    // The list as built by the last render phase (or BuildDrawList).
    const UiDrawList& DrawList() const { return drawList_; }
    // Turns the current draw list into the renderer's batch now, laying text out; empty without
    // a render system. The render phase does this only when a real backend draws, so headless
    // runs never lay text out.
    const UiBatch& BuildBatch();
    // The batch as built last.
    const UiBatch& Batch() const { return batch_; }

    // The topmost raycast target under a pixel, in draw order, as laid out last; activity,
    // raycastTarget and the canvas groups' blocksRaycasts are read now.
    UiHit HitTest(Vec2 pixel) const;

    SpriteLibrary& Sprites() { return sprites_; }
    EventSystem* CurrentEventSystem() const;
    // Canvases in draw order (sort order, then scene order), active and enabled.
    std::vector<Canvas*> SortedCanvases();

    // Components report themselves while enabled.
    void Track(Canvas* c);
    void Untrack(Canvas* c);
    void Track(WorldTextLabel* l);
    void Untrack(WorldTextLabel* l);
    void Track(EventSystem* e);
    void Untrack(EventSystem* e);

private:
    void BuildWorldLabels();

    Engine& engine_;
    std::vector<Ref<Canvas>> canvases_;
    std::vector<Ref<WorldTextLabel>> worldLabels_;
    std::vector<Ref<EventSystem>> eventSystems_;
    std::vector<Canvas*> sorted_;
    std::vector<UiHitEntry> hits_;
    UiDrawList drawList_;
    UiBatchBuilder batcher_;
    UiBatch batch_;
    SpriteLibrary sprites_;
    UiLayout layout_;
    bool layoutStale_ = true;
};

}  // namespace eng
