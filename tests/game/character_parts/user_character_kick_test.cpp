// The player's kick choice: only at a release; a touching knocked-down rival first, then the
// rival nearest by angle at the world origin within reach, else a point in front.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "game/characters/kick_target.h"
#include "game/characters/states/bottom_kick_state.h"
#include "game/characters/states/kick_state.h"
#include "support/game_player_world.h"

using eng::Vec3;
using Type = eng::RawInput::Type;

namespace {

// V2 with knock-down distances no test reaches: every push of a moving fighter knocks it down.
constexpr const char* kKnockDownAlways = R"({"gamePlayVersion": "V2", "userKicksBotKnockDownDistance": 1000,
    "botKicksUserKnockDownDistance": 1000, "botKicksBotKnockDownDistance": 1000})";

class GamePlayerKick : public ::testing::Test {
protected:
    GamePlayerKick() : w(kKnockDownAlways) {
        w.AddEventSystem();
        touch = w.AddTouchHandler();
    }

    // The player, as a static collider unless it needs a body.
    test::ControlFighter& Player(Vec3 feet, Vec3 forward = Vec3::Forward(), bool withBody = false) {
        player = test::MakeFighter(w.E(), "User", true, feet, forward, touch, withBody);
        return player;
    }
    test::ControlFighter& Rival(Vec3 feet, bool withBody = false) {
        rivals.push_back(test::MakeFighter(w.E(), "Bot" + std::to_string(rivals.size()), false, feet,
                                           Vec3::Forward(), nullptr, withBody));
        return rivals.back();
    }
    // A press and its release; afterwards touchUp holds until the next frame.
    void Release() {
        w.Mouse(Type::MouseDown, 10, 10);
        w.Mouse(Type::MouseUp, 10, 10);
        w.Run(2);
        ASSERT_TRUE(touch->touchUp());
    }
    // A running fighter pushed by `attacker` goes down (see kKnockDownAlways).
    static void KnockDown(test::ControlFighter& victim, test::ControlFighter& attacker) {
        victim.character->LetMove();
        victim.physics->Push(attacker.character, {0.001f, 0, 0});
        ASSERT_TRUE(victim.character->knockedDown());
    }
    // The rival a target aims at, or null for anything else.
    static game::CharacterPhysics* Aim(const std::shared_ptr<game::KickTarget>& t) {
        auto* c = dynamic_cast<game::CharacterKickTarget*>(t.get());
        return c ? c->kickTarget.get() : nullptr;
    }
    // A contact as the engine reports it to the player's body.
    static eng::Collision ContactWith(eng::SceneObject* other) {
        eng::Collision c;
        c.otherObject = other;
        c.otherBodyObject = other;
        return c;
    }

    test::GameWorld w;
    test::CountingHaptics haptics;
    game::TouchHandler* touch = nullptr;
    test::ControlFighter player;
    std::deque<test::ControlFighter> rivals;  // references stay valid as rivals are added
};

TEST_F(GamePlayerKick, NothingWithoutARelease) {
    Player({3, 0, 0});
    auto& near = Rival({3.5f, 0, 0});
    w.Run();
    player.kick->PreferContactVictim(near.physics);
    EXPECT_EQ(player.kick->FindTarget(), nullptr);
    EXPECT_EQ(player.kick->contactVictim.get(), near.physics) << "kept for the next release";

    // A held drag is no release either.
    w.Mouse(Type::MouseDown, 10, 10);
    w.Run();
    w.Mouse(Type::MouseMove, 200, 10);
    w.Run();
    ASSERT_TRUE(touch->dragActive());
    EXPECT_EQ(player.kick->FindTarget(), nullptr);
}

TEST_F(GamePlayerKick, NoRivalInReachKicksTheAirInFront) {
    Player({3, 0, 1}, {1, 0, 0});  // faces -x
    Rival({3, 0, 2.85f});           // its capsule 1.55 away: out of reach
    w.Run();
    Release();
    auto target = player.kick->FindTarget();
    auto* air = dynamic_cast<game::DirectionKickTarget*>(target.get());
    ASSERT_NE(air, nullptr);
    EXPECT_EQ(air->point(), Vec3(1, 0, 1)) << "two units along minus the forward axis";
    EXPECT_FALSE(target->IsKnockedDown());
}

