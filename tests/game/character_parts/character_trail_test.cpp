// The footprint trail: a ring of footprints shown under the feet where the arena has ground.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/renderer.h"
#include "game/arena/step.h"
#include "game/character_parts/character_animations_events.h"
#include "game/character_parts/character_trail.h"
#include "support/game_player_world.h"

using eng::Vec3;

namespace {

// Raises leg-step events and checks which footprint of the ring the trail places, where, and how
// far nextStep moves. The fixture builds three floors and a runner whose trail is wired to an
// event source and two feet. A test must call MakeRing before it raises an event, because that
// fills the ring and runs the frame in which the trail subscribes. After that, a test moves a
// foot, raises the event and reads the result at once, without running another frame.
class GamePlayerTrail : public ::testing::Test {
protected:
    GamePlayerTrail() {
        test::LayerFloor(w.E(), "Arena", {0, 0, 0}, {20, 1, 20});         // x, z in [-10, 10]
        test::LayerFloor(w.E(), "Default", {0, 0, 25}, {20, 1, 10});       // z in [20, 30]
        test::LayerFloor(w.E(), "Arena", {0, 0.3f, -25}, {20, 0.6f, 10});  // a raised deck
        runner = w.E().CreateObject("Runner");
        // The runner stays inactive until the trail has its event source and both feet, so the
        // trail never goes live half wired.
        runner->SetActive(false);
        events = w.E().CreateObject("Model", runner)->AddComponent<game::CharacterAnimationsEvents>();
        left = w.E().CreateObject("LeftFoot", runner);
        right = w.E().CreateObject("RightFoot", runner);
        trail = runner->AddComponent<game::CharacterTrail>();
        trail->animationsEvents = events;
        trail->leftLeg = left;
        trail->rightLeg = right;
        runner->SetActive(true);
    }

    void MakeRing(int size) {
        for (int i = 0; i < size; ++i) {
            auto* o = w.E().CreateObject("Step" + std::to_string(i), runner);
            // Footprints start hidden, so a visible one proves that the trail placed it.
            o->SetActive(false);
            o->AddComponent<eng::MeshRenderer>()->sharedMaterials = {std::make_shared<eng::Material>()};
            ring.push_back(o->AddComponent<game::Step>());
            trail->steps.push_back(ring.back());
        }
        w.Run();  // the trail starts and subscribes
    }
    bool Shown(int i) const { return ring[size_t(i)]->object().ActiveSelf(); }
    Vec3 At(int i) const { return ring[size_t(i)]->transform().Position(); }
    int ShownCount() const {
        int n = 0;
        for (size_t i = 0; i < ring.size(); ++i) n += Shown(int(i)) ? 1 : 0;
        return n;
    }

    test::GameWorld w;
    eng::SceneObject* runner = nullptr;
    eng::SceneObject* left = nullptr;
    eng::SceneObject* right = nullptr;
    game::CharacterAnimationsEvents* events = nullptr;
    game::CharacterTrail* trail = nullptr;
    // Filled in the same order as trail->steps, so index i here and a nextStep of i mean the same
    // footprint.
    std::vector<game::Step*> ring;
};

TEST_F(GamePlayerTrail, FootprintOnlyWhereArenaGroundLiesWithinReach) {
    struct Case {
        const char* what;
        Vec3 foot;
        bool placed;
    };
    // The reach below a foot ends somewhere between 0.9 and 1.5. Four of the seven cases place a
    // footprint, so the ring of 8 never wraps here.
    const Case cases[] = {
        {"foot 0.5 above the arena", {1, 0.5f, 2}, true},
        {"foot 0.9 above the arena", {-3, 0.9f, 1}, true},
        {"foot on the arena", {4, 0.0f, -4}, true},
        {"foot 1.5 above the arena", {1, 1.5f, 2}, false},
        {"ground of another layer", {0, 0.2f, 25}, false},
        {"no ground at all", {0, 0.2f, 60}, false},
        {"raised arena deck: still at 0.05", {2, 0.4f, -25}, true},
    };
    MakeRing(8);
    int expectedNext = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        left->transform().SetPosition(c.foot);
        // Footprints from earlier cases stay visible, so a refused step is recognised by an
        // unchanged count, not by a count of zero.
        const int before = ShownCount();
        events->OnLeftLegStep.Raise();
        if (c.placed) {
            ASSERT_TRUE(Shown(expectedNext));
            // Only x and z come from the foot. The height is fixed and does not follow the ground,
            // as the raised deck shows.
            EXPECT_EQ(At(expectedNext), Vec3(c.foot.x, 0.05f, c.foot.z)) << "flat on the floor at 0.05";
            ++expectedNext;
        } else {
            EXPECT_EQ(ShownCount(), before) << "no footprint";
        }
        EXPECT_EQ(trail->nextStep, expectedNext) << "the ring moves only with a footprint";
    }
}

