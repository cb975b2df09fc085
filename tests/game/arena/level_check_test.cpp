// The look over a level as it loads: each kind of fault in a small made-up level is found and
// named, a sound level gives nothing, and every level scene of the game passes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "game/arena/level_check.h"
#include "game/bots/bots_spawner.h"
#include "game/bots/spawn_point.h"
#include "game/character_parts/user_spawner.h"
#include "game/flow/game_settings.h"
#include "platform/navigation/navigation_system.h"
#include "support/game_core_fixture.h"
#include "support/harness.h"

namespace {

using eng::Vec3;

// A made-up level as plain values, which Check turns into scene objects. The defaults describe a
// sound one: four spawn points 3.5 from the centre, four distinct names for three bots, and the
// start at the centre. A case spoils only the field it is about, so a changed default must keep
// the level sound.
struct Level {
    std::vector<Vec3> spawnPoints{{3.5f, 0, 0}, {-3.5f, 0, 0}, {0, 0, 3.5f}, {0, 0, -3.5f}};
    std::vector<std::string> names{"Ann", "Bob", "Cid", "Dee"};
    int bots = 3;
    float raisedFloorTop = 0.0f;  // a second floor piece with its top here, when not 0
    float maxSpawnDelay = 0.15f;
    Vec3 playerStart{};
};

// A 12 x 12 floor with a hole near one corner, the player's start at the centre.
std::vector<std::string> Check(const Level& level) {
    // Check writes the spawn delay into the shared settings further down, so the instance is
    // dropped first and no value carries over from the case before.
    game::GameSettings::ForgetInstance();
    test::World world{ARENA_SOURCE_ASSETS, double(eng::Time::FixedDelta())};
    eng::Engine& e = world.engine;
    game::GameSettings::instance()->maxBotsSpawnCooldown = level.maxSpawnDelay;
    const int arena = eng::Layers::NameToLayer("Arena");

    // Puts the box's centre half its height below the object, so `at` gives the top of the piece:
    // with a height of 0.5 the box spans from 0.5 below `at` up to `at`.
    auto floor = [&](const char* name, Vec3 at, Vec3 size) {
        eng::SceneObject* o = e.CreateObject(name);
        o->SetLayer(arena);
        o->transform().SetPosition(at);
        auto* box = o->AddComponent<eng::BoxCollider>();
        box->size = size;
        box->center = {0, -size.y / 2, 0};
    };
    floor("Floor", {0, 0, 0}, {12, 0.5f, 12});
    // The stage covers -5.5 to -3.5 in x and z, inside the 12 x 12 floor and away from the default
    // spawn points, so its height is the only fault.
    if (level.raisedFloorTop != 0.0f) floor("Stage", {-4.5f, level.raisedFloorTop, -4.5f}, {2, 0.5f, 2});
    // The floor box is not cut; the hole is a tagged trigger spanning 3.75 to 5.25 in x and z, so
    // a point at (4.5, 0, 4.5) is at its middle.
    eng::SceneObject* hole = e.CreateObject("Hole");
    hole->SetTag("Hole");
    hole->transform().SetPosition({4.5f, 0, 4.5f});
    auto* holeBox = hole->AddComponent<eng::BoxCollider>();
    holeBox->isTrigger = true;
    holeBox->size = {1.5f, 1, 1.5f};

    eng::SceneObject* start = e.CreateObject("Start");
    start->transform().SetPosition(level.playerStart);
    auto* userSpawner = e.CreateObject("UserSpawner")->AddComponent<game::UserSpawner>();
    userSpawner->spawnPoints.emplace_back(start);
    for (size_t i = 0; i < level.spawnPoints.size(); ++i) {
        eng::SceneObject* p = e.CreateObject("Spawn" + std::to_string(i));
        p->transform().SetPosition(level.spawnPoints[i]);
        p->AddComponent<game::SpawnPoint>();
    }
    for (int i = 0; i < level.bots; ++i) test::MakeFighter<game::BotCharacter>(e, "Bot" + std::to_string(i), {-2.0f + float(i), 0, 2});
    auto* spawner = e.CreateObject("BotsSpawner")->AddComponent<game::BotsSpawner>();
    spawner->botNames = level.names;
    if (auto* navigation = e.System<eng::NavigationSystem>()) navigation->Rebuild();

    // Added last, with the settings, points, bots and mesh in place, since the one frame that
    // follows is all the check gets. The problems are returned by value and so outlive the world,
    // which goes when this function returns.
    auto* check = e.CreateObject("LevelCheck")->AddComponent<game::LevelCheck>();
    world.RunFrames(1);
    EXPECT_TRUE(check->checked);
    return check->problems;
}

// Looks for a fragment in any one of the problems, so a case passes even when its fault brings
// others with it; an empty list gives false.
bool Mentions(const std::vector<std::string>& problems, const std::string& words) {
    for (const std::string& p : problems)
        if (p.find(words) != std::string::npos) return true;
    return false;
}

std::string Joined(const std::vector<std::string>& problems) {
    std::string all;
    for (const std::string& p : problems) all += "\n  " + p;
    return all;
}

TEST(GameLevelCheck, FindsEachFaultAndPassesASoundLevel) {
    struct Case {
        const char* what;
        std::function<void(Level&)> spoil;
        const char* named;  // empty: no problem at all
    };
    // Measured against the defaults: (20, 0, 0) is 14 past the floor's edge at 6, the repeated
    // name leaves two distinct ones for three bots, and the points too near the start lie 1, 1,
    // 3.5 and 2.4 from it.
    const Case cases[] = {
        {"a sound level", [](Level&) {}, ""},
        {"a spawn point off the floor", [](Level& l) { l.spawnPoints.push_back({20, 0, 0}); }, "off the navigation mesh"},
        {"a spawn point over the hole", [](Level& l) { l.spawnPoints.push_back({4.5f, 0, 4.5f}); }, "over a hole"},
        {"the player's start over the hole", [](Level& l) { l.playerStart = {4.5f, 0, 4.5f}; }, "player's start"},
        {"a spawn point in the air", [](Level& l) { l.spawnPoints.push_back({3, 0.5f, -3}); }, "not at the floor's height"},
        {"a floor piece above 0", [](Level& l) { l.raisedFloorTop = 0.3f; }, "has its top at"},
        {"a name listed twice", [](Level& l) { l.names = {"Ann", "Ann", "Bob"}; }, "distinct bot names"},
        {"points too near the start",
         [](Level& l) { l.spawnPoints = {{1, 0, 0}, {-1, 0, 0}, {3.5f, 0, 0}, {0, 0, 2.4f}}; },
         "beyond the safe radius"},
        {"bots that take too long to come in", [](Level& l) { l.maxSpawnDelay = 0.6f; }, "count-down"},
    };
    for (const Case& c : cases) {
        Level level;
        c.spoil(level);
        const std::vector<std::string> problems = Check(level);
        if (std::string(c.named).empty()) {
            EXPECT_TRUE(problems.empty()) << c.what << Joined(problems);
        } else {
            EXPECT_TRUE(Mentions(problems, c.named)) << c.what << Joined(problems);
        }
    }
}

// Every level scene of the game loads with nothing to report.
TEST(GameLevelCheck, EveryLevelSceneIsSound) {
    int levels = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ARENA_SOURCE_ASSETS) + "/scenes")) {
        const std::string scene = entry.path().stem().string();
        // rfind from position 0 can match only at the start, so this keeps the names that begin
        // with "Level".
        if (scene.rfind("Level", 0) != 0) continue;
        ++levels;
        game::GameSettings::ForgetInstance();
        test::World world{ARENA_SOURCE_ASSETS, double(eng::Time::FixedDelta())};
        ASSERT_TRUE(world.engine.LoadSceneNow(scene)) << scene;
        world.RunFrames(1);
        auto* check = world.engine.FindFirst<game::LevelCheck>();
        ASSERT_NE(check, nullptr) << scene << " has no level check";
        EXPECT_TRUE(check->checked) << scene;
        EXPECT_TRUE(check->problems.empty()) << scene << Joined(check->problems);
        auto* navigation = world.engine.System<eng::NavigationSystem>();
        ASSERT_NE(navigation, nullptr);
        EXPECT_TRUE(navigation->HasMesh()) << scene;
    }
    // Without this, a folder with no level scene would pass with nothing looked at.
    EXPECT_GE(levels, 1);
}

}  // namespace
