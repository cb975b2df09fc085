/*
 * Draws the state of SimMediation as UI objects and passes the player's close back to it.
 * RenderFrame builds the objects the first time something has to be shown and from then on copies
 * the overlay and banner state into them on each call. PollInput tests the pointer against the
 * close button that Build made and calls PressClose. The view keeps no ad state of its own, and
 * with any other mediation service both do nothing.
 */
#include "platform/services/ad_placeholder_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_rect.h"
#include "platform/services/ad_mediation.h"
#include "platform/services/services.h"

namespace eng {

// Before the UI system's own pass (order 20) sees the pointer, after input (10).
namespace {
SimMediation* Desktop() {
    auto* sim = dynamic_cast<SimMediation*>(&Services::Mediation());
    return sim;
}

SceneObject* Panel(Engine& e, const char* name, SceneObject* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pos,
                   Vec2 size, Color color) {
    auto* o = e.CreateObject(name, parent);
    auto* r = o->AddComponent<UiRect>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    o->AddComponent<UiImage>()->color = color;
    return o;
}

TextLabel* Label(Engine& e, const char* name, SceneObject* parent, Vec2 pos, Vec2 size, float fontSize) {
    auto* o = e.CreateObject(name, parent);
    auto* r = o->AddComponent<UiRect>();
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    auto* t = o->AddComponent<TextLabel>();
    t->fontSize = fontSize;
    t->color = Color::White();
    t->richText = false;
    return t;
}
}  // namespace

void AdPlaceholderView::Build() {
    auto* root = engine_.CreateObject("AdPlaceholders");
    // The root is inactive while its components are added, so the canvas becomes active with its
    // sortOrder already set.
    root->SetActive(false);
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortOrder = 32000;  // over every game canvas
    root->AddComponent<UiRect>();
    root->SetActive(true);
    // The widget pointers are cached and Build is not repeated while root_ is set, so the objects
    // must outlive a scene change.
    engine_.SurviveSceneLoads(root);
    root_ = root;

    auto* overlay = Panel(engine_, "Ad", root, {0, 0}, {1, 1}, {}, {}, {0.05f, 0.05f, 0.08f, 0.96f});
    title_ = Label(engine_, "Title", overlay, {0, 260}, {900, 160}, 110);
    detail_ = Label(engine_, "Detail", overlay, {0, 60}, {900, 200}, 56);
    auto* close = Panel(engine_, "Close", overlay, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -260}, {520, 150},
                        {0.25f, 0.25f, 0.3f, 1});
    closeImage_ = close->GetComponent<UiImage>();
    closeRect_ = close->GetComponent<UiRect>();
    closeText_ = Label(engine_, "CloseText", close, {}, {520, 150}, 60);
    overlay->SetActive(false);
    overlay_ = overlay;

    auto* banner = Panel(engine_, "Banner", root, {0, 0}, {1, 0}, {0, 70}, {0, 140}, Color::Black());
    Label(engine_, "BannerText", banner, {}, {900, 140}, 44)->text = "Test banner";
    banner->SetActive(false);
    banner_ = banner;
}

void AdPlaceholderView::PollInput() {
    SimMediation* sim = Desktop();
    // closeRect_ is null until Build has run, so neither a press nor Escape can close an ad before
    // RenderFrame has first drawn something.
    if (!sim || !sim->Overlay().visible || !closeRect_) return;
    auto* input = engine_.System<InputSystem>();
    if (!input) return;
    // The pointer is blocked for everyone else; read it directly.
    bool pressed = false;
    Vec2 at;
    if (input->mouseDown[0]) {
        pressed = true;
        at = input->mousePosition;
    }
    // A touch that began this frame overrides the mouse position, and with several the last one in
    // the list counts.
    for (const Touch& t : input->touches)
        if (t.phase == TouchPhase::Began) {
            pressed = true;
            at = t.position;
        }
    // closeEnabled is not checked: a press during the countdown also closes the ad, which is the
    // skip that the button text offers.
    if (pressed && closeRect_->ContainsPixel(at)) sim->PressClose();
    if (input->keysDown.size() && std::find(input->keysDown.begin(), input->keysDown.end(), Key::Escape) != input->keysDown.end())
        sim->PressClose();
}

void AdPlaceholderView::RenderFrame() {
    SimMediation* sim = Desktop();
    if (!sim) return;
    const AdOverlay& o = sim->Overlay();
    const BannerPlaceholder* shown = sim->ShownBanner();
    const bool bannerShown = shown != nullptr;
    // Once the root exists this no longer returns early, because the calls below must also switch
    // the objects off when an ad or banner goes away.
    if (!o.visible && !bannerShown && !root_) return;
    if (!root_) Build();
    if (overlay_) overlay_->SetActive(o.visible);
    if (banner_) {
        banner_->SetActive(bannerShown);
        if (shown) {
            // Colour and position are set again on each pass, so a change to a banner already on
            // screen shows up without a rebuild.
            banner_->GetComponent<UiImage>()->color = shown->background;
            auto* r = banner_->GetComponent<UiRect>();
            bool top = shown->position == BannerPosition::TopCenter;
            r->anchorMin = {0, top ? 1.0f : 0.0f};
            r->anchorMax = {1, top ? 1.0f : 0.0f};
            // The offset is half the bar's height of 140, upwards from the bottom edge or
            // downwards from the top one.
            r->anchoredPosition = {0, top ? -70.0f : 70.0f};
        }
    }
    if (!o.visible) return;
    title_->text = o.title;
    std::string detail = o.format == AdFormat::Rewarded ? "Rewarded" : "Interstitial";
    if (o.format == AdFormat::Rewarded) {
        // Rounds up, so 4.2 seconds left reads "5 s" and "0 s" appears only when no time is left;
        // max keeps a negative rest from showing.
        if (o.rewardGranted) detail += "\nReward granted";
        else detail += "\nReward in " + std::to_string(int(std::ceil(std::max(0.0, o.secondsLeft)))) + " s";
    }
    detail_->text = detail;
    closeText_->text = o.closeEnabled ? "Close" : "Skip (no reward)";
    closeImage_->color = o.closeEnabled ? Color(0.2f, 0.6f, 0.3f, 1) : Color(0.3f, 0.3f, 0.35f, 1);
}

}  // namespace eng
