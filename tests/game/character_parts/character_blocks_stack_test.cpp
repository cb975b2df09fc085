// The block stack: jump timing, throws and releases against the jump queue, layout, sway,
// the visor colours and the crown that rides on the top block.
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "support/game_parts_world.h"
#include "support/expect_near.h"

namespace {

using eng::Quat;
using eng::Vec3;
using game::Block;

// A fixed frame step that divides the jump delays used here evenly: 0.1 is 10 frames and 0.05 is
// 5, so blocks appear on exact frames.
constexpr double kDt = 0.01;

using test::ExpectNear;

// Fixture with one bot at the origin whose stack makes its blocks from a template. Blocks come in
// through Fill or Give, frames are stepped by Run or Watch, and Watch records when each block in
// the watched list first becomes active. Times are in engine seconds from t0, which a test may
// reset together with shownAt to start a new measurement.
class GamePartsStack : public test::GamePartsTest {
protected:
    GamePartsStack() : GamePartsTest(kDt) {
        bot = test::MakeBot(E(), "Bot", {0, 0, 0});
        bot.stack->blockPrefab = BlockTemplate();
        // One frame passes before t0 is taken, so set-up does not count in the measured times.
        Run(1);
        t0 = eng::Time::Now();
    }

    double Since() const { return eng::Time::Now() - t0; }

    // Runs frames for `seconds`, noting when each watched block was first seen shown, from t0.
    void Watch(double seconds) {
        // Rounded, not cut off: a quotient that lands just under a whole number would otherwise
        // lose a frame.
        const int frames = int(std::lround(seconds / kDt));
        // The first pass looks before any frame has run, so a block shown during its own push is
        // recorded at the moment of the push. Watch(0.05) thus runs 5 frames but looks 6 times.
        for (int i = 0; i <= frames; ++i) {
            if (i > 0) Run(1);
            for (Block* b : watched)
                if (b->object().ActiveSelf() && !shownAt.count(b)) shownAt[b] = Since();
        }
    }
    // A free block that the bot takes as if it had touched it (SetOwner -> AddBlock -> Push).
    Block* Give() {
        // Made 30 units up, far from the bot, so that the SetOwner call and not a real contact
        // puts it on the stack.
        Block* b = FreeBlock({0, 30, 0}, false);
        b->SetOwner(bot.character);
        watched.push_back(b);
        return b;
    }

