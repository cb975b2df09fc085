// The contact dispatch: fences, kicking legs, knocked-down pairs, and the frame debounces.
#include <cmath>

#include <gtest/gtest.h>

#include "game/arena/fence.h"
#include "support/game_core_fixture.h"

namespace {

using test::FakeContact;
using test::Fighter;
using test::GameCoreTest;
using test::MakeFighter;

class GameCoreContact : public GameCoreTest {
protected:
    // The fence carries both the tag and the Fence component. Tests hand it to the contact
    // handlers through FakeContact, so they choose the exact frame and direction of each contact.
    eng::SceneObject* MakeFence() {
        eng::SceneObject* o = world.engine.CreateObject("Fence");
        o->SetTag("Fence");
        o->AddComponent<game::Fence>();
        return o;
    }
    // A kicking fighter: every push ends a kick, so it shows each push that got through.
    Fighter Kicking(const std::string& name, eng::Vec3 at) {
        Fighter f = MakeFighter(world.engine, name, at);
        f.character->LetMove();
        // The target waits in kick->next until the fighter, already allowed to move, picks it up
        // during the next frame. Without that frame it would not be kicking yet.
        f.kick->next = std::make_shared<game::DirectionKickTarget>(at, eng::Vec3{0, 0, -1});
        world.RunFrames(1);
        return f;
    }
    // Does nothing when the frame has already been reached, so a test must list its frames in
    // ascending order.
    void RunToFrame(int64_t frame) {
        while (eng::Time::Frame() < frame) world.RunFrames(1);
    }
};

TEST_F(GameCoreContact, FencePushesAtMostOncePerTwoFrames) {
    eng::SceneObject* fence = MakeFence();
    Fighter f = Kicking("Bot", {0, 0, 0});
    ASSERT_TRUE(f.In<game::KickState>());
    struct Step {
        int64_t frame;
        bool taken;
    };
    // After the push at 100, frame 101 is too early and 102 is taken again; 103 is too early after
    // 102, and 105 is well clear.
    const Step steps[] = {{100, true}, {101, false}, {102, true}, {103, false}, {105, true}};
    for (const Step& s : steps) {
        RunToFrame(s.frame);
        // A force left over from an earlier step would make a refused contact look like a taken
        // one, so it has to be used up first.
        ASSERT_TRUE(f.physics->pushForce.IsZero());  // the last one landed
        FakeContact c(fence, {1, 0, 0});
        f.physics->OnCollisionStay(c.collision);
        EXPECT_EQ(!f.physics->pushForce.IsZero(), s.taken) << "frame " << s.frame;
        // A refused contact must not move the counter: at 101 it still reads 100. If it advanced,
        // 102 would be refused too, and steady contact with a fence would never push again.
        EXPECT_EQ(f.physics->lastFenceHitFrame, s.taken ? s.frame : s.frame - 1);
        // This holds for refused steps as well, because the fighter is still in the pushed state
        // from the step before.
        EXPECT_TRUE(f.In<game::PushedState>());
    }
}

TEST_F(GameCoreContact, ThePlayersFencePushIsItsOwnSetting) {
    eng::SceneObject* fence = MakeFence();
    // Both fighters come from the same helper and differ only in name and place. It is the name
    // that selects the player's push setting here, not the character class.
    Fighter user = Kicking("UserFighter", {0, 0, 0});
    Fighter bot = Kicking("Bot", {3, 0, 0});
    RunToFrame(10);
    for (const Fighter* f : {&user, &bot}) {
        FakeContact c(fence, {0, 0, 1});
        f->physics->OnCollisionBegin(c.collision);
        EXPECT_TRUE(f->In<game::PushedState>());
        // A fence push leaves nobody on record, so no character can be credited for a fall that
        // follows it.
        EXPECT_EQ(f->physics->lastAttacker, nullptr);
    }
    EXPECT_EQ(user.physics->pushForce, eng::Vec3(0, 0, settings->userFencePush));
    EXPECT_EQ(bot.physics->pushForce, eng::Vec3(0, 0, settings->fencePushForce));
}

TEST_F(GameCoreContact, AMovingCharacterIgnoresTheFenceButTheCounterAdvances) {
    eng::SceneObject* fence = MakeFence();
    Fighter f = MakeFighter(world.engine, "Bot", {0, 0, 0});
    f.character->LetMove();
    RunToFrame(20);
    FakeContact c(fence, {1, 0, 0});
    f.physics->OnCollisionBegin(c.collision);
    EXPECT_TRUE(f.In<game::MoveState>());
    EXPECT_TRUE(f.physics->pushForce.IsZero());
    // The contact uses up the debounce even though it pushed nobody, so one in the very next frame
    // would count as too early.
    EXPECT_EQ(f.physics->lastFenceHitFrame, 20);
}

TEST_F(GameCoreContact, TheLegPushesHorizontallyWithTheAttackersKickForce) {
    struct Case {
        eng::Vec3 attackerEuler;
        int attackerBlocks;
    };
    // A level attacker, one pitched by 30 degrees, and one turned on all three axes that also
    // carries blocks.
    const Case cases[] = {{{0, 0, 0}, 0}, {{30, 0, 0}, 0}, {{-20, 90, 10}, 4}};
    float x = 0;
    for (const Case& c : cases) {
        Fighter victim = MakeFighter(world.engine, "Victim", {x, 0, 0});
        Fighter attacker = MakeFighter<test::ProbeBot>(world.engine, "Attacker", {x, 0, 2});
        x += 5;
        attacker.character->baseKickPower = 10;
        GiveBlocks(attacker, c.attackerBlocks);
        attacker.transform().SetRotation(eng::Quat::Euler(c.attackerEuler));
        // The victim has to be moving to take the push; an idle one stays where it is.
        victim.character->LetMove();
        RunToFrame(eng::Time::Frame() + 2);

        victim.physics->OnTriggerEnter(*attacker.leg);
        const eng::Vec3 fwd = attacker.Forward();
        const float k = attacker.character->kickForce();
        // Characters face along minus their forward axis, hence the signs. The height part is
        // dropped without rescaling the rest, so a pitch of 30 degrees with force 10 pushes with
        // 10 * cos 30, about 8.66.
        const eng::Vec3 want{-fwd.x * k, 0, -fwd.z * k};
        EXPECT_TRUE(victim.In<game::PushedState>());
        EXPECT_EQ(victim.physics->pushForce, want);
        EXPECT_EQ(victim.physics->lastAttacker, attacker.character);
        EXPECT_EQ(static_cast<test::ProbeBot*>(attacker.character)->kicksLanded, 1);
    }
    // The plain case in numbers: forward (0, 0, 1), kick force 10.
    Fighter victim = MakeFighter(world.engine, "Victim", {x, 0, 0});
    Fighter attacker = MakeFighter<test::ProbeBot>(world.engine, "Attacker", {x, 0, 2});
    attacker.character->baseKickPower = 10;
    victim.character->LetMove();
    RunToFrame(eng::Time::Frame() + 2);
    victim.physics->OnTriggerEnter(*attacker.leg);
    // The loop builds its expected value from Forward and kickForce themselves. This fixed result
    // also catches a mistake inside those two.
    EXPECT_EQ(victim.physics->pushForce, eng::Vec3(0, 0, -10));
}

TEST_F(GameCoreContact, TheLegHitsAtMostOncePerTwoFrames) {
    Fighter victim = MakeFighter(world.engine, "Victim", {0, 0, 0});  // idle: only the attacker hears
    Fighter attacker = MakeFighter<test::ProbeBot>(world.engine, "Attacker", {0, 0, 2});
    auto* probe = static_cast<test::ProbeBot*>(attacker.character);
    // The gap is counted from the last hit that landed: 50 lands, 51 is too early, 52 lands, 53 is
    // too early, 60 lands. The landed column is a running total.
    const struct {
        int64_t frame;
        int landed;
    } steps[] = {{50, 1}, {51, 1}, {52, 2}, {53, 2}, {60, 3}};
    for (const auto& s : steps) {
        RunToFrame(s.frame);
        victim.physics->OnTriggerEnter(*attacker.leg);
        victim.physics->OnTriggerEnter(*attacker.leg);  // a second overlap in the same frame
        EXPECT_EQ(probe->kicksLanded, s.landed) << "frame " << s.frame;
    }
}

TEST_F(GameCoreContact, TwoKnockedDownCharactersPushEachOtherApart) {
    Fighter a = MakeFighter(world.engine, "A", {0, 0, 0});
    Fighter b = MakeFighter(world.engine, "B", {2, 0, 0});
    Fighter standing = MakeFighter(world.engine, "Standing", {0, 0, 2});
    Fighter tall = MakeFighter(world.engine, "Tall", {6, 0, 6});
    // One block makes Tall higher than the others, 2 against 1, and a push from a higher character
    // knocks its victim down.
    GiveBlocks(tall, 1);
    for (const Fighter* f : {&a, &b, &standing}) f->character->LetMove();
    // The force is zero, so these pushes only change the state, and the forces checked below come
    // from the contacts.
    a.physics->Push(tall.character, {});
    b.physics->Push(tall.character, {});
    ASSERT_TRUE(a.character->knockedDown() && b.character->knockedDown());

    FakeContact toB(b.root, {-1, 0, 0}), toA(a.root, {1, 0, 0}), toStanding(standing.root, {0, 0, -1});
    a.physics->OnCollisionStay(toB.collision);
    b.physics->OnCollisionStay(toA.collision);
    // Each one is pushed along the vector of its own contact, which points away from the other,
    // and each records the other as its attacker.
    EXPECT_EQ(a.physics->pushForce, eng::Vec3(-1, 0, 0));
    EXPECT_EQ(a.physics->lastAttacker, b.character);
    EXPECT_EQ(b.physics->pushForce, eng::Vec3(1, 0, 0));
    EXPECT_EQ(b.physics->lastAttacker, a.character);

    // Lying against a standing one, or standing against a lying one: no push from the contact.
    a.physics->pushForce = {};
    // A is still knocked down and its force has just been cleared, so anything found here would
    // come from this contact.
    a.physics->OnCollisionStay(toStanding.collision);
    EXPECT_TRUE(a.physics->pushForce.IsZero());
    FakeContact standingToA(a.root, {0, 0, 1});
    standing.physics->OnCollisionStay(standingToA.collision);
    EXPECT_TRUE(standing.In<game::MoveState>());
}

TEST_F(GameCoreContact, ARealKickingLegKnocksARivalAway) {
    // The leg's box, switched on from outside as the kick clip would, reaches a rival 0.7 m away.
    Fighter victim = MakeFighter(world.engine, "Victim", {0, 0, -0.7f});
    Fighter attacker = MakeFighter<test::ProbeBot>(world.engine, "Attacker", {0, 0, 0});
    victim.character->LetMove();
    // The victim must be allowed to move or the kick would not push it, but a free one would run
    // out of reach.
    victim.body->SetConstraints(eng::Constraints::FreezeAll);  // keep it in place until the kick
    world.RunFrames(2);
    // The leg is placed at full reach before it is enabled, so its first overlap already happens
    // in the kicking pose.
    attacker.leg->object().transform().SetLocalPosition(test::LegAt(test::Tuning().legReach));
    attacker.leg->SetEnabled(true);
    ASSERT_TRUE(world.RunUntil([&] { return victim.In<game::PushedState>(); }, 10));
    EXPECT_EQ(victim.physics->lastAttacker, attacker.character);
    world.RunFrames(5);
    // The test never lifts FreezeAll itself, so this speed also shows that being pushed replaces
    // those constraints.
    EXPECT_LT(victim.body->Velocity().z, -1.0f);  // slid away from the kicker, along its facing
}

}  // namespace
