#include "game/flow/free_play.h"

#include "engine/assets/reflect.h"
#include "engine/core/engine.h"
#include "engine/render/renderer.h"
#include "game/character_parts/user_character.h"
#include "game/characters/character.h"

namespace game {

void FreePlay::OnStart() {
    for (Character* c : eng::Engine::Current()->FindAll<Character>()) {
        if (eng::SkinnedMeshRenderer* head = c->head.get(); head && !head->sharedMaterials.empty() &&
                                                             head->sharedMaterials[0])
            c->SetColor(head->sharedMaterials[0]);
        if (dynamic_cast<UserCharacter*>(c) && c->alive() && !c->isMoveAllowed) c->LetMove();
    }
}

ENG_COMPONENT(FreePlay);

}  // namespace game