    test::TestBot bot;
    double t0 = 0;
    std::vector<Block*> watched;
    // Holds the first sighting only; a block that is hidden and shown again keeps its old time
    // until the map is cleared.
    std::map<Block*, double> shownAt;
};

// ---------------------------------------------------------------- jumps

TEST_F(GamePartsStack, FillShowsOneBlockPerJumpDelayBottomFirstAndCountsThemAllAtOnce) {
    // The second pass changes the delay on the same bot, so the stack has to read the setting
    // again and not keep the first value.
    for (float delay : {0.1f, 0.05f}) {
        SCOPED_TRACE(delay);
        bot.character->RemoveAllBlocks();
        Run(1);
        Settings().blockJumpDelay = delay;
        t0 = eng::Time::Now();
        shownAt.clear();
        bot.stack->Fill(5);
        EXPECT_EQ(bot.stack->count(), 5) << "hidden blocks count";
        // Height is one more than the number of blocks.
        EXPECT_EQ(bot.character->height(), 6);
        // Fill makes the blocks itself, so their pointers can be collected only afterwards.
        watched.assign(bot.stack->blocks.size(), nullptr);
        for (size_t i = 0; i < watched.size(); ++i) watched[i] = bot.stack->blocks[i].get();
        // With a delay of 0.1 the last block shows at 0.4 and its own wait ends at 0.5. Watching
        // until 0.55 leaves time for the queue to empty, which is checked below.
        Watch(5 * delay + 0.05);
        for (size_t i = 0; i < watched.size(); ++i) {
            EXPECT_EQ(watched[i]->object().Name(), std::to_string(i));
            ASSERT_TRUE(shownAt.count(watched[i])) << i;
            EXPECT_NEAR(shownAt[watched[i]], double(i) * delay, 1e-6) << "block " << i;
        }
        EXPECT_TRUE(bot.stack->pendingJumps.empty());
        watched.clear();
    }
}

TEST_F(GamePartsStack, BlockJoiningAWaitingQueueIsShownOneDelayAfterTheOneBeforeIt) {
    Block* a = Give();
    EXPECT_TRUE(a->object().ActiveSelf()) << "empty queue: shown in the frame of its push";
    // Puts b's push at 0.05, halfway through a's wait. A delay counted from b's own push would
    // show it at 0.15.
    Watch(0.05);
    Block* b = Give();
    EXPECT_FALSE(b->object().ActiveSelf());
    Watch(0.2);
    EXPECT_NEAR(shownAt[a], 0.0, 1e-6);
    EXPECT_NEAR(shownAt[b], 0.1, 1e-6) << "0.1 s after the first, not after its own push";
}

TEST_F(GamePartsStack, ThrownOrReleasedWaitingBlocksAreNeverShown) {
    struct Case {
        const char* name;
        bool clear;
    };
    for (Case c : {Case{"pop", false}, Case{"clear", true}}) {
        SCOPED_TRACE(c.name);
        bot.stack->Fill(3);
        // Copied before the throw or clear, because the stack's list no longer holds the blocks
        // that leave it. At this point only block 0 is shown; 1 and 2 are waiting.
        std::vector<Block*> made{bot.stack->blocks[0].get(), bot.stack->blocks[1].get(), bot.stack->blocks[2].get()};
        if (c.clear) bot.character->RemoveAllBlocks();
        else bot.character->ThrowBlock({1, 0, 0});
        EXPECT_EQ(bot.stack->count(), c.clear ? 0 : 2);
        // Half a second, well past the 0.2 at which the third block would have been shown.
        Run(50);
        EXPECT_FALSE(made[2]->object().ActiveSelf());
        EXPECT_EQ(made[1]->object().ActiveSelf(), !c.clear) << "the next one still jumps after a pop";
        EXPECT_TRUE(bot.stack->pendingJumps.empty());
        bot.character->RemoveAllBlocks();
        Run(2);
    }
}

// A routine that wakes up to find the queue's head changed removes nothing; a push onto the
// emptied queue starts a second routine.
TEST_F(GamePartsStack, PopDuringTheJumpWaitLeavesTheNewHeadToItsOwnRoutine) {
    Block* a = Give();  // shown at 0, its routine waits until 0.1
    Watch(0.02);
    // The only block is both the top of the stack and the head of the queue, so throwing it
    // empties both while its routine is still waiting.
    bot.character->ThrowBlock({1, 0, 0});
    EXPECT_TRUE(bot.stack->pendingJumps.empty());
    Watch(0.03);
    Block* b = Give();  // at 0.05: queue empty, so a second routine shows it at once
    EXPECT_TRUE(b->object().ActiveSelf());
    Watch(0.03);
    Block* c = Give();  // at 0.08: waits behind b
    Watch(0.2);
    EXPECT_NEAR(shownAt[a], 0.0, 1e-6);
    EXPECT_NEAR(shownAt[b], 0.05, 1e-6);
    // The routine of a wakes at 0.1 and finds b at the head. Had it removed b, c would have shown
    // at 0.1; b's routine started at 0.05 and so wakes at 0.15.
    EXPECT_NEAR(shownAt[c], 0.15, 1e-6) << "b's own routine lets c on, one delay after b, not when a's wait ended";
    EXPECT_EQ(bot.stack->count(), 2);
    EXPECT_TRUE(bot.stack->pendingJumps.empty());
}

TEST_F(GamePartsStack, ReenabledStackResumesASingleWaitingBlock) {
    Block* a = Give();
    Watch(0.03);
    bot.root->SetActive(false);  // ends the stack's routine while a waits
    // Longer than the 0.07 left of the wait, so the time passes while no routine is running to end
    // it.
    Run(20);
    bot.root->SetActive(true);
    // Gives the restarted routine 0.2 s, enough for a whole delay of 0.1.
    Run(20);
    EXPECT_TRUE(bot.stack->pendingJumps.empty()) << "the restarted routine finished a's jump";
    // New zero point: b's time below is measured from its own push.
    t0 = eng::Time::Now();
    shownAt.clear();
    Block* b = Give();
    Watch(0.05);
    ASSERT_TRUE(shownAt.count(b)) << "a later block is not stuck behind a";
    EXPECT_NEAR(shownAt[b], 0.0, 1e-6);
    EXPECT_TRUE(a->object().ActiveSelf());
}

// ---------------------------------------------------------------- layout and sway

TEST_F(GamePartsStack, ColumnIsLaidOutFromTheStackEveryFrame) {
    bot.stack->Fill(3);
    // Only one frame after Fill, so middle and upper are still hidden. The checks below therefore
    // cover waiting blocks as well.
    Run(1);
    Block* bottom = bot.stack->blocks[0].get();
    Block* middle = bot.stack->blocks[1].get();
    Block* upper = bot.stack->blocks[2].get();
    EXPECT_EQ(bottom->object().Parent(), &bot.stack->object());
    EXPECT_EQ(middle->object().Parent(), &bottom->object());
    EXPECT_EQ(upper->object().Parent(), &middle->object());
    // Each block is the child of the one below it and inherits its scale. Only the bottom one may
    // carry the scale; repeated higher up it would multiply.
    ExpectNear(bottom->transform().LocalScale(), test::kBottomBlockScale, 1e-7f);
    ExpectNear(middle->transform().LocalScale(), Vec3::One(), 1e-7f);

    // Knocks two blocks out of place to show that the layout is written anew each frame and not
    // just at the push.
    middle->transform().SetLocalPosition({3, 3, 3});
    bottom->transform().SetLocalPosition({1, 1, 1});
    Run(1);
    ExpectNear(bottom->transform().LocalPosition(), Vec3::Zero(), 1e-7f);
    ExpectNear(middle->transform().LocalPosition(), Settings().BlocksSpawn_Offset, 1e-7f);
    ExpectNear(upper->transform().LocalPosition(), Settings().BlocksSpawn_Offset, 1e-7f);
    for (Block* b : {bottom, middle, upper}) EXPECT_EQ(b->transform().LocalRotation(), Quat::Identity());
    EXPECT_FLOAT_EQ(bot.stack->bendAngle, 0.0f) << "no sway before ActivateBend";
}

// Amplitude and speed from the settings: with the defaults, 2-5 blocks sway +-5 degrees at
// 10 degrees/s, each block beyond 5 takes 0.25 degrees and 0.4 degrees/s off, down to 2
// degrees (from 17 blocks) and 1 degree/s (from 28).
TEST_F(GamePartsStack, SwayAmplitudeAndSpeedByColumnHeight) {
    struct Case {
        int blocks;
        float amplitude;
        float speed;
    };
    // For 16 blocks, 11 are beyond 5: 5 - 11 * 0.25 = 2.25 and 10 - 11 * 0.4 = 5.6. For 28 the
    // speed would be 10 - 23 * 0.4 = 0.8, so the lower limit of 1 applies.
    const Case cases[] = {{2, 5, 10},    {5, 5, 10},   {6, 4.75f, 9.6f}, {9, 4, 8.4f}, {16, 2.25f, 5.6f},
                          {17, 2, 5.2f}, {27, 2, 1.2f}, {28, 2, 1},      {40, 2, 1}};
    bot.stack->ActivateBend();
    const float dt = float(kDt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocks);
        bot.character->RemoveAllBlocks();
        Run(2);
        bot.stack->Fill(c.blocks);
        ASSERT_EQ(bot.stack->count(), c.blocks);
        // Sets angle and direction, then runs a single frame, so each check depends on these two
        // values and the column height alone.
        auto frameFrom = [&](float angle, float direction) {
            bot.stack->bendAngle = angle;
            bot.stack->bendDirection = direction;
            Run(1);
        };
        frameFrom(0, 1);
        EXPECT_NEAR(bot.stack->bendAngle, c.speed * dt, 1e-5f) << "speed";
        const float step = c.speed * dt;
        // Starts 1.5 steps short and ends half a step short. With 2 blocks a step is 0.1 degrees:
        // 4.85 goes to 4.95 and the direction holds, while from 4.95 below it goes to 5.05 and
        // turns.
        frameFrom(c.amplitude - step * 1.5f, 1);
        EXPECT_EQ(bot.stack->bendDirection, 1.0f) << "still below the amplitude";
        frameFrom(c.amplitude - step * 0.5f, 1);
        EXPECT_EQ(bot.stack->bendDirection, -1.0f) << "reached the amplitude";
        EXPECT_GT(bot.stack->bendAngle, c.amplitude) << "not clamped";
        frameFrom(-c.amplitude + step * 0.5f, -1);
        EXPECT_EQ(bot.stack->bendDirection, 1.0f) << "reached minus the amplitude";
    }
}

