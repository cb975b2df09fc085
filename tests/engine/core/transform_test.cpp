// World poses and change stamps of a hierarchy: every move of an ancestor reaches whoever
// watches a descendant, however the watchers interleave their reads.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/harness.h"

namespace {

// Root -> Mid -> Leaf, and a separate Other; Mid sits 1 along x, Leaf 1 along y of Mid.
struct Rig {
    // In world space Mid starts at (1, 0, 0), Leaf at (1, 1, 0) and Other at (0, 0, 5); the
    // expected values in the tests are worked out from these.
    explicit Rig(eng::Engine& engine)
        : root(engine.CreateObject("Root")->transform()),
          mid(engine.CreateObject("Mid", &root.object())->transform()),
          leaf(engine.CreateObject("Leaf", &mid.object())->transform()),
          other(engine.CreateObject("Other")->transform()) {
        mid.SetLocalPosition({1, 0, 0});
        leaf.SetLocalPosition({0, 1, 0});
        other.SetLocalPosition({0, 0, 5});
    }
    // Declaration order matters: members are initialised in it, and Mid's initialiser uses root
    // while Leaf's uses mid. Being references into the engine's objects, they are valid only while
    // the World lives.
    eng::Transform& root;
    eng::Transform& mid;
    eng::Transform& leaf;
    eng::Transform& other;
};

// Compares each axis within 1e-5, because rotated poses go through sines and cosines and need not
// come out exact.
void ExpectNear(eng::Vec3 got, eng::Vec3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// Guards against a hierarchy that marks a descendant as changed once and then skips it until its
// pose is read. Reading the stamp alone must be enough for the next move to be reported.
TEST(TransformStamps, AStampReadBetweenTwoMovesOfAnAncestorChangesWithTheSecond) {
    struct Case {
        const char* name;
        // Two moves of the watched transform or of something above it; the stamp is read between
        // them.
        std::function<void(Rig&)> first, second;
        bool readLeaf;  // else Mid
        eng::Vec3 expected;
    };
    // Expected positions follow from the second move. Turning the root by 180 degrees about y
    // takes Leaf's (1, 1, 0) to (-1, 1, 0), and scaling by 3 takes it to (3, 3, 0). Reparenting
    // with false keeps Mid's local (1, 0, 0), so under Other at (0, 0, 6) Mid is at (1, 0, 6) and
    // Leaf at (1, 1, 6).
    const std::vector<Case> cases = {
        {"root moves, leaf read", [](Rig& r) { r.root.SetLocalPosition({2, 0, 0}); },
         [](Rig& r) { r.root.SetLocalPosition({3, 0, 0}); }, true, {4, 1, 0}},
        {"root moves, mid read", [](Rig& r) { r.root.SetLocalPosition({2, 0, 0}); },
         [](Rig& r) { r.root.SetLocalPosition({3, 0, 0}); }, false, {4, 0, 0}},
        {"root turns, leaf read", [](Rig& r) { r.root.SetLocalRotation(eng::Quat::Euler(0, 90, 0)); },
         [](Rig& r) { r.root.SetLocalRotation(eng::Quat::Euler(0, 180, 0)); }, true, {-1, 1, 0}},
        {"root scales, leaf read", [](Rig& r) { r.root.SetLocalScale({2, 2, 2}); },
         [](Rig& r) { r.root.SetLocalScale({3, 3, 3}); }, true, {3, 3, 0}},
        {"mid moves, leaf read", [](Rig& r) { r.mid.SetLocalPosition({2, 0, 0}); },
         [](Rig& r) { r.mid.SetLocalPosition({3, 0, 0}); }, true, {3, 1, 0}},
        {"mid moves in world space, leaf read", [](Rig& r) { r.mid.SetPosition({0, 0, 2}); },
         [](Rig& r) { r.mid.Translate({0, 0, 1}); }, true, {0, 1, 3}},
        {"mid reparented, then its new parent moves, leaf read",
         [](Rig& r) { r.mid.SetParent(&r.other, false); },
         [](Rig& r) { r.other.SetLocalPosition({0, 0, 6}); }, true, {1, 1, 6}},
        {"mid reparented, then its new parent moves, mid read",
         [](Rig& r) { r.mid.SetParent(&r.other, false); },
         [](Rig& r) { r.other.SetLocalPosition({0, 0, 6}); }, false, {1, 0, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case, so no stamp or parent carries over from the one before.
        test::World world;
        Rig rig(world.engine);
        eng::Transform& watched = c.readLeaf ? rig.leaf : rig.mid;
        // Reading the pose first starts the case from a settled state, where nothing is waiting to
        // be recomputed.
        ExpectNear(watched.Position(), c.readLeaf ? eng::Vec3{1, 1, 0} : eng::Vec3{1, 0, 0}, "at the start");
        c.first(rig);
        // Only the stamp is read here, as a system that looks for moves does before it reads a pose.
        const uint64_t seen = watched.ChangeStamp();
        c.second(rig);
        // Only a difference is asked for; the test does not rely on stamps growing.
        EXPECT_NE(watched.ChangeStamp(), seen);
        // The pose is read last, since reading it earlier could refresh the very state that the
        // stamp check is about.
        ExpectNear(watched.Position(), c.expected, "after the second move");
    }
}

TEST(TransformStamps, WatchersThatReadAtDifferentTimesSeeEveryMove) {
    // After the root moves to (k, 0, 0), each letter says who looks: M and L read the stamp of
    // Mid and Leaf (and then check the pose), P reads Leaf's pose alone, '-' nobody.
    const std::vector<std::string> patterns = {"L-L-M--ML", "MLLM-P-LM", "P-M-PLL-M", "--L--M--L"};
    for (const std::string& pattern : patterns) {
        SCOPED_TRACE(pattern);
        test::World world;
        Rig rig(world.engine);
        uint64_t midSeen = rig.mid.ChangeStamp();
        uint64_t leafSeen = rig.leaf.ChangeStamp();
        for (size_t k = 0; k < pattern.size(); ++k) {
            // x is k + 2, so step 0 already moves the root away from its start at 0 and no two
            // steps share a position.
            const float x = float(k) + 2.0f;
            rig.root.SetLocalPosition({x, 0, 0});
            const std::string step = "step " + std::to_string(k);
            switch (pattern[k]) {
                case 'M':
                    // Compared with what this watcher last saw, which may be several moves back:
                    // in "--L--M--L" the first look comes after three moves.
                    EXPECT_NE(rig.mid.ChangeStamp(), midSeen) << step;
                    midSeen = rig.mid.ChangeStamp();
                    ExpectNear(rig.mid.Position(), {x + 1, 0, 0}, step);
                    break;
                case 'L':
                    EXPECT_NE(rig.leaf.ChangeStamp(), leafSeen) << step;
                    // Each watcher keeps its own last stamp, so one looking must not use up the
                    // change for the other.
                    leafSeen = rig.leaf.ChangeStamp();
                    ExpectNear(rig.leaf.Position(), {x + 1, 1, 0}, step);
                    break;
                case 'P':
                    // leafSeen is left alone on purpose. A pose read may bring the leaf up to
                    // date, but the next 'L' must still find a stamp that differs from the one it
                    // remembers.
                    ExpectNear(rig.leaf.Position(), {x + 1, 1, 0}, step);
                    break;
                // The root has moved but nobody looks, so moves pile up until the next letter.
                default:
                    break;
            }
        }
    }
}

// The opposite guarantee: a stamp that changed without cause would make watchers redo work for
// nothing.
TEST(TransformStamps, AStampStaysWhileNothingAboveOrAtItMoves) {
    test::World world;
    Rig rig(world.engine);
    const uint64_t mid = rig.mid.ChangeStamp();
    const uint64_t root = rig.root.ChangeStamp();
    // Leaf is below Mid and Other is outside its branch, so neither move may touch the stamps of
    // Mid or Root.
    rig.leaf.SetLocalPosition({0, 2, 0});
    rig.other.SetLocalPosition({0, 0, 7});
    EXPECT_EQ(rig.mid.ChangeStamp(), mid);
    EXPECT_EQ(rig.root.ChangeStamp(), root);
    // Shows that the leaf did move, so the equal stamps above are not the result of an ignored
    // call.
    ExpectNear(rig.leaf.Position(), {1, 2, 0}, "leaf");
}

}  // namespace
