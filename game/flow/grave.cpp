#include "game/flow/grave.h"

#include "engine/assets/reflect.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collision.h"
#include "game/characters/bot_character.h"

namespace game {

void Grave::OnCollisionBegin(const eng::Collision& collision) {
    eng::SceneObject* other = collision.otherObject;
    if (!other || !other->CompareTag("Character")) return;
    BotCharacter* bot = other->GetComponent<BotCharacter>();
    // A bot that merely brushes the grave is still in the match and plays on: removing it
    // would take it out without the fall the match flow counts.
    if (!bot || bot->alive()) return;
    bot->RemoveFromLevel();
}

ENG_COMPONENT(Grave);

}  // namespace game
