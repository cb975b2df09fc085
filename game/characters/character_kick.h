// What a character wants to kick: asked every frame while the character moves; a target
// starts a kick at once (a bottom kick when the target lies knocked down).
#pragma once

#include <memory>

#include "engine/core/component.h"

namespace game {

class KickTarget;

class CharacterKick : public eng::Component {
public:
    // A new target, or null when there is nothing to kick this frame.
    virtual std::shared_ptr<KickTarget> FindTarget() = 0;
};

}  // namespace game
