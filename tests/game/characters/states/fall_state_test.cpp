// Falling through a hole: the credit for the last attacker, the event with the blocks carried
// at the fall, one fall per trip, and the water and fog reactions.
#include <vector>

#include <gtest/gtest.h>

#include "game/character_parts/user_character.h"
#include "support/game_core_fixture.h"

namespace {

using test::Fighter;
using test::GameCoreTest;
using test::MakeFighter;

class GameCoreFall : public GameCoreTest {
protected:
    // One fall as the listener saw it. aliveThen is sampled inside the callback, because reading
    // it after the test's call could not show whether the character was already dead when the
    // event went out.
    struct Heard {
        game::Character* who;
        int blocks;
        bool aliveThen;
    };
    // Every fighter listened to appends to the same list, so entries stand in the order of the
    // falls. The character is captured by pointer value and must outlive the subscription.
    void Listen(const Fighter& f) {
        f.character->OnFallenDown.SubscribeFn([this, c = f.character](game::Character* who, int blocks) {
            heard.push_back({who, blocks, c->alive()});
        });
    }
    std::vector<Heard> heard;
};

TEST_F(GameCoreFall, TheLastAttackerIsCreditedAndTheEventCarriesTheBlocksAtTheFall) {
    game::Block* tmpl = test::BlockTemplate(world.engine);
    Fighter victim = MakeFighter(world.engine, "Victim", {0, 0, 0}, 0, tmpl);
    Fighter attacker = MakeFighter<game::UserCharacter>(world.engine, "UserAttacker", {0, 0, 2}, 0, tmpl);
    eng::BoxCollider* hole = test::TriggerVolume(world.engine, "Hole");
    Listen(victim);
    std::vector<bool> aliveWhileEmptying;
    // Samples alive at each height report, which shows whether the stack was emptied before or
    // after the character died.
    victim.character->OnHeightChanged.SubscribeFn([&] { aliveWhileEmptying.push_back(victim.character->alive()); });
    test::LogCapture log;

    victim.character->IncreaseVictims(1);
    victim.character->IncreaseVictims(1);  // victimsTotal 2, four blocks
    victim.character->LetMove();
    // The attacker has height 1 against the victim's 5, so the victim keeps its feet and only
    // sheds a block, leaving 3 blocks and height 4.
    victim.physics->Push(attacker.character, {0, 0, -1});  // a standing push: loses one block
    ASSERT_EQ(victim.physics->lastAttacker, attacker.character);
    ASSERT_EQ(victim.character->height(), 4);
    // Drops the reports from gaining and losing blocks, so only the one from the fall remains.
    aliveWhileEmptying.clear();

    victim.physics->OnTriggerEnter(*hole);

    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].who, victim.character);
    // The stack is already empty when the event goes out, so the count has to be taken before the
    // blocks are removed. Reading the height at that moment would give 0 blocks instead of 3.
    EXPECT_EQ(heard[0].blocks, 3);
    EXPECT_FALSE(heard[0].aliveThen);
    // One entry for three blocks: emptying the stack reports once, while the character is still
    // alive. The full order is blocks gone, alive turned off, event sent.
    EXPECT_EQ(aliveWhileEmptying, std::vector<bool>{true});  // the stack goes before the fall counts
    EXPECT_EQ(victim.character->height(), 1);
    EXPECT_TRUE(victim.In<game::FallState>());
    EXPECT_FALSE(victim.character->alive());
    // Cleared with the fall, so the same attacker cannot be credited again for a later one.
    EXPECT_EQ(victim.physics->lastAttacker, nullptr);
    EXPECT_FALSE(victim.trailL->ActiveSelf());
    EXPECT_FALSE(victim.trailR->ActiveSelf());
    EXPECT_TRUE(log.Contains("FallVictim"));

    // The attacker: one victim, its blocks, and a power step of the victim's record + 1.
    EXPECT_EQ(attacker.character->victimsTotal(), 1);
    EXPECT_EQ(attacker.character->height(), 1 + settings->blocksForKill);
    EXPECT_NEAR(attacker.animator->GetFloat(game::CharacterPhysics::speedFactorHash),
                1.0f + 3 * settings->userCharacterSpeedCheatingFactor, 1e-6f);
}

TEST_F(GameCoreFall, WithNobodyOnRecordTheFallStillCountsAndLogs) {
    game::Block* tmpl = test::BlockTemplate(world.engine);
    eng::BoxCollider* hole = test::TriggerVolume(world.engine, "Hole");
    Fighter noAttacker = MakeFighter(world.engine, "Alone", {0, 0, 0}, 0, tmpl);
    Fighter goneAttacker = MakeFighter(world.engine, "Left", {4, 0, 0}, 0, tmpl);
    Fighter leaver = MakeFighter(world.engine, "Leaver", {4, 0, 3});
    Listen(noAttacker);
    Listen(goneAttacker);
    goneAttacker.character->LetMove();
    // This fighter has an attacker on record who then leaves the level. The fall must cope with
    // that stale record just as it does with none.
    goneAttacker.physics->Push(leaver.character, {0, 0, -1});
    leaver.character->RemoveFromLevel();
    // Gives the removal a frame to take effect before the fall looks for the attacker.
    world.RunFrames(1);
    test::LogCapture log;

    // This one was never allowed to move, so the hole also has to work from the idle state.
    noAttacker.physics->OnTriggerEnter(*hole);
    goneAttacker.physics->OnTriggerEnter(*hole);

    ASSERT_EQ(heard.size(), 2u);
    // The falls were triggered in this order, so the first entry belongs to the fighter without an
    // attacker, who carried nothing.
    EXPECT_EQ(heard[0].blocks, 0);
    EXPECT_TRUE(noAttacker.In<game::FallState>());
    EXPECT_TRUE(goneAttacker.In<game::FallState>());
    EXPECT_TRUE(log.Contains("FallAlone"));
    EXPECT_TRUE(log.Contains("FallLeft"));
}