TEST_F(GamePartsStack, EveryBlockTakesTheLastFramesAngleSoTheTiltGrowsUpTheColumn) {
    bot.stack->Fill(3);
    bot.stack->ActivateBend();
    Run(30);
    // Must be read before the frame: the blocks are turned by the old angle, and the angle is
    // moved on in the same frame.
    const float before = bot.stack->bendAngle;
    ASSERT_GT(std::fabs(before), 0.5f);
    Run(1);
    const Quat stackRotation = bot.stack->transform().Rotation();
    for (int i = 0; i < 3; ++i) {
        Block* b = bot.stack->blocks[size_t(i)].get();
        EXPECT_EQ(b->transform().LocalRotation(), Quat::AngleAxis(before, Vec3::Forward())) << i;
        // Takes out the stack's own rotation. What is left adds up through the parents: at about 3
        // degrees per block the third one leans about 9.
        const Quat leanOnStack = stackRotation.Inverse() * b->transform().Rotation();
        EXPECT_LT(eng::Angle(leanOnStack, Quat::AngleAxis(before * float(i + 1), Vec3::Forward())), 1e-2f) << i;
    }
}

TEST_F(GamePartsStack, SingleBlockStandsStraightAndTheAngleRestartsEveryFrame) {
    bot.stack->Fill(1);
    bot.stack->ActivateBend();
    for (int i = 0; i < 20; ++i) {
        Run(1);
        EXPECT_EQ(bot.stack->blocks[0]->transform().LocalRotation(), Quat::Identity());
        // One step of 0.1 degrees each frame. If the angle were not reset it would reach 2 degrees
        // by the last pass.
        EXPECT_NEAR(bot.stack->bendAngle, 10.0f * float(kDt), 1e-5f);
    }
    bot.character->RemoveAllBlocks();
    Run(1);
    EXPECT_FLOAT_EQ(bot.stack->bendAngle, 0.0f) << "empty column";
}