TEST_F(GamePlayerKick, RivalNearestByAngleAtTheOriginWinsBehindOrNot) {
    // The kicker at (3, 0, 0) looks towards +x (forward -x). The rival straight behind it, on
    // the kicker's own line from the origin, has angle 0 and wins over a nearer one in front.
    Player({3, 0, 0}, {-1, 0, 0});
    auto& inFrontNear = Rival({3, 0, 0.5f});  // 0.5 away, angle 9.5 degrees
    auto& behind = Rival({1.8f, 0, 0});        // 1.2 away, angle 0
    auto& farOff = Rival({3, 0, 1.2f});        // angle 21.8 degrees
    w.Run();
    Release();
    EXPECT_EQ(Aim(player.kick->FindTarget()), behind.physics);
    (void)inFrontNear;
    (void)farOff;
}

TEST_F(GamePlayerKick, EqualAnglesKeepTheEarlierCandidate) {
    // Mirror images about the kicker's line from the origin have exactly equal angles; the
    // eyes list them in the order their colliders were made.
    for (float firstZ : {0.5f, -0.5f}) {
        SCOPED_TRACE(::testing::Message() << "first rival at z " << firstZ);
        rivals.clear();
        Player({3, 0, 0});
        auto& first = Rival({3, 0, firstZ});
        Rival({3, 0, -firstZ});
        w.Run();
        Release();
        EXPECT_EQ(Aim(player.kick->FindTarget()), first.physics);
        eng::Destroy(player.root);
        for (auto& r : rivals) eng::Destroy(r.root);
        w.Run();
    }
}

TEST_F(GamePlayerKick, KickerAtTheOriginTakesTheFirstCandidate) {
    Player({0, 0, 0});
    auto& first = Rival({0.3f, 0, 1.0f});
    auto& second = Rival({0.5f, 0, 0.2f});  // nearer, but every angle is 0 here
    w.Run();
    Release();
    EXPECT_EQ(Aim(player.kick->FindTarget()), first.physics);
    player.kick->PreferContactVictim(first.physics);
    player.kick->PreferContactVictim(second.physics);
    EXPECT_EQ(player.kick->contactVictim.get(), first.physics) << "never replaced at equal angles";
}

TEST_F(GamePlayerKick, ContactVictimFirstThenConsumed) {
    Player({3, 0, 0});
    auto& best = Rival({3.5f, 0, 0});       // angle 0: the eyes' choice
    auto& victim = Rival({3.3f, 0, 1.0f});  // the touching one
    w.Run();
    player.kick->PreferContactVictim(victim.physics);
    Release();
    EXPECT_EQ(Aim(player.kick->FindTarget()), victim.physics);
    EXPECT_FALSE(player.kick->contactVictim) << "a release consumes it";
    w.Run();
    Release();
    EXPECT_EQ(Aim(player.kick->FindTarget()), best.physics) << "the next release searches again";
}

TEST_F(GamePlayerKick, DestroyedContactVictimCountsAsNone) {
    Player({3, 0, 0});
    auto& best = Rival({3.5f, 0, 0});
    auto& victim = Rival({3.3f, 0, 1.0f});
    w.Run();
    player.kick->PreferContactVictim(victim.physics);
    eng::Destroy(victim.root);
    w.Run();
    Release();
    EXPECT_EQ(Aim(player.kick->FindTarget()), best.physics);
}

