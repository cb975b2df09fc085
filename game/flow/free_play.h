// The arena played on its own, without a match around it: from the scene's first frame the
// player's character may move, and every character's stack takes the colour the character
// wears in the scene. Rivals stand where they were placed. The arena scene carries it until
// the match flow (count-down, colours, results) takes the scene over.
#pragma once

#include "engine/core/component.h"

namespace game {

class FreePlay : public eng::Component {
public:
    void OnStart() override;
};

}  // namespace game
