#include "game/character_parts/user_character_input.h"

#include "game/flow/game_settings.h"

namespace game {

namespace {

// An anchor this close to the screen origin counts as not placed.
constexpr float kNoAnchorSqr = 0.001f;

}  // namespace

eng::Vec3 UserCharacterInput::movingDirection() {
    if (!touchHandler || !touchHandler->dragActive()) {
        joystickAnchor = eng::Vec3::Zero();
        return eng::Vec3::Zero();
    }
    const eng::Vec3 finger = touchHandler->touchPosition();
    if (joystickAnchor.SqrMagnitude() < kNoAnchorSqr) {
        // First read of a drag: the centre goes under the finger, no steering yet.
        joystickAnchor = finger;
        return eng::Vec3::Zero();
    }
    const eng::Vec3 offset = joystickAnchor - finger;
    const eng::Vec3 d = offset.Normalized();
    if (!(d.SqrMagnitude() > 0.0f)) return eng::Vec3::Zero();

    // The leash: a finger that runs away drags the centre along the same line.
    if (settings && offset.Magnitude() > settings->inputControllerRadius)
        joystickAnchor = finger + d * settings->inputControllerRadius;

    // d points from the finger back to the centre; the character faces along it and so runs
    // towards the finger (screen x -> world x, screen y -> world z).
    return {d.x, 0.0f, d.y};
}

void UserCharacterInput::Clear() {}

void UserCharacterInput::OnCreate() { settings = GameSettings::instance(); }

ENG_COMPONENT(UserCharacterInput);

}  // namespace game
