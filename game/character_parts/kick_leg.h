// Marks the kicking leg of a character. Its object carries the box collider (tag "Leg")
// that serves as the kick's hit box. No fields, no behaviour.
#pragma once

#include "engine/core/component.h"

namespace game {

class kickLeg : public eng::Component {};

}  // namespace game
