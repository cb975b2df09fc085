// On every arena object tagged "Fence": how hard the fence pushes what runs into it.
#pragma once

#include "engine/core/component.h"

namespace game {

class Fence : public eng::Component {
public:
    // The same for every fence.
    float pushForce() const;
};

}  // namespace game
