// The player's character: the follow camera, its stops at a fall and a win, the revive, and
// the haptic pulse of a landed push.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/characters/states/idle_state.h"
#include "support/game_player_world.h"

using eng::Vec3;

namespace {

// Gives the player a camera and a raised target to follow, then lets tests change only height,
// position or the follow flag and read the result after a frame. The target is a child of the
// player, so moving the root carries it along. The camera starts at (0, 50, 0), far from its
// place, so a match with Expected proves that it was moved.
class GamePlayerCamera : public ::testing::Test {
protected:
    explicit GamePlayerCamera(const std::string& settings = "{}") : w(settings) {
        player = test::MakeFighter(w.E(), "User", true, {2, 0, 3}, Vec3::Forward(), nullptr, false);
        camera = w.E().CreateObject("MainCamera");
        camera->transform().SetPosition({0, 50, 0});
        target = w.E().CreateObject("CameraTarget", player.root);
        target->transform().SetLocalPosition({0, 0.5f, 0});
        user()->mainCamera = camera;
        user()->cameraTarget = target;
    }
    game::UserCharacter* user() { return player.user(); }
    float S() const { return w.Settings().CameraStart_Offset; }
    float A() const { return w.Settings().CameraAdd_Offset; }
    // Where the camera sits for a distance K.
    Vec3 Expected(float k) { return target->transform().Position() + Vec3(0, k, -k); }
    // Height alone is enough to read the distance, because the camera sits as far back as it sits
    // up: Expected adds (0, k, -k).
    float CameraDistance() { return camera->transform().Position().y - target->transform().Position().y; }
    void Grow(int blocks) { test::AddBlocks(w.E(), player, blocks); }
    void Shrink(int blocks) {
        for (int i = 0; i < blocks; ++i) player.character->ThrowBlock({1, 0, 0});
    }

