// Water splashes: the pool made in advance a batch per frame, and one splash per entry at the
// entry point on the water's surface, gone three seconds later.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/arena/water.h"
#include "support/game_player_world.h"

namespace {

class GameArenaWater : public ::testing::Test {
protected:
    GameArenaWater() : w("{}", 0.1) {
        // The template is inactive, so its copies wait inactive too, and scaled by 2, so the scale
        // of 1 asked of a shown splash cannot be the template's own.
        splash = w.E().CreateObject("Splash");
        splash->transform().SetLocalScale({2, 2, 2});
        w.E().CreateObject("Effect", splash);
        splash->SetActive(false);
    }
    // The water object, its trigger volume scaled so that copies come out scaled too.
    game::Water* MakeWater(eng::Vec3 at = {0, -1, 0}, eng::SceneObject* templ = nullptr) {
        eng::SceneObject* o = w.E().CreateObject("Water");
        o->SetTag("Water");
        o->transform().SetPosition(at);
        o->transform().SetLocalScale({3, 1, 3});
        // Kept inactive until the template is set, because the first pass runs as soon as the
        // object is switched on and needs it.
        o->SetActive(false);
        auto* box = o->AddComponent<eng::BoxCollider>();
        box->isTrigger = true;
        box->size = {10, 1, 10};
        water = o->AddComponent<game::Water>();
        water->splashTemplate = templ ? templ : splash;
        o->SetActive(true);  // created now: the first pass runs at once
        return water;
    }
    // Makes a new object per call, without a rigid body; tests pass its collider to OnTriggerEnter
    // themselves, so they do not wait on the physics.
    eng::Collider& Enterer(eng::Vec3 at) {
        eng::SceneObject* o = w.E().CreateObject("Enterer");
        o->transform().SetPosition(at);
        return *o->AddComponent<eng::SphereCollider>();
    }
    int WaitingChildren() const { return water->object().ChildCount(); }

