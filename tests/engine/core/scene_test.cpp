// Scene loads: deferred application, surviving objects, failures that keep the scene.
#include <gtest/gtest.h>

#include "engine/assets/reflect.h"
#include "support/harness.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

namespace {

// Stands for state kept outside any scene. It is 0 until a test writes it, so a reader created
// before that write would record 0.
int gStoredValue = 0;

// Reads a value at creation, like a level reading the saved progress.
class ValueReader : public eng::Component {
public:
    // -1 means OnCreate has not run, distinct from both the initial 0 and the 7 stored later.
    int readAtCreate = -1;
    void OnCreate() override { readAtCreate = gStoredValue; }
};
// The scene files name this type as a string, and a name the loader does not know fails the whole
// load, as the Broken scene shows.
ENG_COMPONENT(ValueReader);

// Each test gets its own project on disk. The worlds are built in the test bodies, after the
// constructor has written the files they load from.
class SceneLoads : public ::testing::Test {
protected:
    SceneLoads() {
        dir.Write("project.json", R"({"appId": "test", "bootScene": "A"})");
        dir.Write("scenes/A.json", R"({"objects": [{"name": "InA", "components": [{"type": "ValueReader"}]}]})");
        dir.Write("scenes/B.json", R"({"objects": [{"name": "InB", "components": [{"type": "ValueReader"}]},
                                                   {"name": "Second", "components": [{"type": "Recorder", "fields": {"label": "b"}}]}]})");
        // Found by name and valid as JSON, so the request is accepted and the failure comes only
        // when the components are bound.
        dir.Write("scenes/Broken.json", R"({"objects": [{"name": "X", "components": [{"type": "NoSuchType"}]}]})");
    }
    // As a fixture member it outlives the World local to each test body.
    test::TempDir dir;
};

TEST_F(SceneLoads, AValueStoredAfterTheRequestIsWhatTheNewSceneReads) {
    test::World world(dir.Path());
    // Takes effect inside the call, unlike Scenes::Load, which waits for the next frame.
    ASSERT_TRUE(world.engine.LoadSceneNow("A"));
    EXPECT_EQ(world.engine.ActiveSceneName(), "A");
    auto* inA = world.engine.FindByPath("/InA");
    ASSERT_NE(inA, nullptr);
    // Unlike the raw pointer, the Ref can be asked whether its object still exists after the scene
    // changes.
    eng::Ref<eng::SceneObject> oldObject(inA);

    ASSERT_TRUE(eng::Scenes::Load("B"));
    gStoredValue = 7;  // written after the request, in the same frame
    EXPECT_TRUE(oldObject) << "the request alone changes nothing";
    EXPECT_EQ(world.engine.ActiveSceneName(), "A");
    world.RunFrames(1);
    EXPECT_FALSE(oldObject);
    auto readers = eng::Scene::FindAll<ValueReader>();
    // Both scenes hold one reader, so a count of one shows that A's is gone and B's has been
    // created.
    ASSERT_EQ(readers.size(), 1u);
    // A 0 here would mean that B's objects were created during the request, before the value was
    // stored.
    EXPECT_EQ(readers[0]->readAtCreate, 7);
    EXPECT_EQ(world.engine.ActiveSceneName(), "B");
}

TEST_F(SceneLoads, LastRequestWinsAndBadNamesAreIgnored) {
    test::World world(dir.Path());
    test::LogCapture log;
    ASSERT_TRUE(world.engine.LoadSceneNow("A"));
    // A scene that does not exist is refused at the call itself, which returns false and logs the
    // name.
    EXPECT_FALSE(eng::Scenes::Load("Missing"));
    EXPECT_FALSE(eng::Scenes::Load("../../etc/passwd"));
    EXPECT_TRUE(log.Contains("no scene named 'Missing'"));
    // Two requests before one frame: the second replaces the first.
    eng::Scenes::Load("B");
    eng::Scenes::Load("A");
    world.RunFrames(1);
    EXPECT_EQ(world.engine.ActiveSceneName(), "A");
    // A scene that fails to bind keeps the current one.
    eng::Scenes::Load("Broken");
    world.RunFrames(1);
    EXPECT_EQ(world.engine.ActiveSceneName(), "A");
    // The objects must still be there as well as the name, so a failed load may not clear the
    // scene first.
    EXPECT_NE(world.engine.FindByPath("/InA"), nullptr);
    EXPECT_TRUE(log.Contains("unknown component type 'NoSuchType'"));
}

