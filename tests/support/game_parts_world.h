// Headless worlds for the character parts and the block: an assets folder with the settings
// resource, a block prefab (body, animated child, head with a visor) and its materials, and
// bot characters built in code with the parts the game gives them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset_database.h"
#include "engine/assets/instantiate.h"
#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/renderer.h"
#include "engine/ui/world_text_label.h"
#include "game/arena/block.h"
#include "game/character_parts/character_animations_events.h"
#include "game/character_parts/character_blocks_stack.h"
#include "game/character_parts/character_eyes.h"
#include "game/character_parts/character_name.h"
#include "game/character_parts/victim_added_animation.h"
#include "game/characters/bot_character.h"
#include "game/characters/character_physics.h"
#include "game/flow/game_settings.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace test {

// Colours of the materials below, so tests can tell them apart.
inline constexpr eng::Color kSkyColour{0.2f, 0.6f, 1.0f, 1};
inline constexpr eng::Color kReleasedColour{0.5f, 0.5f, 0.5f, 1};
inline constexpr eng::Color kOwnerColour{0.9f, 0.1f, 0.1f, 1};
inline constexpr eng::Color kHeadColour{0.3f, 0.3f, 0.0f, 1};
inline constexpr eng::Color kVisorColour{0.0f, 0.3f, 0.3f, 1};
inline constexpr eng::Color kVizorDefColour{0.1f, 0.8f, 0.1f, 1};
inline constexpr eng::Color kVizorDefGlow{0.0f, 0.4f, 0.0f, 1};
inline constexpr eng::Color kVizorWhiteColour{1.0f, 1.0f, 1.0f, 1};
inline constexpr eng::Color kVizorWhiteGlow{0.7f, 0.7f, 0.7f, 1};
inline constexpr eng::Color kVizorBlackColour{0.05f, 0.05f, 0.05f, 1};
inline constexpr eng::Color kVizorBlackGlow{0.01f, 0.01f, 0.01f, 1};

// The bottom block's own scale on a stack, and the stack scale that undoes it.
inline constexpr eng::Vec3 kBottomBlockScale{0.019809f, 0.017874f, 0.02236716f};
inline constexpr eng::Vec3 kStackScale{1.0f / 0.019809f, 1.0f / 0.017874f, 1.0f / 0.02236716f};

inline std::string MaterialJson(eng::Color c, eng::Color glow = eng::Color::Black()) {
    auto f = [](eng::Color k) {
        return "[" + std::to_string(k.r) + ", " + std::to_string(k.g) + ", " + std::to_string(k.b) + ", " +
               std::to_string(k.a) + "]";
    };
    return R"({ "shader": "Standard", "color": )" + f(c) + R"(, "colors": { "_EmissionColor": )" + f(glow) + " } }";
}

struct GamePartsAssets : TempDir {
    // releasedLook: whether the block prefab names a released-look material.
    explicit GamePartsAssets(bool releasedLook = true) {
        Write("project.json", R"({"layers": ["Default", "Character", "Arena"]})");
        Write("resources/GameSettings.json",
              R"({ "VizorDef": "VizorDef", "VizorWhite": "VizorWhite", "VizorBlack": "VizorBlack" })");
        Write("materials/BlockSky.json", MaterialJson(kSkyColour));
        Write("materials/BlockReleased.json", MaterialJson(kReleasedColour));
        Write("materials/BlockTemplate.json", MaterialJson({0.4f, 0.4f, 0.4f, 1}));
        Write("materials/HeadShared.json", MaterialJson(kHeadColour));
        Write("materials/VisorShared.json", MaterialJson(kVisorColour));
        Write("materials/Owner.json", MaterialJson(kOwnerColour));
        Write("materials/VizorDef.json", MaterialJson(kVizorDefColour, kVizorDefGlow));
        Write("materials/VizorWhite.json", MaterialJson(kVizorWhiteColour, kVizorWhiteGlow));
        Write("materials/VizorBlack.json", MaterialJson(kVizorBlackColour, kVizorBlackGlow));
        Write("animators/BlockJump.json", R"({
            "parameters": [ { "name": "Jump", "type": "trigger" } ],
            "defaultState": "Rest",
            "states": [ { "name": "Rest" },
                        { "name": "Jump", "clip": { "length": 0.3,
                            "events": [ { "time": 0.3, "method": "JumpAnimationEnd" } ] } } ],
            "transitions": [ { "from": "Rest", "to": "Jump", "conditions": [ { "parameter": "Jump" } ] },
                             { "from": "Jump", "to": "Rest", "exitTime": 1 } ] })");
        const std::string released = releasedLook ? R"("releasedMaterial": "BlockReleased",)" : "";
        Write("prefabs/Block.json", R"({
            "name": "Block", "tag": "Block",
            "transform": { "position": [0, 5, 0] },
            "components": [
                { "type": "BoxCollider", "fields": { "size": [0.4, 0.4, 0.4] } },
                { "type": "RigidBody", "fields": { "mass": 1 } },
                { "type": "MeshRenderer", "fields": { "materials": ["BlockTemplate"] } },
                { "type": "Block", "fields": { "defaultSkyColor": "BlockSky", )" +
                  released + R"( "animator": "./Body", "events": "./Body", "meshRenderer": "." } } ],
            "children": [ {
                "name": "Body",
                "components": [ { "type": "Animator", "fields": { "controller": "BlockJump" } },
                                { "type": "BlockAnimationEvents" } ],
                "children": [ { "name": "Head", "children": [ {
                    "name": "HeadMesh",
                    "components": [ { "type": "MeshRenderer",
                                      "fields": { "materials": ["HeadShared", "VisorShared"] } } ] } ] } ] } ] })");
    }
};