    test::GameWorld w;
    eng::SceneObject* splash = nullptr;
    game::Water* water = nullptr;
};

TEST_F(GameArenaWater, PoolFillsTwentyPerFrameUntilAPassFindsItFull) {
    struct Case {
        int earlyEntries;  // entries right after the first pass
        int finalPool;
    };
    // A pass tops up only while fewer than 200 wait, so early entries leave up to 219.
    const Case cases[] = {{0, 200}, {1, 219}, {3, 217}, {19, 201}, {20, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.earlyEntries);
        // Routines pending before the water exists; the filling has ended when the count is back
        // to this.
        const size_t before = w.E().Routines().PendingCount();
        MakeWater();
        EXPECT_EQ(water->splashPool.size(), 20u) << "the first pass runs at creation";
        for (int i = 0; i < c.earlyEntries; ++i) water->OnTriggerEnter(Enterer({0, 0, 0}));
        // With one early entry 19 wait; nine passes bring 199, still under 200, so a tenth makes
        // 219 and the next finds enough and ends the routine. With 20 entries the pool restarts
        // from 0 and ten passes stop at exactly 200. The limit of 50 frames keeps a filling that
        // never ends from hanging the test.
        int expected = 20 - c.earlyEntries;
        int frames = 0;
        while (w.E().Routines().PendingCount() > before && frames < 50) {
            w.Run();
            ++frames;
            if (expected < 200) expected += 20;
            EXPECT_EQ(int(water->splashPool.size()), expected) << "frame " << frames;
        }
        EXPECT_EQ(int(water->splashPool.size()), c.finalPool);
        EXPECT_EQ(WaitingChildren(), c.finalPool) << "waiting splashes are the water's children";
        for (const auto& s : water->splashPool) {
            ASSERT_TRUE(s);
            EXPECT_FALSE(s->ActiveSelf()) << "they wait as the template left them";
        }
        eng::Destroy(&water->object());
        w.Run();
    }
}

TEST_F(GameArenaWater, EachEntryShowsTheTopSplashOnTheSurfaceBelowIt) {
    struct Case {
        eng::Vec3 water;
        eng::Vec3 entry;
    };
    const Case cases[] = {
        {{0, -1, 0}, {2, 5, -3}},
        {{0, -1, 0}, {0, -4, 0}},  // already below the surface
        {{4, 2.5f, -6}, {1.5f, 0, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.y);
        MakeWater(c.water);
        // The last splash in the pool is the next to be shown, so it is noted before the entry
        // takes it out.
        const eng::Ref<eng::SceneObject> top = water->splashPool.back();
        water->OnTriggerEnter(Enterer(c.entry));
        ASSERT_TRUE(top);
        EXPECT_EQ(water->splashPool.size(), 19u);
        EXPECT_EQ(top->Parent(), nullptr);
        EXPECT_TRUE(top->ActiveInHierarchy());
        // x and z come from the enterer, the height from the water object's own position and not
        // the top of its box: in the third case an entry at (1.5, 0, 7) shows at (1.5, 2.5, 7).
        EXPECT_LT(eng::Distance(top->transform().Position(), {c.entry.x, c.water.y, c.entry.z}), 1e-4f);
        EXPECT_LT(eng::Angle(top->transform().Rotation(), eng::Quat::Euler(90, 0, 0)), 0.01f);
        EXPECT_LT(eng::Distance(top->transform().LocalScale(), {1, 1, 1}), 1e-5f);
        eng::Destroy(&water->object());
        w.Run();
    }
}

TEST_F(GameArenaWater, ShownSplashesAreDestroyedThreeSecondsLaterAndNeverReturn) {
    MakeWater();
    // Nine more passes fill the pool and a tenth ends the filling, so after 12 frames the sizes
    // below change by entries alone.
    w.Run(12);  // full pool
    ASSERT_EQ(water->splashPool.size(), 200u);
    // Three entries in one frame, a fourth a second later; an object with two colliders
    // makes two splashes.
    eng::Collider& a = Enterer({1, 0, 0});
    eng::SceneObject* twoColliders = w.E().CreateObject("TwoColliders");
    twoColliders->transform().SetPosition({-2, 0, 2});
    auto* c1 = twoColliders->AddComponent<eng::SphereCollider>();
    auto* c2 = twoColliders->AddComponent<eng::BoxCollider>();
    // Handles, not plain pointers: one turns false when its object is destroyed, which is how the
    // end of a splash is seen below.
    std::vector<eng::Ref<eng::SceneObject>> shown;
    for (eng::Collider* c : {&a, static_cast<eng::Collider*>(c1), static_cast<eng::Collider*>(c2)}) {
        shown.push_back(water->splashPool.back());
        water->OnTriggerEnter(*c);
    }
    w.Run(10);
    shown.push_back(water->splashPool.back());
    water->OnTriggerEnter(Enterer({3, 0, 3}));
    EXPECT_EQ(water->splashPool.size(), 196u);
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) EXPECT_FALSE(shown[i] == shown[j]) << i << " " << j;

    // The first three are now 10 + 19 = 29 frames old, then 31, past 3 s, while the fourth is at
    // 21; ten more bring that one to 31. Looking at 29 and 31 instead of 30 keeps rounding out of
    // it.
    w.Run(19);  // 2.9 s after the first three
    for (const auto& s : shown) EXPECT_TRUE(s);
    w.Run(2);
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(shown[i]) << "splash " << i;
    EXPECT_TRUE(shown[3]) << "shown a second later";
    w.Run(10);
    EXPECT_FALSE(shown[3]);
    EXPECT_EQ(water->splashPool.size(), 196u) << "used splashes never return";
    EXPECT_EQ(WaitingChildren(), 196);
}

TEST_F(GameArenaWater, AnEmptyPoolShowsNothing) {
    MakeWater();
    w.Run(12);
    for (int i = 0; i < 200; ++i) water->OnTriggerEnter(Enterer({0, 0, 0}));
    EXPECT_TRUE(water->splashPool.empty());
    // Counted after the 200 entries, so a rise by more than one would mean a splash made on
    // demand.
    const size_t objects = w.E().ObjectCount();
    water->OnTriggerEnter(Enterer({0, 0, 0}));  // the 201st
    EXPECT_EQ(w.E().ObjectCount(), objects + 1) << "only the enterer itself was made";
    w.Run(40);
    EXPECT_EQ(WaitingChildren(), 0);
}

TEST_F(GameArenaWater, ABodyFallingIntoTheVolumeMakesASplash) {
    MakeWater({0, -1, 0});
    w.Run(12);
    // This entry comes from the physics, not from a direct call. The volume spans -1.5 to -0.5 in
    // height, so the ball meets it at -0.5, yet the splash must lie at -1, the water's own height.
    eng::SceneObject* o = w.E().CreateObject("Faller");
    o->transform().SetPosition({1, 3, 1});
    o->AddComponent<eng::SphereCollider>()->radius = 0.3f;
    o->AddComponent<eng::RigidBody>();
    const eng::Ref<eng::SceneObject> top = water->splashPool.back();
    // Stops at the first splash, so that one is looked at before its three seconds are over; 4 s
    // is the limit if none comes.
    for (int i = 0; i < 40 && water->splashPool.size() == 200u; ++i) w.Run();
    ASSERT_EQ(water->splashPool.size(), 199u);
    ASSERT_TRUE(top);
    EXPECT_NEAR(top->transform().Position().y, -1.0f, 1e-4f);
}

TEST_F(GameArenaWater, WithoutATemplateFillingStopsAtOnce) {
    test::LogCapture log;
    // Built by hand, since MakeWater falls back to the fixture's splash. The routines are counted
    // while the object is inactive, so a filling started by switching it on would show.
    eng::SceneObject* o = w.E().CreateObject("Water");
    o->SetActive(false);
    water = o->AddComponent<game::Water>();
    const size_t before = w.E().Routines().PendingCount();
    o->SetActive(true);
    EXPECT_EQ(w.E().Routines().PendingCount(), before);
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1);
    water->OnTriggerEnter(Enterer({0, 0, 0}));
    w.Run(3);
    EXPECT_TRUE(water->splashPool.empty());
}

}  // namespace
