// Plays the arena scene through the pointer, as a player's finger would: presses, drags the
// joystick towards blocks or a direction, lifts the finger. Shared by the headless play test
// and the drawn one.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "game/arena/block.h"
#include "game/bots/bots_spawner.h"
#include "game/character_parts/user_character.h"
#include "game/character_parts/user_character_input.h"
#include "game/characters/character_physics.h"
#include "game/flow/core_game_entrance.h"
#include "game/flow/core_game_exit.h"
#include "game/flow/core_game_loop.h"
#include "game/flow/game_settings.h"
#include "game/ui/continue_screen.h"
#include "game/ui/home_screen.h"

namespace test {

// The level's fall volumes (trigger colliders tagged "Hole"), as world bounds, in scene order.
struct FallVolume {
    eng::Vec3 lo, hi;
    eng::Vec3 Centre() const { return (lo + hi) * 0.5f; }
};
inline std::vector<FallVolume> FallVolumes(eng::Engine& engine) {
    std::vector<FallVolume> out;
    for (eng::Collider* c : engine.FindAll<eng::Collider>())
        if (c->isTrigger && c->object().CompareTag("Hole")) {
            FallVolume v;
            c->WorldBounds(v.lo, v.hi);
            out.push_back(v);
        }
    return out;
}

// Whether the results screen's panel (the numbers and Continue) is showing.
inline bool ResultsPanelShown(eng::Engine& engine) {
    const game::ContinueScreen* results = engine.FindFirst<game::ContinueScreen>();
    const eng::SceneObject* panel = results ? results->resultsPanel.get() : nullptr;
    return panel && panel->ActiveInHierarchy();
}

class ArenaPlayer {
public:
    explicit ArenaPlayer(eng::Engine& engine) : engine_(engine) {}

    // The scene's player character after its load (null when there is not exactly one).
    game::UserCharacter* FindPlayer() {
        auto users = engine_.FindAll<game::UserCharacter>();
        player = users.size() == 1 ? users[0] : nullptr;
        return player;
    }

    void Pointer(eng::RawInput::Type type, eng::Vec2 at) {
        eng::RawInput e;
        e.type = type;
        e.position = at;
        engine_.System<eng::InputSystem>()->Push(e);
    }
    // Presses and drags a little: the joystick's centre lands under the finger. Returns
    // false when the drag was not recognised within a few frames.
    template <class RunFrames> bool StartDrag(RunFrames run) {
        Pointer(eng::RawInput::Type::MouseDown, press);
        run(1);
        Pointer(eng::RawInput::Type::MouseMove, press + eng::Vec2(0, 30));
        run(2);
        return Input() && Input()->joystickAnchor.SqrMagnitude() > 1.0f;
    }
    void Release() { Pointer(eng::RawInput::Type::MouseUp, press); }
    // The level without its match: nothing starts play, ends it or loads the level again.
    // Returns how many match entrances the level had.
    int RemoveMatch() {
        const int entrances = int(engine_.FindAll<game::CoreGameEntrance>().size());
        for (auto* c : engine_.FindAll<game::CoreGameEntrance>()) engine_.Destroy(&c->object());
        for (auto* c : engine_.FindAll<game::CoreGameLoop>()) engine_.Destroy(&c->object());
        for (auto* c : engine_.FindAll<game::CoreGameExit>()) engine_.Destroy(&c->object());
        return entrances;
    }
    // The level without its match: the bots come in as for a match and stand where they were
    // put, the blocks are scattered, and only the player's character may move. False when the
    // bots or the blocks did not come in.
    template <class RunFrames> bool WithStandingRivals(RunFrames run) {
        RemoveMatch();
        if (auto* home = engine_.FindFirst<game::HomeScreen>()) home->Close();
        auto* spawner = engine_.FindFirst<game::BotsSpawner>();
        if (!spawner) return false;
        spawner->SpawnBots();
        const int blocks = game::GameSettings::instance()->maxBlockAtArena;
        for (int i = 0; i < 200; ++i) {
            if (spawner->releasedBots.size() == spawner->bots.size() && int(engine_.FindAll<game::Block>().size()) >= blocks)
                break;
            run(1);
        }
        if (FindPlayer()) player->LetMove();
        run(2);
        return player && spawner->releasedBots.size() == spawner->bots.size();
    }
    // Presses the home screen's Play and runs through the count until play has started (the
    // bots are let loose). False when play did not start within `seconds`.
    template <class RunFrames> bool WaitForPlay(RunFrames run, float seconds = 10.0f) {
        auto* home = engine_.FindFirst<game::HomeScreen>();
        auto* spawner = engine_.FindFirst<game::BotsSpawner>();
        if (!home || !spawner) return false;
        home->Play();
        for (int i = int(std::ceil(seconds / eng::Time::FixedDelta())); i > 0 && !spawner->botsMayMove; --i) run(1);
        return spawner->botsMayMove;
    }
    // Holds the finger `pixels` from the joystick's centre towards the world direction `d`
    // (screen x runs along world x, screen y along world z).
    void HoldTowards(eng::Vec3 d, float pixels = 120) {
        d.y = 0;
        d = d.Normalized();
        const eng::Vec3 anchor = Input() ? Input()->joystickAnchor : eng::Vec3{press.x, press.y, 0};
        Pointer(eng::RawInput::Type::MouseMove, eng::Vec2(anchor.x, anchor.y) + eng::Vec2(d.x, d.z) * pixels);
    }
    // Steers for the nearest free block on the floor; false when there is none.
    bool SteerForNearestBlock() {
        game::Block* best = nullptr;
        float bestDistance = 1e9f;
        const eng::Vec3 at = Flat(player->transform().Position());
        for (auto* b : engine_.FindAll<game::Block>()) {
            if (b->hasOwner() || !b->object().ActiveInHierarchy() || b->transform().Position().y < -0.1f) continue;
            float d = eng::Distance(Flat(b->transform().Position()), at);
            if (d < bestDistance) bestDistance = d, best = b;
        }
        if (best) HoldTowards(best->transform().Position() - player->transform().Position());
        return best != nullptr;
    }
    game::UserCharacterInput* Input() { return player ? player->object().GetComponent<game::UserCharacterInput>() : nullptr; }
    template <class S> bool In() const { return player && std::dynamic_pointer_cast<S>(player->physics()->state) != nullptr; }

    game::UserCharacter* player = nullptr;
    eng::Vec2 press{270, 480};

private:
    static eng::Vec3 Flat(eng::Vec3 v) { return {v.x, 0, v.z}; }
    eng::Engine& engine_;
};

}  // namespace test
