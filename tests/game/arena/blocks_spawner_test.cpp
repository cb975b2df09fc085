// The block spawner: a placement run over its child points, ten blocks per end-of-frame batch,
// and the free-point rule against used points and recorded characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "game/arena/blocks_spawner.h"
#include "support/game_player_world.h"

namespace {

// A spawner with its child points, a block template parked far below the arena, and the
// player's fighter standing still (static capsule, no body).
class GameArenaBlocksSpawner : public ::testing::Test {
protected:
    void Make(const std::string& settings, const std::vector<eng::Vec3>& points, eng::Vec3 player = {0, 0, -50},
              const std::vector<eng::Vec3>& bots = {}) {
        w.reset();
        w = std::make_unique<test::GameWorld>(settings);
        eng::Engine& e = w->E();
        auto* templ = e.CreateObject("BlockTemplate");
        templ->transform().SetPosition({0, -100, 0});
        blockTemplate = templ->AddComponent<game::Block>();
        user = test::MakeFighter(e, "Player", true, player, eng::Vec3::Forward(), nullptr, false);
        for (size_t i = 0; i < bots.size(); ++i)
            botFighters.push_back(test::MakeFighter(e, "Bot" + std::to_string(i), false, bots[i], eng::Vec3::Forward(),
                                                    nullptr, false));
        auto* root = e.CreateObject("BlocksSpawner");
        for (size_t i = 0; i < points.size(); ++i) {
            auto* p = e.CreateObject("Point" + std::to_string(i), root);
            p->transform().SetPosition(points[i]);
            children.push_back(p);
        }
        spawner = root->AddComponent<game::BlocksSpawner>();
        spawner->blockTemplate = blockTemplate;
        spawner->userCharacter = user.user();
    }
    // Picks candidate 0 every time: children are tried in child order, and every turn is 0.
    void FirstCandidateAlways() { eng::Random::SetSource(std::make_unique<test::ScriptedRandom>(std::vector<uint32_t>{0})); }

    std::vector<game::Block*> Placed() const {
        std::vector<game::Block*> out;
        for (game::Block* b : w->E().FindAll<game::Block>())
            if (b != blockTemplate) out.push_back(b);
        return out;
    }
    int Count() const { return int(Placed().size()); }
    // Child indexes that got a block, in placement order; unless blocks were moved since, each
    // must have a block of its own standing on it.
    std::vector<int> PlacedAt(bool blocksStayPut = true) const {
        std::vector<int> out;
        const std::vector<game::Block*> placed = Placed();
        EXPECT_EQ(placed.size(), spawner->usedSpawnPoints.size());
        for (size_t k = 0; k < spawner->usedSpawnPoints.size(); ++k) {
            const eng::SceneObject* point = spawner->usedSpawnPoints[k].get();
            const auto at = std::find(children.begin(), children.end(), point);
            out.push_back(at == children.end() ? -1 : int(at - children.begin()));
            if (blocksStayPut && point && k < placed.size()) {
                EXPECT_LT(eng::Distance(placed[k]->transform().Position(), point->transform().Position()), 1e-4f)
                    << "block " << k;
            }
        }
        return out;
    }
    size_t Pending() { return w->E().Routines().PendingCount(); }