TEST_F(GameCoreFall, AFallingCharacterFallsOnceHoweverManyHolesItMeets) {
    Fighter f = MakeFighter(world.engine, "Bot", {0, 0, 0});
    eng::BoxCollider* hole = test::TriggerVolume(world.engine, "Hole");
    Listen(f);
    f.character->LetMove();
    f.physics->OnTriggerEnter(*hole);
    // The state object is kept for comparing by address: entering the fall state again would
    // replace it, even if no second event were sent.
    auto* fall = f.StateAs<game::FallState>();
    ASSERT_NE(fall, nullptr);
    f.physics->OnTriggerEnter(*hole);
    f.physics->OnTriggerEnter(*hole);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(f.StateAs<game::FallState>(), fall);  // not rebuilt either

    // Brought back (the player's revive goes through Idle): a new fall counts again.
    f.physics->SetActivity(game::Activity::Idle);
    f.physics->OnTriggerEnter(*hole);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(GameCoreFall, ARunnerEnteringAHoleVolumeFallsOnce) {
    Fighter f = MakeFighter(world.engine, "Bot", {0, 0, 0});  // runs towards -Z
    test::TriggerVolume(world.engine, "Hole", {0, 0.3f, -2}, {2, 0.6f, 0.5f});
    test::TriggerVolume(world.engine, "Hole", {0, 0.3f, -3}, {2, 0.6f, 0.5f});
    Listen(f);
    f.character->LetMove();
    // Here the fighter's own run brings it into the volume, unlike the tests that call the trigger
    // handler directly. The limit of 150 frames ends the wait if it never gets there.
    ASSERT_TRUE(world.RunUntil([&] { return !heard.empty(); }, 150));
    EXPECT_TRUE(f.In<game::FallState>());
    // The speed is set by hand so that the falling body carries on to the second volume instead of
    // depending on what is left of its run.
    f.body->SetVelocity({0, 0, -3});  // on through the second volume
    world.RunFrames(50);
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(GameCoreFall, WaterSlowsTheSinkAndFogHidesTheLabelAndEyes) {
    eng::BoxCollider* hole = test::TriggerVolume(world.engine, "Hole");
    eng::BoxCollider* water = test::TriggerVolume(world.engine, "Water");
    eng::BoxCollider* fog = test::TriggerVolume(world.engine, "Fog");
    struct Case {
        std::vector<eng::BoxCollider*> entered;
        eng::Vec3 velocity;
        float speedAfter;  // in the step, after the fall state's own reaction
        bool nameShown, eyesShown;
    };
    // Water cuts the speed to 1 but leaves anything slower alone: 3 becomes 1, 0.5 stays 0.5.
    // Water hides only the name, fog hides the name and the eyes. With water entered first, fog no
    // longer hides the eyes, so the order within entered matters.
    const Case cases[] = {
        {{}, {0, -3, 0}, 3.0f, true, true},
        {{water}, {0, -3, 0}, 1.0f, false, true},
        {{water}, {0.5f, 0, 0}, 0.5f, false, true},
        {{fog}, {0, -3, 0}, 3.0f, false, false},
        {{water, fog}, {0, -3, 0}, 1.0f, false, true},
    };
    float x = 0;
    for (const Case& c : cases) {
        Fighter f = MakeFighter(world.engine, "Bot", {x, 3, 0});
        x += 4;
        // The speed is read from this probe and not from the body after the frame, since the
        // physics step goes on changing the body's velocity.
        auto* probe = f.root->AddComponent<test::StepProbe>();
        probe->body = f.body;
        f.physics->OnTriggerEnter(*hole);
        // The label starts hidden, so it is shown first; otherwise a hidden label would prove
        // nothing about water or fog.
        f.character->ShowName(true);
        for (eng::BoxCollider* v : c.entered) f.physics->OnTriggerEnter(*v);
        f.body->SetVelocity(c.velocity);
        world.RunFrames(1);
        EXPECT_NEAR(probe->last.Magnitude(), c.speedAfter, 1e-3f);
        // The direction must survive the slowing, so the velocity is scaled as a whole.
        EXPECT_NEAR(eng::Angle(probe->last, c.velocity), 0.0f, 0.01f);
        EXPECT_EQ(f.label->ActiveSelf(), c.nameShown);
        EXPECT_EQ(f.eyes->ActiveSelf(), c.eyesShown);
    }
}

}  // namespace