// ---------------------------------------------------------------- colours

TEST_F(GamePartsStack, CarriedHeadShowsTheOwnersColourAndTheDefaultVisor) {
    auto owner = Material("Owner");
    bot.character->SetColor(owner);
    bot.stack->Fill(1);
    Block* b = bot.stack->top();
    eng::MeshRenderer* head = Head(b);
    EXPECT_EQ(bot.stack->block_Head.get(), head);
    const auto& m = head->Materials();
    // Slot 0 is the head's colour, slot 1 the visor.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], owner);
    EXPECT_EQ(m[1]->color, test::kVizorDefColour);
    EXPECT_EQ(m[1]->GetColor("_EmissionColor"), test::kVizorDefGlow);
    EXPECT_EQ(b->meshRenderer->Materials()[0], owner) << "the body takes the owner's colour too";
    EXPECT_EQ(Material("VisorShared")->color, test::kVisorColour) << "shared material untouched";
}

TEST_F(GamePartsStack, ReleasedHeadGoesWhiteWithABlackVisorOnItsOwnCopies) {
    auto owner = Material("Owner");
    bot.character->SetColor(owner);
    bot.stack->Fill(2);
    // 0.15 s, so the second block has made its jump at 0.1 and is showing when it is thrown.
    Run(15);
    Block* kept = bot.stack->blocks[0].get();
    Block* thrown = bot.stack->top();
    bot.character->ThrowBlock({1, 0, 0});

    const auto& m = Head(thrown)->Materials();
    EXPECT_EQ(m[0]->color, test::kVizorWhiteColour);
    EXPECT_EQ(m[0]->GetColor("_EmissionColor"), test::kVizorWhiteGlow);
    EXPECT_EQ(m[1]->color, test::kVizorBlackColour);
    EXPECT_EQ(m[1]->GetColor("_EmissionColor"), test::kVizorBlackGlow);
    // Until the throw, slot 0 of the head held this very material. Whitening it in place would
    // also have recoloured the block that stays.
    EXPECT_EQ(owner->color, test::kOwnerColour) << "the owner's colour material is shared and must not change";
    EXPECT_EQ(Head(kept)->Materials()[0], owner);
    EXPECT_EQ(Material("VisorShared")->color, test::kVisorColour);
}

