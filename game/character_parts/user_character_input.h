// The player's drag joystick: its centre is placed where a drag is recognised and pulled
// along behind the finger; the character travels from the centre towards the finger.
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "game/character_parts/touch_handler.h"
#include "game/characters/character_input.h"

namespace game {

class GameSettings;

class UserCharacterInput : public CharacterInput {
public:
    eng::Ref<TouchHandler> touchHandler;  // set in the scene
    eng::Vec3 joystickAnchor{};           // pixels; squared length below 0.001: no anchor
    GameSettings* settings = nullptr;     // taken at creation

    // Zero, or a unit vector in the ground plane (screen x to world x, screen y to world z).
    eng::Vec3 movingDirection() override;
    // Nothing: the anchor stays through a kick or a push.
    void Clear() override;

    void OnCreate() override;

    static void Describe(eng::Fields<UserCharacterInput>& f) {
        f.Field("touchHandler", &UserCharacterInput::touchHandler);
    }
};

}  // namespace game
