// Where the first level puts the player's character: the spawn point moves on with each win of
// the level, over the real scene and preference store.
#include "game/character_parts/user_spawner.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.h"
#include "game/character_parts/user_character.h"
#include "game/flow/game_settings.h"
#include "platform/prefs/pref_store.h"
#include "support/harness.h"
#include "support/saved_prefs.h"

namespace {

// Loads the real level once per Start call against a preference store of its own. The settings
// instance is dropped before and after each test so that no test sees another's values. The store
// is declared before the world and therefore outlives it.
class UserSpawnerInLevel : public ::testing::Test {
protected:
    UserSpawnerInLevel() { game::GameSettings::ForgetInstance(); }
    ~UserSpawnerInLevel() override {
        // The world goes first, so its objects are gone before the settings instance is forgotten.
        world.reset();
        game::GameSettings::ForgetInstance();
    }

    // The level loaded afresh; the player's feet once the spawner has run.
    eng::Vec3 Start() {
        world = std::make_unique<test::World>(ARENA_SOURCE_ASSETS, 0.02);
        EXPECT_TRUE(world->engine.LoadSceneNow("Level01_ARENA"));
        world->RunFrames(1);
        auto* player = world->engine.FindFirst<game::UserCharacter>();
        return player ? player->transform().Position() : eng::Vec3{};
    }
    // Reads from the world that Start made last, so Start has to be called first.
    eng::Vec3 Point(int i) {
        return world->engine.FindByPath("/UserSpawnPoints/Spawn" + std::to_string(i))->transform().Position();
    }

    test::SavedPrefs store;
    std::unique_ptr<test::World> world;
};

TEST_F(UserSpawnerInLevel, EachWinOfTheLevelMovesTheStartToTheNextPoint) {
    struct Case {
        int wins;  // stored for the level ("ARENA_T")
        int point;
    };
    // The point is the win count wrapped over three points: 5 gives 2. Negative counts wrap
    // upwards too, so -1 gives 2 and -3 gives 0; a plain C++ remainder of -1 by 3 would be -1,
    // which is no valid index.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {5, 2}, {-1, 2}, {-3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("wins " + std::to_string(c.wins));
        store->SetInt("ARENA_T", c.wins);
        const eng::Vec3 feet = Start();
        const eng::Vec3 p = Point(c.point);
        EXPECT_NEAR(feet.x, p.x, 1e-3f);
        EXPECT_NEAR(feet.z, p.z, 1e-3f);
        EXPECT_NEAR(feet.y, 0.0f, 0.05f) << "the character keeps its own height";
    }
}

TEST_F(UserSpawnerInLevel, NoSpawnPointsOrAMissingOneLeaveTheCharacterWhereItStands) {
    Start();
    auto* spawner = world->engine.FindFirst<game::UserSpawner>();
    auto* player = world->engine.FindFirst<game::UserCharacter>();
    ASSERT_TRUE(spawner && player);
    // A spot chosen by the test, so that a spawner that still moved the character in either call
    // below would show.
    player->transform().SetPosition({1, 0, 1});
    test::LogCapture log;
    auto points = spawner->spawnPoints;
    spawner->spawnPoints.clear();
    // Called by hand because the level's first frame has already passed. The first call meets an
    // empty list, the second a list whose one entry refers to nothing; each must log its own
    // message.
    spawner->OnStart();
    spawner->spawnPoints = {eng::Ref<eng::SceneObject>()};
    spawner->OnStart();
    EXPECT_EQ(player->transform().Position(), eng::Vec3(1, 0, 1));
    EXPECT_TRUE(log.Contains("no spawn points"));
    EXPECT_TRUE(log.Contains("missing"));
}

}  // namespace