TEST_F(GamePlayerKick, EveryReleaseAsksAndBuildsANewTarget) {
    Player({3, 0, 0});
    auto& rival = Rival({3.5f, 0, 0});
    w.Run();
    std::vector<std::shared_ptr<game::KickTarget>> targets;
    for (int i = 0; i < 3; ++i) {
        Release();
        targets.push_back(player.kick->FindTarget());
        EXPECT_EQ(Aim(targets.back()), rival.physics) << "release " << i;
        w.Run();
        EXPECT_EQ(player.kick->FindTarget(), nullptr) << "the frame after the release";
    }
    EXPECT_NE(targets[0], targets[1]);
    EXPECT_NE(targets[1], targets[2]);
}

TEST_F(GamePlayerKick, ContactNotesOnlyAKnockedDownRivalWhileStanding) {
    Player({3, 0, 0});
    auto& rival = Rival({3.5f, 0, 0});
    auto& other = Rival({5, 0, 0});
    w.Run();

    player.kick->ConsiderContact(ContactWith(rival.root));
    EXPECT_FALSE(player.kick->contactVictim) << "a standing rival is no candidate";

    KnockDown(rival, player);
    rival.root->SetTag("Untagged");
    player.kick->ConsiderContact(ContactWith(rival.root));
    EXPECT_FALSE(player.kick->contactVictim) << "only objects tagged Character";
    rival.root->SetTag("Character");

    player.kick->ConsiderContact(ContactWith(rival.root));
    EXPECT_EQ(player.kick->contactVictim.get(), rival.physics);

    // While the player lies knocked down, nothing new is noted.
    player.kick->contactVictim.Reset();
    KnockDown(player, other);
    player.kick->ConsiderContact(ContactWith(rival.root));
    EXPECT_FALSE(player.kick->contactVictim);
}

TEST_F(GamePlayerKick, PreferContactVictimKeepsTheSmallerAngle) {
    Player({3, 0, 0});
    auto& a = Rival({3, 0, 1});     // 18.4 degrees
    auto& b = Rival({3, 0, 0.5f});  // 9.5 degrees
    auto& c = Rival({3, 0, -0.5f}); // 9.5 degrees too
    w.Run();
    struct Case {
        test::ControlFighter* candidate;
        test::ControlFighter* kept;
    };
    const Case cases[] = {
        {&a, &a},  // none yet: taken
        {&b, &b},  // smaller: replaces
        {&a, &b},  // larger: stays
        {&c, &b},  // equal: the current one stays
        {&b, &b},  // the same one again
    };
    for (const Case& k : cases) {
        player.kick->PreferContactVictim(k.candidate->physics);
        EXPECT_EQ(player.kick->contactVictim.get(), k.kept->physics);
    }
    EXPECT_NEAR(player.kick->TargetAngle(a.root), 18.4349f, 1e-3f);
    EXPECT_NEAR(player.kick->TargetAngle(b.root), player.kick->TargetAngle(c.root), 1e-4f);
}

TEST_F(GamePlayerKick, LeavingTheVictimForgetsIt) {
    Player({3, 0, 0});
    auto& victim = Rival({3.5f, 0, 0});
    auto& other = Rival({2.5f, 0, 0});
    w.Run();
    player.kick->PreferContactVictim(victim.physics);
    player.kick->OnCollisionEnd(ContactWith(other.root));
    EXPECT_EQ(player.kick->contactVictim.get(), victim.physics) << "leaving another body changes nothing";
    player.kick->OnCollisionEnd(ContactWith(victim.root));
    EXPECT_FALSE(player.kick->contactVictim);
}

// A rival may touch through any of its colliders; the contact counts for the body it belongs
// to (the tagged root), not for the untagged object that carries the collider.
TEST_F(GamePlayerKick, ContactThroughAChildColliderCountsForTheRivalsBody) {
    Player({3, 0, 0});
    auto& rival = Rival({3.5f, 0, 0});
    w.Run();
    KnockDown(rival, player);
    eng::SceneObject* arm = w.E().CreateObject("Arm", rival.root);
    eng::Collision c;
    c.otherObject = arm;
    c.otherBodyObject = rival.root;
    player.kick->ConsiderContact(c);
    EXPECT_EQ(player.kick->contactVictim.get(), rival.physics);
    player.kick->OnCollisionEnd(c);
    EXPECT_FALSE(player.kick->contactVictim) << "leaving through the same collider forgets it";
}

