// The level scene in its environment: water or fog, and the arena meshes' material variants,
// as scenes load them over the real preference store.
#include "game/flow/arena.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/render/renderer.h"
#include "game/flow/profile.h"
#include "platform/prefs/pref_store.h"
#include "support/harness.h"
#include "support/saved_prefs.h"
#include "support/temp_dir.h"

namespace {

// A level with water, fog and one two-slot mesh whose slot 1 changes with the environment;
// `extra` adds objects (a forced environment) to the scene.
std::string LevelScene(const std::string& extra = "") {
    // `extra` goes in after the comma that closes the Profile object, so it must end with a comma
    // of its own; left empty, the text is still valid JSON.
    return R"({"objects": [
        {"name": "Profile", "components": [{"type": "Profile"}]},)" +
           extra + R"(
        {"name": "Sea"},
        {"name": "Fog", "tag": "Fog"},
        {"name": "Rock", "components": [{"type": "MeshRenderer", "fields": {"mesh": "Box", "materials": ["Base", "Base"]}}]},
        {"name": "Environment", "components": [{"type": "Arena", "fields": {
            "profile": "/Profile", "water": "/Sea", "fog": "/Fog",
            "meshSettings": [{"meshRenderer": "/Rock",
                              "skyEnvironment": [{"materialIndex": 1, "material": "Cloud"}],
                              "waterEnvironment": [{"materialIndex": 1, "material": "Wet"}, {"materialIndex": 1, "material": "Deep"}]}]}}]}
    ]})";
}

// Writes the scenes and materials into a temporary folder, runs an engine over it, and reads the
// result back through object paths and the materials drawn.
class ArenaEnvironment : public ::testing::Test {
protected:
    ArenaEnvironment() {
        assets.Write("project.json", R"({"layers": ["Default"]})");
        for (const char* m : {"Base", "Cloud", "Wet", "Deep"})
            assets.Write(std::string("materials/") + m + ".json", R"({"shader": "Standard", "color": [1, 1, 1, 1]})");
        assets.Write("scenes/Level.json", LevelScene());
        assets.Write("scenes/Forced.json", LevelScene(R"(
        {"name": "Fixed", "components": [{"type": "ArenaWithStaticEnvironment", "fields": {"profile": "/Profile"}}]},)"));
        assets.Write("scenes/ForcedSky.json", LevelScene(R"(
        {"name": "Fixed", "components": [{"type": "ArenaWithStaticEnvironment",
                                          "fields": {"environmentId": "sky", "profile": "/Profile"}}]},)"));
        // Broken leaves out water and fog. Its first mesh entry names no renderer, and its second
        // asks for slot 3 of a one-slot mesh before naming slot 0, which exists.
        assets.Write("scenes/Broken.json", R"({"objects": [
            {"name": "Profile", "components": [{"type": "Profile"}]},
            {"name": "Rock", "components": [{"type": "MeshRenderer", "fields": {"mesh": "Box", "materials": ["Base"]}}]},
            {"name": "Environment", "components": [{"type": "Arena", "fields": {"profile": "/Profile",
                "meshSettings": [{"skyEnvironment": [{"materialIndex": 0, "material": "Cloud"}]},
                                 {"meshRenderer": "/Rock", "skyEnvironment": [{"materialIndex": 3, "material": "Cloud"},
                                                                              {"materialIndex": 0, "material": "Cloud"}]}]}}]}
        ]})");
        // Made last, once the project file, materials and scenes it loads from are on disk.
        world = std::make_unique<test::World>(assets.Path(), 0.02);
    }
    // The engine goes first, while the saved store and the asset folder it works over still exist.
    ~ArenaEnvironment() override { world.reset(); }

    // A failed ASSERT here leaves only this helper, so the calling test runs on and its own checks
    // report too. The frame lets the scene run once before anything is read.
    void Load(const std::string& scene) {
        ASSERT_TRUE(world->engine.LoadSceneNow(scene));
        world->RunFrames(1);
    }
    // The path must name an object of the loaded scene, since the result is used without a null
    // check.
    bool Active(const char* path) { return world->engine.FindByPath(path)->ActiveSelf(); }
    std::string Slot(const char* path, int slot) {
        auto* r = world->engine.FindByPath(path)->GetComponent<eng::MeshRenderer>();
        const eng::Material* m = r->DrawMaterial(size_t(slot));
        return m ? m->name : "<none>";
    }

    // Members are destroyed in reverse order, so `world` stays below the folder and the store it
    // depends on.
    test::TempDir assets;
    test::SavedPrefs store;
    std::unique_ptr<test::World> world;
};

TEST_F(ArenaEnvironment, TheStoredEnvironmentPicksWaterOrFogAndTheMaterialVariants) {
    struct Case {
        const char* stored;  // nullptr: never written
        bool water;
        const char* slot1;
    };
    const Case cases[] = {
        {nullptr, false, "Cloud"},  // a first run plays in the sky
        {"sky", false, "Cloud"},
        {"water", true, "Deep"},    // the later of two entries for one slot wins
        {"Sky", true, "Deep"},      // only "sky" exactly is the sky
        {"", true, "Deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        // Nothing in the loop clears ENV, so the row that writes nothing has to stay first;
        // further down it would see the value of the row before it.
        if (c.stored) store->SetString("ENV", c.stored);
        Load("Level");
        EXPECT_EQ(Active("/Sea"), c.water);
        // One of the two is shown and the other hidden in every row, so a scene with both on fails
        // here.
        EXPECT_EQ(Active("/Fog"), !c.water);
        EXPECT_EQ(Slot("/Rock", 1), c.slot1);
        EXPECT_EQ(Slot("/Rock", 0), "Base") << "a slot no entry names keeps its material";
    }
}

TEST_F(ArenaEnvironment, AForcedEnvironmentIsWrittenBeforeTheArenaReadsItAndStaysStored) {
    // The opposite of what the scene forces. Water can then show only if the forced value reaches
    // the store before the arena reads it.
    store->SetString("ENV", "sky");
    Load("Forced");  // forced to its default, water
    EXPECT_TRUE(Active("/Sea"));
    EXPECT_FALSE(Active("/Fog"));
    EXPECT_EQ(Slot("/Rock", 1), "Deep");
    EXPECT_EQ(store->GetString("ENV", "?"), "water");

    // The store holds water from the load above, so the sky seen here again has to come from the
    // forcing component.
    Load("ForcedSky");
    EXPECT_FALSE(Active("/Sea"));
    EXPECT_EQ(Slot("/Rock", 1), "Cloud");
    // Level forces nothing, so the sky here is what ForcedSky left behind.
    Load("Level");  // the forced value outlives the scene that forced it
    EXPECT_FALSE(Active("/Sea"));
}

TEST_F(ArenaEnvironment, MissingPiecesAndSlotsAreSkippedWithAWarning) {
    // Must exist before the load, or warnings raised during it would be missed.
    test::LogCapture log;
    Load("Broken");
    EXPECT_EQ(Slot("/Rock", 0), "Cloud") << "the valid entry after a bad slot is still applied";
    EXPECT_TRUE(log.Contains("water"));
    EXPECT_TRUE(log.Contains("fog"));
    EXPECT_TRUE(log.Contains("slot 3"));
    EXPECT_TRUE(log.Contains("no renderer"));
}

}  // namespace