    test::GameWorld w;
    test::ControlFighter player;
    eng::SceneObject* camera = nullptr;
    eng::SceneObject* target = nullptr;
};

// Height 1 to 6 all aim at level 1, where the level is already, so there is no step to take and
// the distance stays at the start offset.
TEST_F(GamePlayerCamera, RestsAtTheBaseOffsetUpToHeightSix) {
    EXPECT_FLOAT_EQ(user()->cameraLevel, 1.0f) << "the height at creation";
    for (int height = 1; height <= 6; ++height) {
        if (height > 1) Grow(1);
        ASSERT_EQ(player.character->height(), height);
        w.Run(3);
        EXPECT_FLOAT_EQ(user()->cameraLevel, 1.0f) << "height " << height;
        EXPECT_EQ(camera->transform().Position(), Expected(6.81f)) << "height " << height;
    }
    player.root->transform().SetPosition({-4, 0, 1});
    w.Run();
    EXPECT_EQ(camera->transform().Position(), Expected(6.81f)) << "follows the target";
}

// Above six the level aimed at is the height minus five, so 7 gives 2 and 9 gives 4. The level
// walks there by a fixed step per frame, and the distance follows as S * (1 + (level - 1) * A).
TEST_F(GamePlayerCamera, ZoomsOutStepByStepAboveSixAndBackIn) {
    w.Run();
    Grow(6);  // height 7: heading for level 2
    float level = 1.0f;
    int frames = 0;
    // Only frames that changed the level are counted; the first unchanged one ends the loop. The
    // cap of 40 keeps a level that never settles from looping forever.
    while (frames < 40) {
        w.Run();
        const float now = user()->cameraLevel;
        if (now == level) break;
        ++frames;
        EXPECT_NEAR(now - level, 0.05f, 1e-5f) << "one fixed step per frame, frame " << frames;
        EXPECT_NEAR(CameraDistance(), S() * (1 + (now - 1) * A()), 1e-4f) << "frame " << frames;
        level = now;
    }
    // From 1.0, 18 steps of 0.05 give 1.9, which is exactly 0.1 short of 2. Float rounding decides
    // whether that already counts as within 0.1 or a 19th step is taken, so both counts pass.
    EXPECT_GE(frames, 18);
    EXPECT_LE(frames, 19);
    EXPECT_LE(std::fabs(level - 2.0f), 0.1f + 1e-5f) << "stops at its first value within 0.1";
    w.Run(5);
    EXPECT_EQ(user()->cameraLevel, level) << "and stays";

    Shrink(1);  // height 6: heading back for level 1
    bool rested = false;
    for (int i = 0; i < 40 && !rested; ++i) {
        const float before = user()->cameraLevel;
        w.Run();
        const float now = user()->cameraLevel;
        EXPECT_NEAR(before - now, 0.05f, 1e-5f) << "walking down";
        rested = std::fabs(now - 1.0f) <= 0.1f;
        // At height six or less the formula depends on whether the level has arrived. While
        // walking down it is still the one used above six; in the frame that comes within 0.1 of
        // level 1 it becomes S * level, so the distance can jump there. At level 1.1 that is 6.81
        // * 1.1, about 7.49.
        const float k = rested ? S() * now : S() * (1 + (now - 1) * A());
        EXPECT_NEAR(CameraDistance(), k, 1e-4f) << "level " << now;
    }
    ASSERT_TRUE(rested);
    const float restLevel = user()->cameraLevel;
    EXPECT_GT(CameraDistance(), 7.0f) << "at rest near level 1.1 the distance is S x L";
    w.Run(5);
    EXPECT_EQ(user()->cameraLevel, restLevel);
    EXPECT_NEAR(CameraDistance(), S() * restLevel, 1e-4f);

    Grow(1);  // taller than 6 again: the second formula and the walk resume
    w.Run();
    // The walk goes on from the level where it rested, about 1.1, and not from 1.0.
    EXPECT_NEAR(user()->cameraLevel, restLevel + 0.05f, 1e-5f);
    EXPECT_NEAR(CameraDistance(), S() * (1 + (user()->cameraLevel - 1) * A()), 1e-4f);
}

class GamePlayerCameraTuned : public GamePlayerCamera {
protected:
    GamePlayerCameraTuned()
        : GamePlayerCamera(R"({"CameraStart_Offset": 4, "CameraAdd_Offset": 0.5, "cameraAdjustSpeed": 0.25})") {}
};

TEST_F(GamePlayerCameraTuned, OffsetsAndStepsComeFromTheSettings) {
    w.Run();
    EXPECT_EQ(camera->transform().Position(), Expected(4.0f));
    Grow(8);  // height 9: level 4, reached in 12 steps of 0.25
    // Each step adds 4 * 0.25 * 0.5 = 0.5: level 1.25 gives 4.5 and level 4 gives 4 * (1 + 3 *
    // 0.5) = 10. A step of 0.25 is wider than the 0.1 tolerance, so 3.75 is not close enough and
    // the walk lands on 4 itself. The two extra entries of 10 check that it then stays.
    const float distances[] = {4.5f, 5.0f, 5.5f, 6.0f, 6.5f, 7.0f, 7.5f, 8.0f, 8.5f, 9.0f, 9.5f, 10.0f, 10.0f, 10.0f};
    for (float k : distances) {
        w.Run();
        EXPECT_NEAR(CameraDistance(), k, 1e-4f) << "level " << user()->cameraLevel;
    }
    EXPECT_FLOAT_EQ(user()->cameraLevel, 4.0f);
}

TEST_F(GamePlayerCamera, StaysPutWhileNotFollowing) {
    w.Run();
    const Vec3 parked = camera->transform().Position();
    user()->followCamera = false;
    // Both reasons for the camera to move are given at once, a new height and a new place, so a
    // frozen camera must ignore each of them.
    Grow(6);
    player.root->transform().SetPosition({7, 0, 7});
    w.Run(10);
    EXPECT_EQ(camera->transform().Position(), parked);
    EXPECT_FLOAT_EQ(user()->cameraLevel, 1.0f) << "the level is not stepped either";
}

// Notes whether the camera still followed when the fall was announced.
struct FallListener {
    game::UserCharacter* user = nullptr;
    int falls = 0;
    int carried = -1;
    // Starts as true, the opposite of what the test expects, so a listener that is never called
    // cannot pass.
    bool followingAtFall = true;
    void OnFall(game::Character* who, int blocks) {
        ++falls;
        carried = blocks;
        followingAtFall = static_cast<game::UserCharacter*>(who)->followCamera;
    }
};

TEST_F(GamePlayerCamera, FallStopsTheCameraBeforeAnyoneHears) {
    w.Run();
    auto listener = std::make_shared<FallListener>();
    player.character->OnFallenDown.Subscribe(listener, &FallListener::OnFall);
    // Raised on the physics but heard through the character's own event, so the character's
    // handler runs in between and must clear followCamera before passing the fall on. The player
    // carries no blocks here, so the 3 can only come from this argument.
    player.physics->OnFallenDown.Raise(3);  // what the physics announces at a hole
    EXPECT_EQ(listener->falls, 1);
    EXPECT_EQ(listener->carried, 3);
    EXPECT_FALSE(listener->followingAtFall);
    const Vec3 parked = camera->transform().Position();
    player.root->transform().SetPosition({0, -3, 0});
    w.Run(5);
    EXPECT_EQ(camera->transform().Position(), parked);
}

TEST_F(GamePlayerCamera, WinMakesOneLastStepThenStops) {
    w.Run();
    Grow(6);  // height 7, level 1: the step heads up
    // No frame runs between Grow and this call, so the single step of 0.05 checked below can only
    // come from SetWinner itself.
    user()->SetWinner();
    EXPECT_NEAR(user()->cameraLevel, 1.05f, 1e-5f) << "one step inside SetWinner";
    EXPECT_NEAR(CameraDistance(), S() * (1 + 0.05f * A()), 1e-4f);
    EXPECT_FALSE(user()->followCamera);
    EXPECT_TRUE(player.physics->isWinner || player.physics->state) << "the win reached the physics";
    const Vec3 parked = camera->transform().Position();
    w.Run(10);
    EXPECT_EQ(camera->transform().Position(), parked) << "stays put for the celebration";
    EXPECT_NEAR(user()->cameraLevel, 1.05f, 1e-5f);
}

TEST_F(GamePlayerCamera, ReviveFollowsAgainIdlesAndShowsTheName) {
    w.Run();
    player.character->ShowName(true);
    player.character->LetMove();
    player.physics->OnFallenDown.Raise(0);
    // The name is hidden and the fighter was set moving above, so that the visible name and the
    // idle state checked later must be the work of Revive.
    player.character->ShowName(false);
    ASSERT_FALSE(user()->followCamera);

    user()->Revive();
    EXPECT_TRUE(user()->followCamera);
    EXPECT_NE(dynamic_cast<game::IdleState*>(player.physics->state.get()), nullptr);
    EXPECT_TRUE(player.name->object().ActiveSelf());
    player.root->transform().SetPosition({9, 0, 9});
    w.Run();
    EXPECT_EQ(camera->transform().Position(), Expected(6.81f));
}

TEST_F(GamePlayerCamera, EveryPushThatReachesARivalPulsesOnce) {
    // Nothing hands this object to the player: creating it is enough for the pulses to be counted.
    // The count runs on through the test, so each check covers just the push before it.
    test::CountingHaptics haptics;
    auto rival = test::MakeFighter(w.E(), "Bot", false, {2, 0, 4}, Vec3::Forward(), nullptr, false);
    w.Run();
    user()->HandleKickAtVictim();
    EXPECT_EQ(haptics.pulses, 1);
    rival.physics->Push(player.character, {0, 0, 1});  // idle rival: only the attacker hears
    EXPECT_EQ(haptics.pulses, 2);
    rival.character->LetMove();
    rival.physics->Push(player.character, {0, 0, 1});  // a kick at a runner
    EXPECT_EQ(haptics.pulses, 3);
    rival.physics->Push(nullptr, {0, 0, 1});  // a fence: nobody's kick
    EXPECT_EQ(haptics.pulses, 3);
    rival.physics->Push(rival.character, {0, 0, 1});  // someone else's kick
    EXPECT_EQ(haptics.pulses, 3);
}

}  // namespace