TEST_F(GamePlayerKick, TouchingAKnockedDownRivalThroughThePhysics) {
    test::LayerFloor(w.E(), "Default");
    Player({3, 0, 0}, Vec3::Forward(), true);
    auto& standing = Rival({3.8f, 0, 0});   // angle 0 and listed first: the eyes' choice
    auto& lying = Rival({3, 0, 0.58f});     // a static body, capsules overlapping by 2 cm
    KnockDown(lying, player);
    w.Run(3);
    EXPECT_EQ(player.kick->contactVictim.get(), lying.physics) << "noted from the engine's contact";
    Release();
    auto target = player.kick->FindTarget();
    EXPECT_EQ(Aim(target), lying.physics);
    EXPECT_TRUE(target->IsKnockedDown()) << "the move state makes this a bottom kick";

    // Still touching: noted again; walking off ends the contact and forgets it.
    w.Run();
    ASSERT_EQ(player.kick->contactVictim.get(), lying.physics);
    player.root->transform().SetPosition({-5, 0, -5});
    w.Run(3);
    EXPECT_FALSE(player.kick->contactVictim);
    Release();
    EXPECT_EQ(Aim(player.kick->FindTarget()), nullptr) << "nobody in reach any more";
    (void)standing;
}

// ---------------------------------------------------------------- with the move state

class GamePlayerControl : public GamePlayerKick {};

TEST_F(GamePlayerControl, ReleaseStartsAKickOrABottomKick) {
    struct Case {
        const char* what;
        bool rivalInReach;
        bool rivalDown;
        bool bottomKick;
    };
    const Case cases[] = {
        {"air kick", false, false, false},
        {"standing rival", true, false, false},
        {"touching knocked-down rival", true, true, true},
    };
    test::LayerFloor(w.E(), "Default");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rivals.clear();
        Player({0, 0, 0}, Vec3::Forward(), true);
        if (c.rivalInReach) Rival({0, 0, -1.0f});
        w.Run();
        if (c.rivalDown) {
            KnockDown(rivals[0], player);
            player.kick->PreferContactVictim(rivals[0].physics);
        }
        player.character->LetMove();
        w.Run();
        w.Mouse(Type::MouseDown, 10, 10);
        w.Mouse(Type::MouseUp, 10, 10);
        w.Run(2);
        game::ActivityState* s = player.physics->state.get();
        if (c.bottomKick) EXPECT_NE(dynamic_cast<game::BottomKickState*>(s), nullptr);
        else EXPECT_NE(dynamic_cast<game::KickState*>(s), nullptr);
        ASSERT_TRUE(player.physics->kickTarget);
        EXPECT_EQ(Aim(player.physics->kickTarget), c.rivalInReach ? rivals[0].physics : nullptr);
        eng::Destroy(player.root);
        for (auto& r : rivals) eng::Destroy(r.root);
        w.Run();
    }
}

TEST_F(GamePlayerControl, DraggingRightRunsTheCharacterRight) {
    test::LayerFloor(w.E(), "Default");
    Player({0, 0, 0}, Vec3::Forward(), true);
    w.Run();
    player.character->LetMove();
    w.Mouse(Type::MouseDown, 300, 300);
    w.Run();
    w.Mouse(Type::MouseMove, 340, 300);  // drag starts
    w.Run(2);
    w.Mouse(Type::MouseMove, 400, 300);  // finger right of the centre
    w.Run();
    const Vec3 start = player.Position();
    w.Run(50);  // 1 s
    const Vec3 moved = player.Position() - start;
    EXPECT_GT(moved.x, 1.0f) << "runs towards the finger";
    EXPECT_LT(std::fabs(moved.z), 0.2f);
    EXPECT_NEAR(player.root->transform().Forward().x, -1.0f, 1e-3f) << "faces +x, forward axis -x";
}

}  // namespace
