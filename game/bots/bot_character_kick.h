// The bots' kick finder. Two kinds of kick, each on its own clock of moving time (both
// clocks advance only while the character asks, that is while it moves): an ordinary kick at
// a standing rival in reach and in view, at most once per kickCooldown, and a bottom kick at
// a knocked-down rival the bot touches, noted from the contacts and spaced by
// bottomKickCooldown. A noted victim is held weakly: one that is gone is dropped, never
// handed out.
#pragma once

#include <memory>

#include "engine/assets/reflect.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collision.h"
#include "game/character_parts/character_eyes.h"
#include "game/characters/character_kick.h"
#include "game/characters/kick_target.h"
#include "game/flow/game_settings.h"

namespace game {

class CharacterPhysics;

class BotCharacterKick : public CharacterKick {
public:
    // ---- taken at creation ----
    eng::Ref<CharacterEyes> eyes;
    eng::Ref<CharacterPhysics> characterPhysics;

    // ---- run-time state ----
    float kickTime = 0.0f;        // moving seconds since the last ordinary kick; starts at its cooldown
    float bottomKickTime = 0.0f;  // moving seconds since the last bottom kick; starts at its cooldown
    // A bottom kick noted on contact, waiting for the next moving frame.
    std::shared_ptr<KickTarget> contactVictim;
    GameSettings* settings = nullptr;

    std::shared_ptr<KickTarget> FindTarget() override;

    // A touching knocked-down "Character", while this bot stands and its bottom-kick clock
    // has run out, becomes the noted victim unless one is already noted.
    void NoteBottomKick(const eng::Collision& collision);
    // The touch with the noted victim has ended: it is no longer in reach.
    void ForgetBottomKick(const eng::Collision& collision);

    void OnCreate() override;
    void OnCollisionBegin(const eng::Collision& collision) override { NoteBottomKick(collision); }
    void OnCollisionStay(const eng::Collision& collision) override { NoteBottomKick(collision); }
    void OnCollisionEnd(const eng::Collision& collision) override { ForgetBottomKick(collision); }

    static void Describe(eng::Fields<BotCharacterKick>&) {}
};

}  // namespace game
