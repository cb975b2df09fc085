// The pushed state: the knock-down rules of both gameplay versions, the braking choice, the
// impulse on the next step, further pushes, and how the state ends.
#include <algorithm>

#include <gtest/gtest.h>

#include "game/character_parts/user_character.h"
#include "support/game_core_fixture.h"

namespace {

using test::Fighter;
using test::GameCoreTest;
using test::MakeFighter;

class GameCorePush : public GameCoreTest {
protected:
    // An idle fighter: holds still where it is put.
    template <class C = game::BotCharacter>
    Fighter Standing(const std::string& name, eng::Vec3 at, int blocks = 0) {
        Fighter f = MakeFighter<C>(world.engine, name, at);
        GiveBlocks(f, blocks);
        return f;
    }
    // A running victim: only a moving character takes a rival's push.
    template <class C = game::BotCharacter>
    Fighter Runner(const std::string& name, eng::Vec3 at, int blocks = 0) {
        Fighter f = Standing<C>(name, at, blocks);
        f.character->LetMove();
        return f;
    }
    float x_ = 0;
    eng::Vec3 NextSpot() {
        x_ += 5;
        return {x_, 0, 0};
    }
};

TEST_F(GameCorePush, V1KnocksDownWhenTheAttackerIsAtLeastTwiceAsTall) {
    settings->gamePlayVersion = game::GamePlayVersion::V1;
    struct Case {
        int attackerHeight, victimHeight;
        bool down;
    };
    const Case cases[] = {{4, 2, true}, {3, 2, false}, {2, 1, true}, {1, 1, false}, {6, 3, true}, {5, 3, false}};
    for (const Case& c : cases) {
        const eng::Vec3 at = NextSpot();
        Fighter victim = Runner("Victim", at, c.victimHeight - 1);
        Fighter attacker = Standing("Attacker", at + eng::Vec3(0, 0, 3), c.attackerHeight - 1);
        victim.physics->Push(attacker.character, {0, 0, -1});
        EXPECT_EQ(victim.character->knockedDown(), c.down) << c.attackerHeight << " against " << c.victimHeight;
        EXPECT_TRUE(victim.In<game::PushedState>());
        // Down: the whole stack goes; standing: the top block only.
        EXPECT_EQ(victim.character->height(), c.down ? 1 : std::max(1, c.victimHeight - 1));
    }
}

TEST_F(GameCorePush, V2KnocksDownWithinThePairsDistance) {
    settings->gamePlayVersion = game::GamePlayVersion::V2;
    struct Case {
        bool victimIsPlayer, attackerIsPlayer;
        float apart;
        bool down;
        float above = 0;  // the attacker's height over the victim: the distance is taken in 3D
    };
    const Case cases[] = {
        {false, true, 0.95f, true},   // the player kicks a bot
        {false, true, 0.96f, false},
        {true, false, 0.70f, false},  // a bot kicks the player: limit 0.65
        {true, false, 0.65f, true},
        {false, false, 0.75f, true},  // bot against bot, equality counts
        {false, false, 0.80f, false},
        {false, false, 3.00f, false},
        {false, true, 0.60f, false, 0.80f},  // 0.6 across but 1.0 apart
        {false, true, 0.60f, true, 0.70f},   // 0.92 apart
    };
    for (const Case& c : cases) {
        const eng::Vec3 at = NextSpot();
        const eng::Vec3 other = at + eng::Vec3(c.apart, c.above, 0);
        Fighter victim = c.victimIsPlayer ? Runner<game::UserCharacter>("UserVictim", at) : Runner("Victim", at);
        Fighter attacker = c.attackerIsPlayer ? Standing<game::UserCharacter>("UserAttacker", other) : Standing("Attacker", other);
        victim.physics->Push(attacker.character, {-1, 0, 0});
        EXPECT_EQ(victim.character->knockedDown(), c.down)
            << (c.attackerIsPlayer ? "player" : "bot") << " kicks " << (c.victimIsPlayer ? "player" : "bot") << " from "
            << c.apart << " across, " << c.above << " above";
    }
}

TEST_F(GameCorePush, AStandingVictimBrakesAlongThePushAndThrowsItsTopBlock) {
    struct Case {
        eng::Vec3 push;  // the victim's forward axis is (0, 0, 1): it faces -Z
        uint32_t braking;  // 0: none of the four
    };
    const Case cases[] = {
        {{0, 0, -4}, game::PushedState::brakingBackHash},
        {{0, 0, 4}, game::PushedState::brakingFrontHash},
        {{4, 0, 0}, game::PushedState::brakingRightHash},
        {{-4, 0, 0}, game::PushedState::brakingLeftHash},
        {{3, 0, -3}, game::PushedState::brakingBackHash},  // exactly between facing and right: the earlier
        {{-3, 0, 3}, game::PushedState::brakingFrontHash},
        {{1, 0, 0.5f}, game::PushedState::brakingRightHash},
        {{0.2f, 3, 0}, 0},
    };
    const uint32_t all[] = {game::PushedState::brakingBackHash, game::PushedState::brakingFrontHash,
                            game::PushedState::brakingLeftHash, game::PushedState::brakingRightHash};
    for (const Case& c : cases) {
        const eng::Vec3 at = NextSpot();
        Fighter victim = Runner("Victim", at, 2);
        Fighter attacker = Standing("Attacker", at + eng::Vec3(0, 0, 3));
        game::Block* top = victim.stack->top();
        victim.physics->Push(attacker.character, c.push);
        ASSERT_FALSE(victim.character->knockedDown());
        for (uint32_t id : all) EXPECT_EQ(victim.Bool(id), id == c.braking) << "push " << c.push.x << "," << c.push.y << "," << c.push.z;
        EXPECT_FALSE(victim.Bool(game::PushedState::movingHash));
        EXPECT_EQ(victim.body->Constraints(), eng::Constraints::FreezeRotation);
        EXPECT_EQ(victim.character->height(), 2);
        EXPECT_EQ(top->throwDirection, c.push.Normalized());
    }
}

TEST_F(GameCorePush, AKnockedDownVictimGoesLimpAndLosesTheWholeStack) {
    Fighter victim = Runner("Victim", {0, 0, 0}, 3);
    Fighter attacker = Standing("Attacker", {0, 0, 3}, 7);
    victim.physics->Push(attacker.character, {0, 0, -4});
    ASSERT_TRUE(victim.character->knockedDown());
    EXPECT_EQ(victim.body->Constraints(), eng::Constraints::None);
    EXPECT_TRUE(victim.Bool(game::PushedState::jerkingHash));
    EXPECT_FALSE(victim.Bool(game::PushedState::brakingBackHash));
    EXPECT_EQ(victim.character->height(), 1);
    EXPECT_EQ(victim.physics->pushForce, eng::Vec3(0, 0, -4));
}

TEST_F(GameCorePush, ThePushLandsAsOneImpulseOnTheNextStep) {
    Fighter victim = Runner("Victim", {0, 0, 0});
    Fighter attacker = Standing("Attacker", {0, 0, 3});
    world.RunFrames(10);
    victim.physics->Push(attacker.character, {0, 0, -4});
    EXPECT_TRUE(victim.body->Velocity().IsZero());  // stopped on entry
    world.RunFrames(1);
    EXPECT_TRUE(victim.physics->pushForce.IsZero());
    EXPECT_NEAR(victim.body->Velocity().z, -4.0f, 0.3f);  // one step of drag and friction off it
    EXPECT_TRUE(victim.In<game::PushedState>());
}

TEST_F(GameCorePush, FurtherPushesWhileStandingAndWhileDown) {
    Fighter victim = Runner("Victim", {0, 0, 0}, 3);
    Fighter small = Standing("Small", {0, 0, 3});
    Fighter tall = Standing("Tall", {3, 0, 3}, 7);

    victim.physics->Push(small.character, {0, 0, -2});
    auto* pushed = victim.StateAs<game::PushedState>();
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(victim.character->height(), 3);

    // Without attacker: no throw, the braking stops, the credit stays.
    victim.physics->Push(nullptr, {1, 0, 0});
    EXPECT_EQ(victim.character->height(), 3);
    EXPECT_FALSE(victim.Bool(game::PushedState::brakingBackHash));
    EXPECT_FALSE(victim.Bool(game::PushedState::brakingRightHash));
    EXPECT_EQ(victim.physics->lastAttacker, small.character);
    EXPECT_EQ(victim.physics->pushForce, eng::Vec3(1, 0, 0));

    // Another small kick: another block, a new braking choice, in the same state object.
    victim.physics->Push(small.character, {-2, 0, 0});
    EXPECT_EQ(victim.character->height(), 2);
    EXPECT_TRUE(victim.Bool(game::PushedState::brakingLeftHash));

    // A tall one knocks down now; then pushes only replace the pending impulse and the credit.
    victim.physics->Push(tall.character, {0, 0, -5});
    EXPECT_TRUE(victim.character->knockedDown());
    EXPECT_EQ(victim.character->height(), 1);
    victim.physics->Push(small.character, {0, 0, -1});
    EXPECT_EQ(victim.physics->pushForce, eng::Vec3(0, 0, -1));
    EXPECT_EQ(victim.physics->lastAttacker, small.character);
    EXPECT_TRUE(victim.character->knockedDown());
    EXPECT_EQ(victim.StateAs<game::PushedState>(), pushed);
}

TEST_F(GameCorePush, APushWithoutAttackerNeverKnocksDownButStillBrakesAndThrows) {
    // A fence push that ends a kick: the kicker's earlier attacker is tall and close enough to
    // knock it down by either rule, but the push names nobody.
    for (game::GamePlayVersion version : {game::GamePlayVersion::V1, game::GamePlayVersion::V2}) {
        settings->gamePlayVersion = version;
        const eng::Vec3 at = NextSpot();
        Fighter earlier = Standing("Earlier", at + eng::Vec3(0, 0, 0.5f), 7);
        Fighter kicker = Standing("Kicker", at, 2);
        kicker.physics->kickTarget = std::make_shared<game::DirectionKickTarget>(at, eng::Vec3{0, 0, -1});
        kicker.physics->SetActivity(game::Activity::Kick);
        kicker.physics->lastAttacker = earlier.character;
        game::Block* top = kicker.stack->top();

        kicker.physics->Push(nullptr, {2, 0, 0});
        ASSERT_TRUE(kicker.In<game::PushedState>());
        EXPECT_FALSE(kicker.character->knockedDown());
        EXPECT_EQ(kicker.physics->lastAttacker, nullptr);
        EXPECT_TRUE(kicker.Bool(game::PushedState::brakingRightHash));
        EXPECT_EQ(kicker.character->height(), 2);
        EXPECT_EQ(top->throwDirection, eng::Vec3(1, 0, 0));
    }
}

// Two states, the limp one entered as soon as "Jerking" is on.
inline std::shared_ptr<eng::AnimatorController> LimpController() {
    static const eng::Json j = eng::Json::parse(R"({
        "parameters": [ { "name": "Jerking", "type": "bool" } ],
        "states": [ { "name": "Pose" }, { "name": "Limp" } ],
        "transitions": [ { "from": "*", "to": "Limp", "conditions": [ { "parameter": "Jerking", "mode": "true" } ] } ]
    })");
    eng::ReadContext ctx("test limp controller", nullptr);
    return eng::AnimatorController::Parse(j, ctx, "TestLimp");
}

