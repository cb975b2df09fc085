// The arena drawn while it is played: the player's character with a stack of blocks and the
// crown on top, then a kick at a rival. With ARENA_SCREENSHOTS set to a folder, the two frames
// are kept there as arena-stack.png and arena-kick.png.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <string>

#include "engine/core/time.h"
#include "engine/render/image.h"
#include "game/characters/bot_character.h"
#include "game/characters/states/bottom_kick_state.h"
#include "game/characters/states/kick_state.h"
#include "game/characters/states/pushed_state.h"
#include "game/flow/game_settings.h"
#include "support/arena_play.h"
#include "support/gl_window.h"
#include "support/harness.h"

namespace {

using eng::Vec3;

void Keep(test::GlWindow& win, const char* name) {
    const char* dir = std::getenv("ARENA_SCREENSHOTS");
    if (dir && *dir) {
        EXPECT_TRUE(win.gpu->Screenshot(std::string(dir) + "/" + name));
    }
}

// The arena loaded and drawn in a window, the player's character found, two frames played.
class ArenaRender : public ::testing::Test {
protected:
    ArenaRender() { game::GameSettings::ForgetInstance(); }
    ~ArenaRender() override { game::GameSettings::ForgetInstance(); }
    void SetUp() override {
        ASSERT_TRUE(world.engine.LoadSceneNow("Level01_ARENA"));
        // Full size only when the frames are kept: the software renderer is slow at it.
        if (!win.Open(world.engine, keep ? 540 : 270, keep ? 960 : 480)) GTEST_SKIP() << "no display or no OpenGL 3.3 here";
        run(2);
        // The rivals stand, so that the player's character can be steered up to one of them.
        ASSERT_TRUE(play.WithStandingRivals([this](int n) { run(n); }));
        ASSERT_NE(play.FindPlayer(), nullptr);
        player = play.player;
    }
    void run(int n) {
        for (int i = 0; i < n; ++i) win.Frame(eng::Time::FixedDelta());
    }

    const bool keep = std::getenv("ARENA_SCREENSHOTS") != nullptr;
    test::World world{ARENA_SOURCE_ASSETS, double(eng::Time::FixedDelta())};
    test::GlWindow win;
    test::ArenaPlayer play{world.engine};
    game::UserCharacter* player = nullptr;
};

TEST_F(ArenaRender, PlayerWithAStackAndTheCrownThenAKick) {
    auto run = [this](int n) { this->run(n); };

    // Five blocks, and time for the last one to jump on.
    ASSERT_TRUE(play.StartDrag(run));
    for (int i = 0; i < 50 * 30 && player->height() < 6 && play.SteerForNearestBlock(); ++i) run(1);
    ASSERT_GE(player->height(), 6);
    run(25);
    EXPECT_TRUE(player->isCrownVisible());
    eng::Image stack = win.Frame(eng::Time::FixedDelta());
    ASSERT_GT(stack.width, 0);
    Keep(win, "arena-stack.png");

    // Run up to the nearest rival still standing and lift the finger next to it.
    game::BotCharacter* rival = nullptr;
    for (auto* b : world.engine.FindAll<game::BotCharacter>()) {
        if (!b->alive()) continue;
        if (!rival || eng::Distance(b->transform().Position(), player->transform().Position()) <
                          eng::Distance(rival->transform().Position(), player->transform().Position()))
            rival = b;
    }
    ASSERT_NE(rival, nullptr);
    for (int i = 0; i < 50 * 20 && player->alive() &&
                    eng::Distance(rival->transform().Position(), player->transform().Position()) > 1.1f;
         ++i) {
        play.HoldTowards(rival->transform().Position() - player->transform().Position());
        run(1);
    }
    ASSERT_TRUE(player->alive());
    play.Release();
    bool kicking = false;
    for (int i = 0; i < 5 && !kicking; ++i) {
        run(1);
        kicking = play.In<game::KickState>() || play.In<game::BottomKickState>();
    }
    ASSERT_TRUE(kicking);
    // The frame where the leg is out: the rival has been hit, or the swing is half done.
    for (int i = 0; i < 20 && !std::dynamic_pointer_cast<game::PushedState>(rival->physics()->state); ++i) run(1);
    run(2);
    eng::Image kick = win.Frame(eng::Time::FixedDelta());
    ASSERT_GT(kick.width, 0);
    Keep(win, "arena-kick.png");
    EXPECT_EQ(win.gpu->GlErrors(), 0);
}

// Pixels that differ between two frames of the same moment.
int Changed(const eng::Image& a, const eng::Image& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (size_t i = 0; i + 3 < a.rgba.size(); i += 4)
        n += std::abs(int(a.rgba[i]) - int(b.rgba[i])) + std::abs(int(a.rgba[i + 1]) - int(b.rgba[i + 1])) +
                 std::abs(int(a.rgba[i + 2]) - int(b.rgba[i + 2])) > 24;
    return n;
}

// The crown on a one-block stack shows above the block whichever way the character faces:
// the pixels it covers, seen from behind, are not far fewer than seen from the front.
TEST_F(ArenaRender, TheCrownSitsOnTopOfTheBlockFromEverySide) {
    auto run = [this](int n) { this->run(n); };
    ASSERT_TRUE(play.StartDrag(run));
    for (int i = 0; i < 50 * 30 && player->height() < 2 && play.SteerForNearestBlock(); ++i) run(1);
    ASSERT_EQ(player->height(), 2) << "one block on the stack";
    player->ShowCrown(true);

    // The crown's share of the frame: the same moment drawn with and without it.
    auto crownPixels = [&](const char* name) {
        eng::Image with = win.Frame(0);
        if (keep) Keep(win, name);
        player->ShowCrown(false);
        eng::Image without = win.Frame(0);
        player->ShowCrown(true);
        return Changed(with, without);
    };
    struct Side {
        const char* name;
        Vec3 heading;  // where the character runs (and faces); the camera looks along +z
    };
    int seen[2] = {0, 0};
    const Side sides[] = {{"crown-back.png", {0, 0, 1}}, {"crown-front.png", {0, 0, -1}}};
    for (int s = 0; s < 2; ++s) {
        for (int i = 0; i < 40 && player->alive(); ++i) {
            play.HoldTowards(sides[s].heading);
            run(1);
        }
        ASSERT_TRUE(player->alive());
        seen[s] = crownPixels(sides[s].name);
    }
    EXPECT_GT(seen[1], 0) << "the crown shows from the front";
    EXPECT_GE(seen[0] * 10, seen[1] * 7) << "from behind: " << seen[0] << " pixels, from the front: " << seen[1];
}

}  // namespace
