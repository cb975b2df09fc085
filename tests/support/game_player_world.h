// Small game scenes built in code for the player's control and the arena objects: a world with
// the game's layers and its own settings resource, pointer input pushed through the input
// system, a counting haptics stand-in, and minimal fighters (the player's and bots).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/event_system.h"
#include "game/arena/block.h"
#include "game/character_parts/character_blocks_stack.h"
#include "game/character_parts/character_eyes.h"
#include "game/character_parts/character_name.h"
#include "game/character_parts/touch_handler.h"
#include "game/character_parts/user_character.h"
#include "game/character_parts/user_character_input.h"
#include "game/character_parts/user_character_kick.h"
#include "game/characters/bot_character.h"
#include "game/characters/character_physics.h"
#include "game/flow/game_settings.h"
#include "platform/services/haptics.h"
#include "platform/services/services.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace test {

// A world whose assets folder holds the game's layers and resources/GameSettings.json with the
// given fields ("{}" keeps every default). The kept settings record is dropped on both ends,
// so each world reads its own.
class GameWorld {
public:
    explicit GameWorld(const std::string& settingsJson = "{}", double dt = 0.02) {
        dir.Write("project.json", R"({"layers": ["Default", "Character", "Arena"]})");
        dir.Write("resources/GameSettings.json", settingsJson);
        game::GameSettings::ForgetInstance();
        world = std::make_unique<World>(dir.Path(), dt);
    }
    ~GameWorld() {
        world.reset();
        game::GameSettings::ForgetInstance();
    }
    GameWorld(const GameWorld&) = delete;
    GameWorld& operator=(const GameWorld&) = delete;

    eng::Engine& E() { return world->engine; }
    void Run(int frames = 1) { world->RunFrames(frames); }
    const game::GameSettings& Settings() const { return *game::GameSettings::instance(); }
    eng::InputSystem& Input() { return *world->engine.System<eng::InputSystem>(); }

    // ---- pointer input, applied at the next frame ----
    void Mouse(eng::RawInput::Type type, float x, float y) {
        eng::RawInput e;
        e.type = type;
        e.position = {x, y};
        Input().Push(e);
    }
    void Finger(eng::RawInput::Type type, int id, float x, float y) {
        eng::RawInput e;
        e.type = type;
        e.id = id;
        e.position = {x, y};
        Input().Push(e);
    }
    void MousePresent(bool present) {
        eng::RawInput e;
        e.type = eng::RawInput::Type::MousePresent;
        e.flag = present;
        Input().Push(e);
    }
    void LoseFocus() {
        eng::RawInput e;
        e.type = eng::RawInput::Type::FocusLost;
        Input().Push(e);
    }

    // The scene's UI event system, which owns the drag threshold.
    eng::EventSystem* AddEventSystem(int dragThreshold = 10) {
        auto* o = E().CreateObject("EventSystem");
        auto* events = o->AddComponent<eng::EventSystem>();
        events->dragThreshold = dragThreshold;
        return events;
    }
    game::TouchHandler* AddTouchHandler() { return E().CreateObject("TouchHandler")->AddComponent<game::TouchHandler>(); }

    TempDir dir;
    std::unique_ptr<World> world;
};

// Counts haptic pulses while installed.
class CountingHaptics final : public eng::HapticsService {
public:
    CountingHaptics() { eng::Services::InstallHaptics(this); }
    ~CountingHaptics() override { eng::Services::InstallHaptics(nullptr); }
    CountingHaptics(const CountingHaptics&) = delete;
    CountingHaptics& operator=(const CountingHaptics&) = delete;
    void Impact(eng::HapticImpact kind) override {
        if (kind == eng::HapticImpact::Rigid) ++pulses;
    }
    int pulses = 0;
};

// A fighter as the scene sets one up, without model or animator: the root (tag and layer
// "Character") carries the capsule, the rigid body (unless `withBody` is false: then the
// capsule is a static collider), the character class, its physics and, for the player, the
// joystick, the kick finder and the eyes. Children: "origin", the block stack and the name
// label.
struct ControlFighter {
    eng::SceneObject* root = nullptr;
    game::Character* character = nullptr;
    game::CharacterPhysics* physics = nullptr;
    eng::RigidBody* body = nullptr;
    game::CharacterBlocksStack* stack = nullptr;
    game::CharacterName* name = nullptr;
    game::UserCharacterInput* input = nullptr;  // player only
    game::UserCharacterKick* kick = nullptr;    // player only
    game::CharacterEyes* eyes = nullptr;        // player only

    game::UserCharacter* user() const { return dynamic_cast<game::UserCharacter*>(character); }
    eng::Vec3 Position() const { return root->transform().Position(); }
};

inline ControlFighter MakeFighter(eng::Engine& e, const std::string& name, bool player, eng::Vec3 feet,
                           eng::Vec3 forward = eng::Vec3::Forward(), game::TouchHandler* touch = nullptr,
                           bool withBody = true) {
    ControlFighter f;
    f.root = e.CreateObject(name);
    f.root->SetActive(false);
    f.root->SetTag("Character");
    f.root->SetLayer(eng::Layers::NameToLayer("Character"));
    f.root->transform().SetPositionAndRotation(feet, eng::Quat::LookRotation(forward));
    auto* capsule = f.root->AddComponent<eng::CapsuleCollider>();
    capsule->radius = 0.3f;
    capsule->height = 1.2f;
    capsule->center = {0, 0.6f, 0};
    if (withBody) {
        f.body = f.root->AddComponent<eng::RigidBody>();
        f.body->neverSleep = true;
    }
    if (player) f.character = f.root->AddComponent<game::UserCharacter>();
    else f.character = f.root->AddComponent<game::BotCharacter>();
    f.physics = f.root->AddComponent<game::CharacterPhysics>();
    if (player) {
        f.input = f.root->AddComponent<game::UserCharacterInput>();
        f.input->touchHandler = touch;
        f.kick = f.root->AddComponent<game::UserCharacterKick>();
        f.kick->touchHandler = touch;
        f.eyes = f.root->AddComponent<game::CharacterEyes>();
    }
    auto* origin = e.CreateObject("origin", f.root);
    origin->transform().SetLocalPosition({0, 0.6f, 0});
    f.physics->origin = origin;
    f.stack = e.CreateObject("Stack", f.root)->AddComponent<game::CharacterBlocksStack>();
    f.character->blocksStack = f.stack;
    f.name = e.CreateObject(name + "Name", f.root)->AddComponent<game::CharacterName>();
    f.character->characterName = f.name;
    f.root->SetActive(true);
    return f;
}

// Puts `count` bare blocks on a fighter's stack, raising its height by as much.
inline void AddBlocks(eng::Engine& e, const ControlFighter& f, int count) {
    for (int i = 0; i < count; ++i) {
        auto* block = e.CreateObject("Block")->AddComponent<game::Block>();
        f.character->AddBlock(block);
    }
}

// A static floor box whose top face lies at `top`, on the given layer.
inline eng::SceneObject* LayerFloor(eng::Engine& e, const char* layer, eng::Vec3 top = {0, 0, 0},
                                    eng::Vec3 size = {40, 1, 40}) {
    auto* o = e.CreateObject(std::string(layer) + "Floor");
    o->SetLayer(eng::Layers::NameToLayer(layer));
    o->transform().SetPosition(top - eng::Vec3(0, size.y * 0.5f, 0));
    o->AddComponent<eng::BoxCollider>()->size = size;
    return o;
}

}  // namespace test
