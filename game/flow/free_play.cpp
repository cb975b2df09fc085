#include "game/flow/free_play.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "game/character_parts/user_character.h"
#include "game/characters/character.h"

namespace game {

void FreePlay::OnStart() {
    for (Character* c : eng::Engine::Current()->FindAll<Character>()) {
        if (eng::SkinnedMeshRenderer* head = c->head.get(); head && !head->sharedMaterials.empty() &&
                                                             head->sharedMaterials[0])
            c->SetColor(head->sharedMaterials[0]);
        if (!dynamic_cast<UserCharacter*>(c)) continue;
        c->OnFallenDown.Subscribe(this, &FreePlay::HandlePlayerFell);
        player_ = c;
    }
}

void FreePlay::OnFrame() {
    if (started_) return;
    if (!eng::Input::MouseButtonDown(0) && eng::Input::TouchCount() == 0) return;
    started_ = true;
    if (Character* c = player_.get(); c && c->alive() && !c->isMoveAllowed) c->LetMove();
}

void FreePlay::HandlePlayerFell(Character*, int) {
    if (restarting_) return;
    restarting_ = true;
    StartRoutine(RestartRoutine());
}

eng::Routine FreePlay::RestartRoutine() {
    co_await eng::WaitSeconds(restartDelay);
    const std::string scene = eng::Scenes::ActiveName();
    eng::Log::Info("free play: the arena starts over");
    eng::Scenes::Load(scene);
}

ENG_COMPONENT(FreePlay);

}  // namespace game