TEST_F(SceneLoads, SurvivorsKeepStateRoutinesAndComeFirst) {
    test::World world(dir.Path());
    ASSERT_TRUE(world.engine.LoadSceneNow("A"));
    auto* keeper = world.engine.CreateObject("Keeper");
    auto* kept = world.engine.CreateObject("KeptChild", keeper);
    auto* rec = kept->AddComponent<test::Recorder>();
    rec->label = "keep";
    // Called on the child, yet the parent must survive too, or the path checked below would no
    // longer resolve.
    eng::SurviveSceneLoads(kept);  // marks the root
    int ticks = 0;
    auto loop = [](int& t) -> eng::Routine {
        while (true) {
            co_await eng::NextFrame();
            ++t;
        }
    };
    rec->StartRoutine(loop(ticks));
    world.RunFrames(1);
    eng::Scenes::Load("B");
    world.RunFrames(2);
    // One tick before the request and two after: the frame that swaps the scenes neither skips the
    // routine nor runs it twice.
    EXPECT_EQ(ticks, 3);
    ASSERT_NE(world.engine.FindByPath("/Keeper/KeptChild"), nullptr);
    auto recorders = eng::Scene::FindAll<test::Recorder>();
    ASSERT_EQ(recorders.size(), 2u);
    // The survivor precedes the recorder that came with B, so FindAll's order follows age and not
    // scene.
    EXPECT_EQ(recorders[0]->label, "keep") << "survivors keep their lower numbers";
    EXPECT_EQ(recorders[1]->label, "b");
}

// One reading of "A/B" paths for lookups from the world's roots and from an object.
TEST(ScenePaths, NameDescendantsByChildNames) {
    test::World world;
    eng::SceneObject* root = world.engine.CreateObject("Root");
    eng::SceneObject* body = world.engine.CreateObject("Body", root);
    eng::SceneObject* arm = world.engine.CreateObject("Arm", body);
    struct Case {
        const char* path;
        eng::SceneObject* fromRoot;  // root->FindDescendant(path)
        eng::SceneObject* fromWorld;  // FindByPath("/Root/" + path)
    };
    // The two lookups differ only for the empty path, which from an object means the object
    // itself. An empty name elsewhere matches no child, so "Body//Arm" and "Body/Arm/" fail
    // instead of being read as "Body/Arm".
    const Case cases[] = {
        {"", root, nullptr},  // "/Root/" has an empty last name
        {"Body", body, body},
        {"Body/Arm", arm, arm},
        {"Body/Leg", nullptr, nullptr},
        {"Body//Arm", nullptr, nullptr},
        {"Body/Arm/", nullptr, nullptr},
        {"Arm", nullptr, nullptr},  // children only, not any descendant
    };
    for (const Case& c : cases) {
        EXPECT_EQ(root->FindDescendant(c.path), c.fromRoot) << "'" << c.path << "'";
        // For "Body/Arm" this asks for "/Root/Body/Arm".
        EXPECT_EQ(world.engine.FindByPath(std::string("/Root/") + c.path), c.fromWorld) << "'" << c.path << "'";
    }
    EXPECT_EQ(world.engine.FindByPath("/Root"), root);
    EXPECT_EQ(world.engine.FindByPath("Root"), nullptr) << "world paths start at a root";
}

}  // namespace
