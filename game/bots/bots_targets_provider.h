// The rival list of a match: draws a rival for a bot that wants to chase someone. The player
// is never listed; it joins the candidates of a draw when at most one standing bot is among
// them, or once userAttackCooldown seconds have passed since the first draw of the match, so
// that the bots leave the player alone at the start but never run out of someone to chase.
#pragma once

#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"
#include "game/character_parts/user_character.h"
#include "game/characters/character.h"

namespace game {

class BotsTargetsProvider : public eng::Component {
public:
    // ---- set in the scene ----
    eng::Ref<UserCharacter> userCharacter;  // required
    float userAttackCooldown = 5.0f;        // seconds

    // ---- run-time state ----
    // The bots of the match, filled once when the provider is created. Held weakly: a bot
    // that is gone counts as fallen. Entries only ever leave, inside SelectRandomFor.
    std::vector<eng::Ref<Character>> targets;
    float firstSelectionTime = 0.0f;  // engine time of the first draw, 0 until then

    // Entries in the list now, fallen ones that no draw has removed yet included.
    int targetsTotal() const { return int(targets.size()); }

    // A rival for the bot `asker`, or the asker's own Character when there is none to draw
    // (the caller tells the cases apart by comparing objects).
    Character* SelectRandomFor(eng::SceneObject* asker);

    // The candidate filter of a draw.
    static bool IsNotKnockedDown(const Character& character) { return !character.knockedDown(); }

    void OnCreate() override;

    static void Describe(eng::Fields<BotsTargetsProvider>& f) {
        f.Field("userCharacter", &BotsTargetsProvider::userCharacter)
            .Field("userAttackCooldown", &BotsTargetsProvider::userAttackCooldown);
    }
};

}  // namespace game