TEST_F(GameCorePush, TheLimpPoseShowsAtTheKnockDownItself) {
    Fighter victim = Runner("Victim", {0, 0, 0});
    victim.animator->controller = LimpController();
    Fighter attacker = Standing("Attacker", {0, 0, 3}, 3);
    world.RunFrames(2);
    ASSERT_TRUE(victim.animator->IsInState("Pose"));
    victim.physics->Push(attacker.character, {0, 0, -4});
    ASSERT_TRUE(victim.character->knockedDown());
    EXPECT_TRUE(victim.animator->IsInState("Limp"));  // without waiting for the animator's update
}

TEST_F(GameCorePush, ItEndsOnceSlowStandingUpWhenDownAndCelebratingAfterAWin) {
    struct Case {
        int attackerBlocks;
        eng::Vec3 push;
        bool winDeclared;
        const char* next;
    };
    const Case cases[] = {
        {0, {0, 0, -6}, false, "Move"},
        {0, {}, false, "Move"},  // nothing to land: ends at the first slow step
        {0, {0, 0, -6}, true, "Celebrate"},
        {3, {0, 0, -6}, false, "StandUp"},
        {3, {0, 0, -6}, true, "StandUp"},  // the stand-up carries the win on
    };
    for (const Case& c : cases) {
        const eng::Vec3 at = NextSpot();
        Fighter victim = Runner("Victim", at);
        Fighter attacker = Standing("Attacker", at + eng::Vec3(0, 0, 3), c.attackerBlocks);
        victim.physics->Push(attacker.character, c.push);
        if (c.winDeclared) victim.character->SetWinner();
        ASSERT_TRUE(victim.In<game::PushedState>());
        int frames = 0;
        while (victim.In<game::PushedState>() && frames < 500) {
            const float speed2 = victim.body->Velocity().SqrMagnitude();
            world.RunFrames(1);
            ++frames;
            if (!victim.In<game::PushedState>() && !c.push.IsZero()) {
                EXPECT_LT(speed2, settings->wakeUpStartSpeed + 0.05f);
            }
        }
        EXPECT_STREQ(test::ActivityName(*victim.physics), c.next);
        if (c.push.IsZero()) EXPECT_LE(frames, 2);
        else EXPECT_GT(frames, 5);
        EXPECT_FALSE(victim.Bool(game::PushedState::brakingBackHash));
    }
}

}  // namespace
