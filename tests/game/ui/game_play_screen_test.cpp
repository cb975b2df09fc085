// The HUD: what its labels show for the counts it is given, the fight text's pop, and the
// current HUD going away with its scene.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text_label.h"
#include "game/ui/game_play_screen.h"
#include "game/ui/shadowed_text.h"
#include "support/harness.h"

namespace {

// Runs a call inside a frame, so that what it starts and the frame clock begin together.
class InFrame final : public eng::Component {
public:
    // Holds one pending function. A test assigns it between frames and the next frame runs it
    // once.
    std::function<void()> call;
    void OnFrame() override {
        // The slot is emptied before the function runs, so an assigned call fires in one frame
        // only, and anything the function itself puts in the slot is kept for a later frame. With
        // an empty slot the frame does nothing.
        if (auto c = std::exchange(call, {})) c();
    }
};

// A label with its shadow, both under `parent`.
game::ShadowedText* MakeLabel(eng::Engine& e, eng::SceneObject* parent, const char* name) {
    eng::SceneObject* o = e.CreateObject(name, parent);
    auto* text = o->AddComponent<game::ShadowedText>();
    for (const char* part : {"Front", "Shadow"})
        text->textElements.emplace_back(e.CreateObject(part, o)->AddComponent<eng::TextLabel>());
    return text;
}

game::GamePlayScreen* MakeHud(eng::Engine& e) {
    eng::SceneObject* o = e.CreateObject("GamePlayScreen");
    // The object stays inactive until its group and labels are in place, because switching it on
    // is what runs the HUD's creation step. That step has to find the canvas group already there.
    o->SetActive(false);
    o->AddComponent<eng::CanvasGroup>();
    auto* hud = o->AddComponent<game::GamePlayScreen>();
    hud->victimsAmountLabel = MakeLabel(e, o, "Victims");
    hud->blocksAmountLabel = MakeLabel(e, o, "Blocks");
    hud->aliveAmountLabel = MakeLabel(e, o, "Alive");
    hud->fightText = MakeLabel(e, o, "Fight");
    hud->fightText->SetText("FIGHT!");
    // Hidden before play, so a visible fight text in a test can only come from AnimateFightText.
    hud->fightText->object().SetActive(false);
    o->SetActive(true);
    return hud;
}

// Every label of the group, so that a shadow showing something else is caught too.
std::vector<std::string> Shown(const game::ShadowedText* text) {
    std::vector<std::string> out;
    for (const auto& label : text->textElements) out.push_back(label->text);
    return out;
}
// The expected value for a label made by MakeLabel: Both("5/8") is {"5/8", "5/8"}, one entry for
// the front and one for the shadow. Comparing whole lists also fails if a label is missing.
std::vector<std::string> Both(const std::string& s) { return {s, s}; }

class GameGamePlayScreen : public ::testing::Test {
protected:
    test::World world{"", eng::Time::FixedDelta()};
};

TEST_F(GameGamePlayScreen, LabelsShowTheCountsAndTheTotalStaysWhatPlayBeganWith) {
    game::GamePlayScreen* hud = MakeHud(world.engine);
    world.RunFrames(1);
    using Hud = game::GamePlayScreen;
    // The rows run in order on one HUD and build on each other: "5/8" in the third row needs the
    // total of 8 set in the second. A row moved or removed changes what later rows should show.
    const struct {
        const char* step;
        std::function<void(Hud&)> call;
        // A pointer to member, so each row names the label it expects to change and the loop reads
        // it from the HUD.
        eng::Ref<game::ShadowedText> Hud::*label;
        std::string shown;
        int total;
    } steps[] = {
        {"amount before any total", [](Hud& h) { h.SetAliveAmount(3); }, &Hud::aliveAmountLabel, "3/0", 0},
        {"total 8", [](Hud& h) { h.SetAliveTotal(8); }, &Hud::aliveAmountLabel, "8/8", 8},
        {"5 left", [](Hud& h) { h.SetAliveAmount(5); }, &Hud::aliveAmountLabel, "5/8", 8},
        {"after a revive", [](Hud& h) { h.SetAliveAmount(6); }, &Hud::aliveAmountLabel, "6/8", 8},
        {"no victims", [](Hud& h) { h.SetVictimsAmount(0); }, &Hud::victimsAmountLabel, "0", 8},
        {"victims", [](Hud& h) { h.SetVictimsAmount(12); }, &Hud::victimsAmountLabel, "12", 8},
        {"no blocks", [](Hud& h) { h.SetBlocksAmount(0); }, &Hud::blocksAmountLabel, "0", 8},
        {"an empty stack", [](Hud& h) { h.SetBlocksAmount(-1); }, &Hud::blocksAmountLabel, "-1", 8},
        {"many blocks", [](Hud& h) { h.SetBlocksAmount(1234567); }, &Hud::blocksAmountLabel, "1234567", 8},
    };
    for (const auto& s : steps) {
        s.call(*hud);
        EXPECT_EQ(Shown((hud->*s.label).get()), Both(s.shown)) << s.step;
        // Checked after every row, since SetAliveAmount must change only the first number: 8, then
        // 5, then 6 alive all leave the total at 8.
        EXPECT_EQ(hud->aliveCharactersTotal(), s.total) << s.step;
    }
    // The last alive amount was 6, and five victim and block rows have run since.
    EXPECT_EQ(Shown(hud->aliveAmountLabel.get()), Both("6/8")) << "the other counts leave the alive label alone";
    EXPECT_EQ(game::GamePlayScreen::AliveTotalOfCurrent(), 8);

    // The HUD's own creation step must still take the canvas group, or Open and Close do nothing.
    ASSERT_NE(hud->canvasGroup.get(), nullptr);
    hud->Open();
    EXPECT_EQ(hud->canvasGroup->alpha, 1.0f);
    EXPECT_TRUE(hud->canvasGroup->interactable);
    hud->Close();
    EXPECT_EQ(hud->canvasGroup->alpha, 0.0f);
    EXPECT_FALSE(hud->canvasGroup->blocksRaycasts);
}

TEST_F(GameGamePlayScreen, TheFightTextPopsFromNothingToFullSizeInOneSecondAndHidesThen) {
    game::GamePlayScreen* hud = MakeHud(world.engine);
    auto* starter = world.engine.CreateObject("Starter")->AddComponent<InFrame>();
    world.RunFrames(1);
    eng::SceneObject& fight = hud->fightText->object();
    eng::Transform& t = fight.transform();

    // The second pop begins with the scale the first one left at 1, which is what proves that each
    // pop resets it to zero.
    for (int pop = 0; pop < 2; ++pop) {
        // Stays negative unless the starter really ran, which the assertion after the frame
        // checks.
        double start = -1;
        // Captures the loop's locals by reference, which holds because the very next frame runs
        // the call and empties the slot.
        starter->call = [&] {
            hud->AnimateFightText();
            start = eng::Time::Now();
        };
        world.RunFrames(1);
        ASSERT_GE(start, 0.0);
        EXPECT_TRUE(fight.ActiveSelf()) << "pop " << pop << ": visible from its first frame";
        EXPECT_EQ(t.LocalScale().x, 0.0f) << "pop " << pop << ": starts at zero size, even after a full one";
        float last = 0.0f;
        // Frame times are sums of small steps and may land a hair below 1.0. Without the tolerance
        // such a sum would count as unfinished and one frame too many would run.
        while (eng::Time::Now() - start < 1.0 - 1e-9) {
            world.RunFrames(1);
            const double at = eng::Time::Now() - start;
            // The frame that reaches one second is left out, because by then the text is already
            // hidden and at full size, and the checks below would fail on it.
            if (at < 1.0 - 1e-9) {
                ASSERT_TRUE(fight.ActiveSelf()) << "pop " << pop << " at " << at;
                const eng::Vec3 s = t.LocalScale();
                // Equal sizes in neighbouring frames are accepted; only shrinking fails.
                EXPECT_GE(s.x, last) << "growing at " << at;
                EXPECT_LT(s.x, 1.0f) << "full size only at the end, at " << at;
                EXPECT_TRUE(s.x == s.y && s.y == s.z) << "grows evenly";
                last = s.x;
            }
        }
        // Shows that the loop stopped on the one-second frame itself, so the hidden state checked
        // next belongs to that frame and not to a later one.
        EXPECT_DOUBLE_EQ(eng::Time::Now() - start, 1.0);
        EXPECT_FALSE(fight.ActiveSelf()) << "pop " << pop << ": hidden the moment it reaches full size";
        const eng::Vec3 s = t.LocalScale();
        EXPECT_TRUE(s.x == 1.0f && s.y == 1.0f && s.z == 1.0f) << "pop " << pop << ": stays at full size";
        world.RunFrames(30);
        EXPECT_FALSE(fight.ActiveSelf());
    }
}

// Builds its world inside the test instead of in a fixture, so that it can look at the current HUD
// before the world exists and after it is gone. The suite name differs from the fixture's because
// GoogleTest does not allow TEST and TEST_F to share one.
TEST(GameGamePlayScreenInstance, TheCurrentHudGoesAwayWithItsScene) {
    EXPECT_EQ(game::GamePlayScreen::instance(), nullptr);
    EXPECT_EQ(game::GamePlayScreen::AliveTotalOfCurrent(), 0) << "no HUD reads as a total of 0";
    {
        test::World world{"", eng::Time::FixedDelta()};
        game::GamePlayScreen* first = MakeHud(world.engine);
        // No frame has run since MakeHud, so the HUD becomes the current one while it is being
        // switched on.
        EXPECT_EQ(game::GamePlayScreen::instance(), first);
        first->SetAliveTotal(4);
        game::GamePlayScreen* second = MakeHud(world.engine);
        EXPECT_EQ(game::GamePlayScreen::instance(), second) << "the HUD created last";
        EXPECT_EQ(game::GamePlayScreen::AliveTotalOfCurrent(), 0) << "a new HUD starts from 0";
        second->SetAliveTotal(8);

        // The first HUD is no longer the current one here. A teardown that cleared the current HUD
        // without checking that it was its own would fail the next two expectations.
        world.engine.Destroy(&first->object());
        world.RunFrames(1);
        EXPECT_EQ(game::GamePlayScreen::instance(), second) << "an older HUD going leaves the newer one";
        EXPECT_EQ(game::GamePlayScreen::AliveTotalOfCurrent(), 8);

        world.engine.Destroy(&second->object());
        EXPECT_EQ(game::GamePlayScreen::instance(), nullptr) << "cleared as soon as it is destroyed";
        EXPECT_EQ(game::GamePlayScreen::AliveTotalOfCurrent(), 0);
        world.RunFrames(1);

        // This HUD is left alive on purpose: the end of the block destroys the world with it, and
        // the checks after the block depend on that.
        MakeHud(world.engine)->SetAliveTotal(3);
        EXPECT_EQ(game::GamePlayScreen::AliveTotalOfCurrent(), 3);
    }
    EXPECT_EQ(game::GamePlayScreen::instance(), nullptr) << "unloading everything takes the HUD out too";
    EXPECT_EQ(game::GamePlayScreen::AliveTotalOfCurrent(), 0);
}

}  // namespace
