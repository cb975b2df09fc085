// Where fallen bots are cleared away: a collider that removes a bot, with its name label, when
// the bot's body starts touching it after the bot has fallen out of the match. The fall itself
// is counted by the match flow through the bot's own fall event; the grave only tidies up.
// Living bots, the player's character (which a revive may still bring back) and anything else
// are left alone.
#pragma once

#include "engine/core/component.h"

namespace eng {
struct Collision;
}

namespace game {

class Grave : public eng::Component {
public:
    void OnCollisionBegin(const eng::Collision& collision) override;
};

}  // namespace game
