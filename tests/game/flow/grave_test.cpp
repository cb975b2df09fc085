// The grave clears away fallen bots: the game's own bot and player prefabs (and a bare tagged
// body) land on it, some of them fallen through a hole first; only a fallen bot goes, and its
// name label with it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset_database.h"
#include "engine/assets/instantiate.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigid_body.h"
#include "game/character_parts/user_character.h"
#include "game/characters/bot_character.h"
#include "game/characters/character.h"
#include "game/flow/game_settings.h"
#include "game/flow/grave.h"
#include "support/harness.h"
#include "support/physics_fixture.h"

namespace {

using eng::Vec3;

// Sits before the grave on its object and writes down every body that starts touching it.
class TouchRecorder : public eng::Component {
public:
    std::vector<std::string> touched;
    void OnCollisionBegin(const eng::Collision& c) override {
        if (c.otherObject) touched.push_back(c.otherObject->Name());
    }
};

class GameFlowGrave : public ::testing::Test {
protected:
    GameFlowGrave() { game::GameSettings::ForgetInstance(); }
    ~GameFlowGrave() override { game::GameSettings::ForgetInstance(); }

    void SetUp() override {
        eng::SceneObject* o = world.engine.CreateObject("Grave");
        o->SetActive(false);
        o->transform().SetPosition({0, -0.5f, 0});  // top face at y = 0
        o->AddComponent<eng::BoxCollider>()->size = {40, 1, 6};
        recorder = o->AddComponent<TouchRecorder>();
        o->AddComponent<game::Grave>();
        o->SetActive(true);
    }

    eng::SceneObject* FromPrefab(const char* prefab, const std::string& name, Vec3 feet) {
        eng::SceneObject* tmpl = test::AssetsOf(world.engine).PrefabTemplate(prefab);
        EXPECT_NE(tmpl, nullptr) << prefab;
        if (!tmpl) return nullptr;
        eng::SceneObject* o = eng::Instantiate(tmpl, feet, eng::Quat::Identity());
        o->SetName(name);
        return o;
    }

    bool Touched(const std::string& name) const {
        for (const auto& n : recorder->touched)
            if (n == name) return true;
        return false;
    }

    test::World world{ARENA_SOURCE_ASSETS, double(eng::Time::FixedDelta())};
    TouchRecorder* recorder = nullptr;
};

TEST_F(GameFlowGrave, OnlyAFallenBotIsRemovedWithItsNameLabel) {
    enum class Subject { Bot, Player, TaggedBody };
    struct Case {
        const char* name;
        Subject subject;
        bool fallen;      // through a hole before it lands
        const char* tag;  // the root's tag, when the case changes it
        bool removed;
    };
    const Case cases[] = {
        {"FallenBot", Subject::Bot, true, nullptr, true},
        {"LivingBot", Subject::Bot, false, nullptr, false},
        {"FallenUser", Subject::Player, true, nullptr, false},
        {"LivingUser", Subject::Player, false, nullptr, false},
        {"FallenBotTaggedOtherwise", Subject::Bot, true, "Block", false},
        {"TaggedBody", Subject::TaggedBody, true, "Character", false},
    };
    struct Placed {
        eng::Ref<eng::SceneObject> root;
        eng::Ref<game::Character> character;
        eng::Ref<eng::SceneObject> label;
    };
    std::vector<Placed> placed;
    float x = -7.5f;
    for (const Case& c : cases) {
        // Fallen ones drop from a metre up, through a hole volume around where they start, so
        // they are out of the match before they land; living ones stand just above the grave
        // (a standing character sinks only slowly) and settle onto it.
        const Vec3 feet{x, c.fallen ? 1.0f : 0.05f, 0};
        x += 3.0f;
        Placed p;
        if (c.subject == Subject::TaggedBody) {
            p.root = &test::BoxBody(world.engine, c.name, feet + Vec3(0, 0.5f, 0))->object();
        } else {
            p.root = FromPrefab(c.subject == Subject::Bot ? "BotCharacter" : "UserCharacter", c.name, feet);
            ASSERT_TRUE(p.root);
            p.character = p.root->GetComponent<game::Character>();
            ASSERT_TRUE(p.character);
            ASSERT_EQ(dynamic_cast<game::BotCharacter*>(p.character.get()) != nullptr, c.subject == Subject::Bot);
            ASSERT_TRUE(p.character->characterName);
            p.label = &p.character->characterName->object();
            if (c.fallen) {
                eng::SceneObject* hole = world.engine.CreateObject(std::string(c.name) + "Hole");
                hole->SetActive(false);
                hole->SetTag("Hole");
                hole->transform().SetPosition(feet + Vec3(0, 0.6f, 0));
                auto* box = hole->AddComponent<eng::BoxCollider>();
                box->isTrigger = true;
                box->size = {1, 1, 1};
                hole->SetActive(true);
            }
        }
        if (c.tag) p.root->SetTag(c.tag);
        placed.push_back(p);
    }

    world.RunFrames(150);

    for (size_t i = 0; i < placed.size(); ++i) {
        const Case& c = cases[i];
        const Placed& p = placed[i];
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Touched(c.name)) << "it landed on the grave";
        EXPECT_EQ(!p.root, c.removed);
        if (c.subject != Subject::TaggedBody) {
            EXPECT_EQ(!p.label, c.removed) << "the name label goes with it";
            if (!c.removed) {
                EXPECT_EQ(p.character->alive(), !c.fallen);
            }
        }
        if (!c.removed) {
            EXPECT_EQ(p.root->Parent(), nullptr);
            EXPECT_TRUE(p.root->ActiveSelf());
            EXPECT_GT(p.root->transform().Position().y, -0.2f) << "still lying on the grave";
        }
    }
    EXPECT_EQ(world.engine.FindAll<game::BotCharacter>().size(), 2u);
}

}  // namespace
