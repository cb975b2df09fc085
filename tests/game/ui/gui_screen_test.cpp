// The screen base and its helpers: the start-up order of visible and hidden screens, Open and
// Close on the canvas group (and without one), the narrow-display fit, shadowed labels and the
// list switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_image.h"
#include "game/ui/gui_fitter.h"
#include "game/ui/gui_screen.h"
#include "game/ui/list_activation_extensions.h"
#include "game/ui/shadowed_text.h"
#include "support/harness.h"

namespace {

// Notes the group's alpha each time Init runs.
class ProbeScreen final : public game::GuiScreen {
public:
    // One entry per Init run, so its size tells how often Init ran and its values tell whether
    // Open or Close came first.
    std::vector<float> alphaAtInit;
    int inits = 0;
    void Init() override {
        ++inits;
        // -1 lies outside the alpha range and marks a screen without a canvas group.
        alphaAtInit.push_back(canvasGroup ? canvasGroup->alpha : -1.0f);
    }
};

struct Group {
    float alpha;
    bool blocks;
    bool interactable;
    // Compares all three fields exactly, which works because the expected alphas are plain 0 and
    // 1.
    bool operator==(const Group&) const = default;
};
// Needs a real group: the pointer is read without a null check, so screens built without one must
// not be passed here.
Group Of(const eng::CanvasGroup* g) { return {g->alpha, g->blocksRaycasts, g->interactable}; }
const Group kOpen{1.0f, true, true};
const Group kClosed{0.0f, false, false};

class GameGuiScreen : public ::testing::Test {
protected:
    // A screen whose group starts half-visible, so that both start-up orders can be told apart.
    ProbeScreen* MakeScreen(bool visibleAtStart, bool withGroup = true) {
        eng::SceneObject* o = world.engine.CreateObject("Screen");
        o->SetActive(false);
        if (withGroup) o->AddComponent<eng::CanvasGroup>()->alpha = 0.5f;
        auto* s = o->AddComponent<ProbeScreen>();
        // Set while the object is still inactive, since the start-up step reads it to choose
        // between opening and closing.
        s->visibleAtGameStartup = visibleAtStart;
        o->SetActive(true);
        return s;
    }
    test::World world;
};

TEST_F(GameGuiScreen, AVisibleScreenInitsThenOpensAHiddenOneClosesThenInits) {
    ProbeScreen* visible = MakeScreen(true);
    ProbeScreen* hidden = MakeScreen(false);
    ProbeScreen* bare = MakeScreen(false, false);
    world.RunFrames(1);
    ASSERT_EQ(visible->alphaAtInit.size(), 1u);
    // Opening first would have left 1.0 here. For the hidden screen below, Init before Close would
    // have left 0.5.
    EXPECT_FLOAT_EQ(visible->alphaAtInit[0], 0.5f) << "initialised in the state the scene gave it";
    EXPECT_EQ(Of(visible->canvasGroup.get()), kOpen);
    ASSERT_EQ(hidden->alphaAtInit.size(), 1u);
    EXPECT_FLOAT_EQ(hidden->alphaAtInit[0], 0.0f) << "hidden before it is initialised";
    EXPECT_EQ(Of(hidden->canvasGroup.get()), kClosed);
    EXPECT_EQ(bare->inits, 1) << "without a canvas group Init still runs";
    world.RunFrames(2);
    // One Init each for the two screens makes 2; a start-up repeated in the extra frames would
    // raise the sum.
    EXPECT_EQ(visible->inits + hidden->inits, 2) << "start-up runs once";
}

TEST_F(GameGuiScreen, OpenAndCloseSetTheGroupAndRepeatingThemChangesNothing) {
    ProbeScreen* s = MakeScreen(false);
    // Gives start-up its frame first, because a screen hidden at start closes itself there and the
    // steps below must begin after that.
    world.RunFrames(1);
    const struct {
        const char* step;
        bool open;
        Group after;
    } steps[] = {{"open", true, kOpen}, {"open again", true, kOpen}, {"close", false, kClosed}, {"close again", false, kClosed}};
    for (const auto& step : steps) {
        step.open ? s->Open() : s->Close();
        EXPECT_EQ(Of(s->canvasGroup.get()), step.after) << step.step;
    }
    ProbeScreen* bare = MakeScreen(false, false);
    bare->Open();
    bare->Close();  // nothing to do, nothing to break
    EXPECT_EQ(bare->canvasGroup.get(), nullptr);
}

// Height over width decides: 2400/1080 is about 2.22 and moves the match to 0.6, while 2160/1080
// is exactly 2 and keeps the canvas's own 0.25, as do the wider 960/540 and the landscape case.
TEST_F(GameGuiScreen, NarrowDisplaysFollowTheHeightMore) {
    const struct {
        int width, height;
        float match;
    } cases[] = {{1080, 2160, 0.25f}, {1080, 2400, 0.6f}, {1920, 1080, 0.25f}, {540, 960, 0.25f}};
    // The display size is shared by the whole process, so it is put back at the end for the tests
    // that follow.
    const eng::DisplaySize before = eng::App::Display();
    for (const auto& c : cases) {
        // Must come before the canvas is switched on: the fitter has done its work by the time
        // SetActive returns, as no frame runs before the check.
        eng::App::SetDisplay(c.width, c.height);
        eng::SceneObject* o = world.engine.CreateObject("Canvas");
        o->SetActive(false);
        o->AddComponent<eng::Canvas>()->match = 0.25f;
        o->AddComponent<game::GuiFitter>();
        o->SetActive(true);
        EXPECT_FLOAT_EQ(o->GetComponent<eng::Canvas>()->match, c.match) << c.width << "x" << c.height;
    }
    eng::App::SetDisplay(before.width, before.height);
}

TEST_F(GameGuiScreen, AShadowedTextWritesEveryLabelAndTheListsSwitchTheirObjects) {
    eng::SceneObject* o = world.engine.CreateObject("Label");
    auto* text = o->AddComponent<game::ShadowedText>();
    // With no labels attached yet, the call must simply do nothing.
    text->SetText("nothing to write to");
    for (const char* name : {"Front", "Shadow", "Outline"})
        text->textElements.emplace_back(world.engine.CreateObject(name, o)->AddComponent<eng::TextLabel>());
    text->SetText("5/8");
    for (const auto& label : text->textElements) EXPECT_EQ(label->text, "5/8");
    EXPECT_EQ(text->Text(), "5/8");

    std::vector<eng::UiImage*> images;
    for (int i = 0; i < 4; ++i) images.push_back(world.engine.CreateObject("Image", o)->AddComponent<eng::UiImage>());
    auto active = [&] {
        std::string s;
        for (auto* image : images) s += image->object().ActiveSelf() ? '1' : '0';
        return s;
    };
    // The same list comes back by reference, not a copy, so calls can be chained.
    EXPECT_EQ(&game::ListActivationExtensions::ShowOnly(images, 2), &images);
    EXPECT_EQ(active(), "0010");
    // Four images have positions 0 to 3, so 4 is the first one past the end.
    game::ListActivationExtensions::ShowOnly(images, 4);
    EXPECT_EQ(active(), "0000") << "a position outside the list hides them all";
    game::ListActivationExtensions::SetActiveAll(images, true);
    EXPECT_EQ(active(), "1111");
    // The null entry in the middle must be skipped without ending the walk: images 0 and 3 both go
    // off, turning "1111" into "0110".
    std::vector<eng::SceneObject*> objects{&images[0]->object(), nullptr, &images[3]->object()};
    game::ListActivationExtensions::SetActiveAll(objects, false);
    EXPECT_EQ(active(), "0110");
}

}  // namespace
