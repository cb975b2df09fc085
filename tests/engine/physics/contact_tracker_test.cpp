// The contact tracker fed made-up touches, step by step: which pairs begin, stay and end, in
// what order, what a pair reports when it touched in several manifolds, and what becomes of
// pairs whose collider is removed or destroyed. No Bullet world is involved: the engine has no
// physics system, so the colliders are plain components and their ids are the test's.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact_tracker.h"

namespace {

using eng::ContactPhase;
using eng::Vec3;

struct Manifold {
    std::vector<std::pair<int, int>> touches;  // collider ids, side 0 first
    bool asleep = false;
};

class ContactTracking : public ::testing::Test {
protected:
    // Collider i has id i; 0 is unused.
    ContactTracking() {
        for (int i = 0; i <= 6; ++i) {
            objects.push_back(engine.CreateObject("C" + std::to_string(i)));
            colliders.push_back(objects.back()->AddComponent<eng::BoxCollider>());
        }
    }
    eng::ContactSide Side(int id) const { return {colliders[size_t(id)], uint64_t(id), nullptr, nullptr}; }

    static std::string Name(ContactPhase p) {
        switch (p) {
            case ContactPhase::Begin: return "begin";
            case ContactPhase::Stay: return "stay";
            case ContactPhase::End: return "end";
        }
        return "?";
    }

    // Reports the step's manifolds and returns its entries; a trigger manifold's side 1 is the
    // trigger. afterFinish runs where delivery would.
    std::vector<std::string> Step(const std::vector<Manifold>& contacts, const std::vector<Manifold>& triggers = {},
                                  const std::function<void()>& afterFinish = {}) {
        tracker.BeginStep();
        for (const Manifold& m : contacts) {
            tracker.BeginManifold();
            for (auto [a, b] : m.touches) tracker.AddContact(Side(a), Side(b), {{}, {0, 1, 0}, -0.01f}, m.asleep);
        }
        for (const Manifold& m : triggers) {
            tracker.BeginManifold();
            for (auto [solid, trigger] : m.touches) tracker.AddTrigger(Side(solid), Side(trigger));
        }
        tracker.Finish();
        std::vector<std::string> out;
        for (const eng::ContactEntry& e : tracker.Contacts())
            out.push_back(Name(e.phase) + " " + std::to_string(e.pair->a) + "-" + std::to_string(e.pair->b));
        for (const eng::TriggerPair* t : tracker.TriggerEntries())
            out.push_back("enter " + std::to_string(t->a) + "-" + std::to_string(t->b));
        if (afterFinish) afterFinish();
        tracker.EndStep();
        return out;
    }