TEST_F(GamePartsStack, ColourAppliesToBlocksPushedAfterwardsOnly) {
    auto owner = Material("Owner");
    auto other = Material("BlockSky");
    bot.character->SetColor(owner);
    bot.stack->Fill(1);
    // Set on the stack directly, with one block already carried, which must keep the first colour.
    bot.stack->color(other);
    bot.stack->Fill(1);
    Run(15);
    EXPECT_EQ(Head(bot.stack->blocks[0].get())->Materials()[0], owner);
    EXPECT_EQ(Head(bot.stack->blocks[1].get())->Materials()[0], other);
}

// ---------------------------------------------------------------- crown, empty cases

TEST_F(GamePartsStack, CrownRidesOnTheTopBlocksBodyAndComesHomeWhenTheStackEmpties) {
    const Vec3 pos = Settings().Crown_Pos, scale = Settings().Crown_Scale;
    // The same local position and scale are expected under either parent, a block's body or the
    // bot's root.
    auto expectCrownOn = [&](eng::SceneObject* parent, const char* when) {
        EXPECT_EQ(bot.crown->Parent(), parent) << when;
        ExpectNear(bot.crown->transform().LocalPosition(), pos, 1e-6f, when);
        ExpectNear(bot.crown->transform().LocalScale(), scale, 1e-6f, when);
    };
    bot.stack->Fill(3);
    // The top block is still waiting for its jump here; the crown moves to it at the push and not
    // when it is shown.
    expectCrownOn(bot.stack->top()->object().Child(0), "after fill");
    Run(40);
    bot.character->ThrowBlock({1, 0, 0});
    expectCrownOn(bot.stack->top()->object().Child(0), "after a throw: the new top");
    bot.character->RemoveAllBlocks();
    // Left under a released block, the crown would go away with it.
    expectCrownOn(bot.root, "after clear: home");
}

TEST_F(GamePartsStack, EmptyStackAndNonPositiveFillChangeNothing) {
    bot.stack->Fill(0);
    bot.stack->Fill(-3);
    EXPECT_EQ(bot.stack->count(), 0);
    EXPECT_EQ(bot.stack->top(), nullptr);
    bot.stack->Pop({1, 0, 0});
    bot.stack->Clear();
    EXPECT_EQ(bot.stack->count(), 0);
    // Also needs the search to leave out the template that the fixture gave the stack as its
    // prefab.
    EXPECT_EQ(E().FindAll<Block>().size(), 0u) << "Fill made no block";
}

}  // namespace
