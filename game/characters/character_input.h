// Where a character wants to go: the drag joystick for the player, the bot behaviours for
// bots. The move state reads it once per frame.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace game {

class CharacterInput : public eng::Component {
public:
    // The direction the character's forward axis is to be turned to this frame; the
    // character then travels the opposite way. Only the direction counts. Zero: no steering
    // (keep the heading, keep running).
    virtual eng::Vec3 movingDirection() = 0;
    // Forgets the input's current state; called each time the character starts moving.
    virtual void Clear() = 0;
};

}  // namespace game
