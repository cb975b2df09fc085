// The arena played through the pointer, as a player would: a drag steers the player's
// character into blocks that jump onto its stack, lifting the finger kicks, and running on
// over the edge ends in a fall into the water that is announced once.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "game/arena/block.h"
#include "game/character_parts/character_blocks_stack.h"
#include "game/character_parts/user_character.h"
#include "game/character_parts/user_character_input.h"
#include "game/characters/character.h"
#include "game/characters/character_physics.h"
#include "game/characters/states/bottom_kick_state.h"
#include "game/characters/states/fall_state.h"
#include "game/characters/states/kick_state.h"
#include "game/flow/game_settings.h"
#include "support/harness.h"

namespace {

using eng::RawInput;
using eng::Vec2;
using eng::Vec3;

class GameArenaPlay : public ::testing::Test {
protected:
    GameArenaPlay() { game::GameSettings::ForgetInstance(); }
    ~GameArenaPlay() override { game::GameSettings::ForgetInstance(); }

    void SetUp() override {
        ASSERT_TRUE(world.engine.LoadSceneNow("Arena"));
        world.RunFrames(2);
        auto users = world.engine.FindAll<game::UserCharacter>();
        ASSERT_EQ(users.size(), 1u);
        player = users[0];
        player->OnFallenDown.SubscribeFn([this](game::Character* who, int blocks) { falls.push_back({who, blocks}); });
    }

    void Pointer(RawInput::Type type, Vec2 at) {
        RawInput e;
        e.type = type;
        e.position = at;
        world.engine.System<eng::InputSystem>()->Push(e);
    }
    // Presses and drags a little, so that the joystick's centre lands under the finger.
    void StartDrag() {
        Pointer(RawInput::Type::MouseDown, press);
        world.RunFrames(1);
        Pointer(RawInput::Type::MouseMove, press + Vec2(0, 30));
        world.RunFrames(2);
        ASSERT_GT(Input()->joystickAnchor.SqrMagnitude(), 1.0f) << "the drag was recognised";
    }
    // Holds the finger `pixels` away from the joystick's centre towards the world direction
    // `d` (screen x runs along world x, screen y along world z).
    void HoldTowards(Vec3 d, float pixels = 120) {
        d.y = 0;
        d = d.Normalized();
        const Vec3 anchor = Input()->joystickAnchor;
        Pointer(RawInput::Type::MouseMove, Vec2(anchor.x, anchor.y) + Vec2(d.x, d.z) * pixels);
    }
    game::UserCharacterInput* Input() { return player->object().GetComponent<game::UserCharacterInput>(); }
    Vec3 Flat(Vec3 v) const { return {v.x, 0, v.z}; }
    game::Block* NearestFreeBlock() {
        game::Block* best = nullptr;
        float bestDistance = 1e9f;
        for (auto* b : world.engine.FindAll<game::Block>()) {
            if (b->hasOwner() || !b->object().ActiveInHierarchy() || b->transform().Position().y < -0.1f) continue;
            float d = eng::Distance(Flat(b->transform().Position()), Flat(player->transform().Position()));
            if (d < bestDistance) bestDistance = d, best = b;
        }
        return best;
    }
    template <class S> bool In() const { return std::dynamic_pointer_cast<S>(player->physics()->state) != nullptr; }

    test::World world{ARENA_SOURCE_ASSETS, double(eng::Time::FixedDelta())};
    game::UserCharacter* player = nullptr;
    Vec2 press{270, 480};
    struct Fall {
        game::Character* who;
        int blocks;
    };
    std::vector<Fall> falls;
};

TEST_F(GameArenaPlay, DragCollectsBlocksReleaseKicksAndTheEdgeEndsInAFall) {
    // The player runs from the first frame, straight on until a finger steers.
    const Vec3 start = player->transform().Position();
    int heightChanges = 0;
    player->OnHeightChanged.SubscribeFn([&] { ++heightChanges; });
    world.RunFrames(10);
    EXPECT_GT(eng::Distance(player->transform().Position(), start), 0.1f);

    // Steer for the nearest free block, again and again, until four have been picked up.
    StartDrag();
    const bool collected = world.RunUntil(
        [&] {
            if (player->height() >= 5) return true;
            if (game::Block* b = NearestFreeBlock()) {
                HoldTowards(b->transform().Position() - player->transform().Position());
            }
            return false;
        },
        50 * 30);
    ASSERT_TRUE(collected) << "height " << player->height();
    EXPECT_GE(player->blocksStack->count(), 4);
    EXPECT_GE(heightChanges, 4);
    EXPECT_TRUE(player->alive());

    // Lifting the finger kicks: with nobody in reach, the air ahead of the player.
    Pointer(RawInput::Type::MouseUp, press);
    ASSERT_TRUE(world.RunUntil([&] { return In<game::KickState>() || In<game::BottomKickState>(); }, 3));
    EXPECT_TRUE(world.RunUntil([&] { return !In<game::KickState>() && !In<game::BottomKickState>(); }, 50 * 3))
        << "the kick ends with its clip";
    EXPECT_TRUE(falls.empty());

    // Run straight for the near edge (towards the camera) and keep running.
    const int carried = player->blocksStack->count();
    StartDrag();
    HoldTowards({0, 0, -1}, 150);
    ASSERT_TRUE(world.RunUntil([&] { return !falls.empty(); }, 50 * 10)) << "the player never fell";
    EXPECT_EQ(falls[0].who, player);
    EXPECT_GE(falls[0].blocks, 0);
    EXPECT_LE(falls[0].blocks, carried) << "the event carries the blocks at the fall";
    EXPECT_TRUE(In<game::FallState>());
    EXPECT_FALSE(player->alive());
    const float fellAt = player->transform().Position().z;
    EXPECT_LT(fellAt, start.z) << "it fell off the near edge";

    // It sinks into the water; further holes and the held finger change nothing.
    world.RunFrames(50 * 4);
    EXPECT_EQ(falls.size(), 1u);
    EXPECT_LT(player->transform().Position().y, -1.0f);
    EXPECT_TRUE(In<game::FallState>());
    Pointer(RawInput::Type::MouseUp, press);
    world.RunFrames(10);
    EXPECT_TRUE(In<game::FallState>()) << "lifting the finger after the fall does not kick";
}

}  // namespace