    eng::Engine engine;
    std::vector<eng::SceneObject*> objects;
    std::vector<eng::Collider*> colliders;
    eng::ContactTracker tracker;
};

TEST_F(ContactTracking, EntriesAcrossStepsFollowTheColliderIds) {
    struct StepCase {
        const char* what;
        std::vector<Manifold> contacts;
        std::vector<Manifold> triggers;
        std::vector<std::string> expected;
    };
    const std::vector<StepCase> steps = {
        {"new pairs begin, lower id first whichever side Bullet names first",
         {{{{4, 3}}}, {{{2, 1}}}},
         {{{{5, 6}}}},
         {"begin 1-2", "begin 3-4", "enter 5-6"}},
        {"kept pairs stay, a gone one ends, all in one order by ids",
         {{{{1, 2}}}, {{{5, 2}}}},
         {{{{5, 6}}}},
         {"stay 1-2", "begin 2-5", "end 3-4"}},
        {"an asleep pair neither stays nor ends",
         {{{{1, 2}}, true}, {{{2, 5}}}},
         {},
         {"stay 2-5"}},
        {"it ends once it is no longer reported; a trigger left and met again enters again",
         {{{{2, 5}}}},
         {{{{5, 6}}}},
         {"end 1-2", "stay 2-5", "enter 5-6"}},
        {"a pair reported in two manifolds and twice in one counts once",
         {{{{1, 2}, {2, 1}}}, {{{2, 1}}}},
         {{{{3, 6}, {3, 6}}}, {{{6, 3}}}},
         {"begin 1-2", "end 2-5", "enter 3-6"}},
        {"a manifold stays awake when any other holding the pair is awake",
         {{{{1, 2}}, true}, {{{1, 2}}}},
         {},
         {"stay 1-2"}},
        {"nothing touches", {}, {}, {"end 1-2"}},
    };
    for (const StepCase& s : steps) EXPECT_EQ(Step(s.contacts, s.triggers), s.expected) << s.what;
}

TEST_F(ContactTracking, APairMergesItsManifoldsDeepestFirstWithNormalsTowardsTheLowerId) {
    tracker.BeginStep();
    tracker.BeginManifold();
    tracker.AddContact(Side(2), Side(1), {{0, 0, 0}, {0, 1, 0}, -0.01f}, false);  // towards 2
    tracker.BeginManifold();
    tracker.AddContact(Side(1), Side(2), {{1, 0, 0}, {1, 0, 0}, -0.03f}, false);  // towards 1
    tracker.AddContact(Side(1), Side(2), {{2, 0, 0}, {0, 0, 1}, 0.0f}, false);
    tracker.Finish();
    ASSERT_EQ(tracker.Contacts().size(), 1u);
    const eng::ContactPair& p = *tracker.Contacts()[0].pair;
    EXPECT_EQ(p.ca.get(), colliders[1]);
    EXPECT_EQ(p.cb.get(), colliders[2]);
    EXPECT_EQ(p.bodyObjA.get(), objects[1]) << "a collider without a body stands for itself";
    ASSERT_EQ(p.points.size(), 3u);
    EXPECT_FLOAT_EQ(p.points[0].distance, -0.03f);
    EXPECT_EQ(p.points[0].normal, Vec3(1, 0, 0));
    EXPECT_FLOAT_EQ(p.points[1].distance, -0.01f);
    EXPECT_EQ(p.points[1].normal, Vec3(0, -1, 0));
    EXPECT_FLOAT_EQ(p.points[2].distance, 0.0f);
    tracker.EndStep();
}

TEST_F(ContactTracking, ARemovedColliderEndsItsPairsAndSoDoesOneDestroyedInDelivery) {
    EXPECT_EQ(Step({{{{1, 2}}}, {{{1, 3}}}}), (std::vector<std::string>{"begin 1-2", "begin 1-3"}));

    // Destroyed between steps, as a body leaving the world: no longer reported, its pair ends
    // naming the survivor and the gone collider.
    engine.Destroy(objects[2]);
    tracker.BeginStep();
    tracker.BeginManifold();
    tracker.AddContact(Side(1), Side(3), {{}, {0, 1, 0}, -0.01f}, false);
    tracker.Finish();
    ASSERT_EQ(tracker.Contacts().size(), 2u);
    const eng::ContactEntry& ended = tracker.Contacts()[0];
    EXPECT_EQ(ended.phase, ContactPhase::End);
    EXPECT_EQ(ended.pair->ca.get(), colliders[1]);
    EXPECT_EQ(ended.pair->cb.get(), nullptr);
    EXPECT_EQ(tracker.Contacts()[1].phase, ContactPhase::Stay);
    tracker.EndStep();

    // Destroyed while the step's entries are delivered, as by a hook: the pair ends next step
    // for the survivor, once.
    EXPECT_EQ(Step({{{{1, 3}}}}, {}, [&] { engine.Destroy(objects[3]); }), std::vector<std::string>{"stay 1-3"});
    EXPECT_EQ(Step({}), std::vector<std::string>{"end 1-3"});
    EXPECT_EQ(Step({}), std::vector<std::string>{});
}

}  // namespace