TEST_F(GamePlayerTrail, RingWrapsAndRetakesTheOldestFootprint) {
    MakeRing(4);
    for (int i = 0; i < 6; ++i) {
        left->transform().SetPosition({float(i), 0.5f, 0});
        events->OnLeftLegStep.Raise();
        // For i = 3 the next index is 4 % 4 = 0, so steps 4 and 5 land in slots 0 and 1, while
        // slots 2 and 3 keep steps 2 and 3.
        EXPECT_EQ(trail->nextStep, (i + 1) % 4);
    }
    EXPECT_EQ(At(0), Vec3(4, 0.05f, 0)) << "the fifth step took the first footprint, still visible";
    EXPECT_EQ(At(1), Vec3(5, 0.05f, 0));
    EXPECT_EQ(At(2), Vec3(2, 0.05f, 0));
    EXPECT_EQ(At(3), Vec3(3, 0.05f, 0));
    EXPECT_EQ(ShownCount(), 4);
}

TEST_F(GamePlayerTrail, BothLegsTakeTwoSlotsLeftFirst) {
    MakeRing(3);
    left->transform().SetPosition({-1, 0.3f, 0});
    right->transform().SetPosition({1, 0.3f, 0});
    events->BothLegOnGround();
    EXPECT_EQ(At(0), Vec3(-1, 0.05f, 0)) << "left foot first";
    EXPECT_EQ(At(1), Vec3(1, 0.05f, 0));
    // Both feet were over the arena, so one call used two slots.
    EXPECT_EQ(trail->nextStep, 2);

    // Only one foot over the arena: one footprint, the ring moves by one.
    right->transform().SetPosition({1, 0.3f, 60});
    events->BothLegOnGround();
    EXPECT_EQ(At(2), Vec3(-1, 0.05f, 0));
    // The left foot took slot 2, the last of three, and the index wrapped to 0. The right foot at
    // z = 60 has no floor below it and used no slot.
    EXPECT_EQ(trail->nextStep, 0);
    // The right foot is still off the floors, so its own event leaves the ring alone as well.
    events->OnRightLegStep.Raise();
    EXPECT_EQ(trail->nextStep, 0);
}

TEST_F(GamePlayerTrail, FootprintsLieFlatTurnedByTheTrailsHeading) {
    MakeRing(2);
    runner->transform().SetRotation(eng::Quat::Euler(25, 70, -15));  // tilted and turned
    // The foot is a child of the runner and would swing with it, so its world position is set
    // after the turn.
    left->transform().SetPosition({0, 0.5f, 0});
    events->OnLeftLegStep.Raise();
    const eng::Quat r = ring[0]->transform().Rotation();
    // Of the runner's three angles only the 70-degree heading is kept; the 25 and -15 degree tilts
    // are dropped.
    EXPECT_LT(eng::Angle(r, eng::Quat::Euler(0, 70, 0)), 0.01f);
    EXPECT_LT(eng::Angle(r * Vec3::Up(), Vec3::Up()), 0.01f) << "never tilted";
}

TEST_F(GamePlayerTrail, FootprintsStayWhereTheyWerePut) {
    MakeRing(2);
    left->transform().SetPosition({2, 0.5f, 3});
    events->OnLeftLegStep.Raise();
    // The footprints were created as children of the runner. Moving it must not carry a placed one
    // along, neither at once nor over the following frames.
    runner->transform().SetPosition({-5, 0, -5});
    w.Run(3);
    EXPECT_EQ(At(0), Vec3(2, 0.05f, 3));
}

}  // namespace