    std::unique_ptr<test::GameWorld> w;
    game::Block* blockTemplate = nullptr;
    test::ControlFighter user;
    std::vector<test::ControlFighter> botFighters;
    std::vector<eng::SceneObject*> children;
    game::BlocksSpawner* spawner = nullptr;
};

// `n` points in a row, 2 apart, far from everyone.
std::vector<eng::Vec3> Row(int n, float spacing = 2.0f, eng::Vec3 at = {0, 0, 0}) {
    std::vector<eng::Vec3> out;
    for (int i = 0; i < n; ++i) out.push_back(at + eng::Vec3(spacing * float(i), 0, 0));
    return out;
}

TEST_F(GameArenaBlocksSpawner, TenBlocksPerEndOfFrameBatch) {
    struct Case {
        const char* name;
        std::string settings;
        int points;
        // Blocks after the call, then after each of the next frames; then whether the run
        // is still waiting after each of those frames.
        std::vector<int> counts;
        std::vector<bool> running;
    };
    const Case cases[] = {
        {"full arena of 30", "{}", 40, {10, 20, 30, 30}, {true, true, true, false}},
        {"fewer points than blocks", "{}", 25, {10, 20, 25, 25}, {true, true, false, false}},
        {"exactly ten", R"({"maxBlockAtArena": 10})", 12, {10, 10, 10}, {true, false, false}},
        {"a small limit", R"({"maxBlockAtArena": 5})", 12, {5, 5}, {false, false}},
        {"no children", "{}", 0, {0, 0}, {false, false}},
        {"limit zero", R"({"maxBlockAtArena": 0})", 12, {0, 0}, {false, false}},
        {"negative limit", R"({"maxBlockAtArena": -3})", 12, {0, 0}, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.settings, Row(c.points));
        eng::Random::Seed(17);
        w->Run();  // the spawner starts
        const size_t before = Pending();
        spawner->SpawnBlocks();
        for (size_t f = 0; f < c.counts.size(); ++f) {
            if (f > 0) w->Run();
            EXPECT_EQ(Count(), c.counts[f]) << "stage " << f;
            if (f < c.running.size()) {
                EXPECT_EQ(Pending() > before, bool(c.running[f])) << "stage " << f;
            }
        }
        botFighters.clear();
        children.clear();
    }
}

// Before the first block and after every tenth, each rejected point costs a frame.
TEST_F(GameArenaBlocksSpawner, RejectedPointsAtAMultipleOfTenWaitAFrameEach) {
    // Points 0-4 crowd the player; the rest are free and tried in child order.
    std::vector<eng::Vec3> points;
    for (int i = 0; i < 5; ++i) points.push_back({0.1f * float(i), 0, 0});
    for (eng::Vec3 p : Row(12, 2.0f, {10, 0, 0})) points.push_back(p);
    Make("{}", points, {0, 0, 0});
    FirstCandidateAlways();
    w->Run();
    spawner->SpawnBlocks();
    const int expected[] = {0, 0, 0, 0, 0, 10, 12, 12};  // after the call, then frame by frame
    for (size_t f = 0; f < std::size(expected); ++f) {
        if (f > 0) w->Run();
        EXPECT_EQ(Count(), expected[f]) << "stage " << f;
    }
    EXPECT_EQ(PlacedAt(), (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

TEST_F(GameArenaBlocksSpawner, FreePointRule) {
    struct Case {
        const char* name;
        std::string settings;
        std::vector<eng::Vec3> points;  // tried in this order
        eng::Vec3 player;
        std::vector<eng::Vec3> bots;
        std::vector<int> placed;
    };
    const eng::Vec3 away{0, 0, -50};
    const Case cases[] = {
        {"two points at one place", "{}", {{0, 0, 0}, {0, 0, 0}, {3, 0, 0}}, away, {}, {0, 2}},
        {"exactly the minimum from a used point", "{}", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, away, {}, {0, 2}},
        {"a smaller minimum lets it in", R"({"minDistanceBetweenBlocks": 0.5})", {{0, 0, 0}, {1, 0, 0}}, away, {},
         {0, 1}},
        {"height counts in the distance", "{}", {{0, 0, 0}, {0, 1, 0}, {0, 0.8f, 0.8f}}, away, {}, {0, 2}},
        {"exactly the minimum from the player", "{}", {{1, 0, 0}, {0, 0, 1.5f}}, {0, 0, 0}, {}, {1}},
        {"a larger character minimum", R"({"minDistanceBetweenBlocksAndCharacters": 2})", {{1.5f, 0, 0}, {0, 0, 2.5f}},
         {0, 0, 0}, {}, {1}},
        {"bots active at start count", "{}", {{10, 0, 0}, {10.5f, 0, 3}, {20, 0, 0}}, away, {{10, 0, 0.5f}, {10, 0, 3}},
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.settings, c.points, c.player, c.bots);
        FirstCandidateAlways();
        w->Run();
        spawner->SpawnBlocks();
        w->Run(3);
        EXPECT_EQ(PlacedAt(), c.placed);
        botFighters.clear();
        children.clear();
    }
}

TEST_F(GameArenaBlocksSpawner, CharactersAreRecordedOnceAtStartAndHeldWeakly) {
    // Bot 0 is active at start, bot 1 only later; bot 0 is then destroyed.
    Make("{}", {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, {0, 0, -50}, {{0, 0, 0.5f}, {5, 0, 0.5f}});
    botFighters[1].root->SetActive(false);
    w->Run();
    botFighters[1].root->SetActive(true);
    ASSERT_EQ(spawner->characters.size(), 2u);
    EXPECT_TRUE(spawner->characters[0] == static_cast<game::Character*>(user.character)) << "the player first";
    eng::Destroy(botFighters[0].root);
    w->Run();
    EXPECT_FALSE(spawner->characters[1]) << "a destroyed bot reads as gone";
    FirstCandidateAlways();
    spawner->SpawnBlocks();
    w->Run(2);
    EXPECT_EQ(PlacedAt(), (std::vector<int>{0, 1, 2})) << "a gone bot keeps nothing away, a late bot was never recorded";
}

TEST_F(GameArenaBlocksSpawner, ASecondRunNeverReusesAPointAndPlacesMore) {
    Make(R"({"maxBlockAtArena": 4})", Row(10));
    eng::Random::Seed(5);
    w->Run();
    spawner->SpawnBlocks();
    w->Run(2);
    ASSERT_EQ(Count(), 4);
    const std::vector<int> first = PlacedAt();
    // Move the first run's blocks away: their points stay reserved all the same.
    for (game::Block* b : Placed()) b->transform().SetPosition(b->transform().Position() + eng::Vec3(0, 0, 30));
    spawner->SpawnBlocks();
    w->Run(2);
    EXPECT_EQ(Count(), 8);
    const std::vector<int> all = PlacedAt(false);
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(std::vector<int>(all.begin(), all.begin() + 4), first);
    const std::vector<int> second(all.begin() + 4, all.end());
    for (int i : second) EXPECT_EQ(std::count(first.begin(), first.end(), i), 0) << "point " << i;
    EXPECT_EQ(spawner->usedSpawnPoints.size(), 8u);
}

TEST_F(GameArenaBlocksSpawner, BlocksHaveNoParentAndTurnAboutTheVerticalOnly) {
    Make("{}", Row(20));
    eng::Random::Seed(99);
    w->Run();
    spawner->SpawnBlocks();
    w->Run(3);
    const std::vector<game::Block*> placed = Placed();
    ASSERT_EQ(placed.size(), 20u);
    float minYaw = 360.0f, maxYaw = 0.0f;
    for (game::Block* b : placed) {
        EXPECT_EQ(b->object().Parent(), nullptr);
        EXPECT_LT(eng::Distance(b->transform().Up(), eng::Vec3::Up()), 1e-4f);
        const float yaw = b->transform().EulerAngles().y;
        minYaw = std::min(minYaw, yaw);
        maxYaw = std::max(maxYaw, yaw);
    }
    EXPECT_GT(maxYaw - minYaw, 90.0f) << "the turns differ";
}

TEST_F(GameArenaBlocksSpawner, ARunWithEveryPointTakenEndsWithoutBlocks) {
    struct Case {
        const char* name;
        int crowded;    // points inside the player's reach, each costing a frame
        int sameSpot;   // points at one free spot: one block, then no frame each
        int framesToEnd;
        int blocks;
    };
    const Case cases[] = {
        {"all crowded", 40, 0, 40, 0},
        {"all on one spot", 0, 40, 0, 1},
        {"crowded then one spot", 3, 5, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<eng::Vec3> points;
        for (int i = 0; i < c.crowded; ++i) points.push_back({0, 0, 0.01f * float(i)});
        for (int i = 0; i < c.sameSpot; ++i) points.push_back({8, 0, 0});
        Make("{}", points, {0, 0, 0});
        FirstCandidateAlways();
        w->Run();
        const size_t before = Pending();
        spawner->SpawnBlocks();
        int frames = 0;
        while (Pending() > before && frames < 100) {
            w->Run();
            ++frames;
        }
        EXPECT_EQ(frames, c.framesToEnd);
        EXPECT_EQ(Count(), c.blocks);
        children.clear();
    }
}

}  // namespace