// A bot as the game builds one: capsule body on the layer "Character" with its physics, its
// eyes, the animated model (child 0) with the animation events, the "origin" child, the stack
// with its throw origin, the crown and the name label.
struct TestBot {
    eng::SceneObject* root = nullptr;
    game::BotCharacter* character = nullptr;
    game::CharacterPhysics* physics = nullptr;
    eng::RigidBody* body = nullptr;
    game::CharacterEyes* eyes = nullptr;
    game::CharacterAnimationsEvents* events = nullptr;
    game::CharacterBlocksStack* stack = nullptr;
    eng::SceneObject* origin = nullptr;
    eng::SceneObject* throwOrigin = nullptr;
    eng::SceneObject* crown = nullptr;
    eng::SceneObject* label = nullptr;
    game::CharacterName* name = nullptr;
};

struct BotOptions {
    eng::Vec3 facing = eng::Vec3::Forward();
    eng::Vec3 stackScale = kStackScale;
    bool withBody = true;  // rigid body and physics; without, a static collider only
    const char* layer = "Character";
};

inline TestBot MakeBot(eng::Engine& e, const std::string& name, eng::Vec3 feet, const BotOptions& opt = {}) {
    TestBot b;
    b.root = e.CreateObject(name);
    b.root->SetActive(false);
    b.root->SetTag("Character");
    b.root->SetLayer(eng::Layers::NameToLayer(opt.layer));
    b.root->transform().SetPositionAndRotation(feet, eng::Quat::LookRotation(opt.facing));

    eng::SceneObject* model = e.CreateObject("Model", b.root);
    b.events = model->AddComponent<game::CharacterAnimationsEvents>();
    b.origin = e.CreateObject("origin", b.root);
    b.origin->transform().SetLocalPosition({0, 0.6f, 0});
    eng::SceneObject* stackObject = e.CreateObject("Stack", b.root);
    // Behind the capsule with a gap, so that a released block does not touch its carrier.
    stackObject->transform().SetLocalPosition({0, 1.0f, 0.6f});
    stackObject->transform().SetLocalScale(opt.stackScale);
    b.stack = stackObject->AddComponent<game::CharacterBlocksStack>();
    b.throwOrigin = e.CreateObject("ThrowOrigin", b.root);
    b.throwOrigin->transform().SetLocalPosition({0, 1.2f, 0.8f});
    b.stack->throwOrigin = b.throwOrigin;
    b.crown = e.CreateObject("Crown", b.root);
    b.label = e.CreateObject("Name", b.root);
    b.label->AddComponent<eng::WorldTextLabel>();
    b.name = b.label->AddComponent<game::CharacterName>();

    auto* capsule = b.root->AddComponent<eng::CapsuleCollider>();
    capsule->radius = 0.3f;
    capsule->height = 1.2f;
    capsule->center = {0, 0.6f, 0};
    if (opt.withBody) {
        b.body = b.root->AddComponent<eng::RigidBody>();
        b.body->SetConstraints(eng::Constraints::FreezeRotationX | eng::Constraints::FreezeRotationZ);
        b.body->neverSleep = true;
    }
    b.character = b.root->AddComponent<game::BotCharacter>();
    b.character->blocksStack = b.stack;
    b.character->characterName = b.name;
    b.character->crown = b.crown;
    if (opt.withBody) {
        b.physics = b.root->AddComponent<game::CharacterPhysics>();
        b.physics->animationsEvents = b.events;
        b.physics->origin = b.origin;
    }
    b.eyes = b.root->AddComponent<game::CharacterEyes>();
    b.eyes->origin = b.origin;
    b.root->SetActive(true);
    return b;
}

// A fresh engine on its own assets folder; the settings record is loaded from it.
class GamePartsTest : public ::testing::Test {
protected:
    explicit GamePartsTest(double dt = 0.02, bool releasedLook = true)
        : assets(releasedLook), world(assets.Path(), dt) {
        game::GameSettings::ForgetInstance();
    }
    ~GamePartsTest() override { game::GameSettings::ForgetInstance(); }

    eng::Engine& E() { return world.engine; }
    game::GameSettings& Settings() { return *game::GameSettings::instance(); }
    void Run(int frames) { world.RunFrames(frames); }

    std::shared_ptr<eng::Material> Material(const std::string& name) {
        return test::AssetsOf(E()).LoadAsset<eng::Material>(name);
    }
    // The block prefab's template (outside the world).
    game::Block* BlockTemplate() {
        eng::SceneObject* t = test::AssetsOf(E()).PrefabTemplate("Block");
        return t ? t->GetComponent<game::Block>() : nullptr;
    }
    // A free block in the world at `at`.
    game::Block* FreeBlock(eng::Vec3 at, bool gravity = true) {
        game::Block* b = eng::Instantiate(BlockTemplate(), at, eng::Quat::Identity());
        if (b && !gravity) b->body->SetUseGravity(false);
        return b;
    }
    // The head renderer of a block (Body/Head/HeadMesh).
    static eng::MeshRenderer* Head(game::Block* b) {
        return b->object().Child(0)->Child(0)->Child(0)->GetComponent<eng::MeshRenderer>();
    }

    GamePartsAssets assets;
    World world;
};

}  // namespace test
