#include "game/flow/free_play.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "game/bots/blocks_targets_provider.h"
#include "game/bots/bots_spawner.h"
#include "game/character_parts/user_character.h"
#include "game/characters/character.h"
#include "game/ui/home_screen.h"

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
    if (HomeScreen* home = eng::Scene::FindFirst<HomeScreen>()) {
        home->OnPlay.Subscribe(this, &FreePlay::HandlePlay);
        homeScreen_ = home;
    }
    StartRoutine(GetReadyRoutine());
}

void FreePlay::HandlePlay() {
    pressed_ = true;
    if (ready_) StartPlay();
}

eng::Routine FreePlay::GetReadyRoutine() {
    // One frame first, so that the bot spawner has found its bots and hidden them.
    co_await eng::NextFrame();
    if (BotsSpawner* spawner = eng::Scene::FindFirst<BotsSpawner>()) {
        botsSpawner_ = spawner;
        for (const auto& bot : spawner->bots)
            if (bot) bot->OnFallenDown.Subscribe(this, &FreePlay::HandleBotFell);
        spawner->SpawnBots();
    }
    co_await eng::WaitSeconds(getReadySeconds);
    ready_ = true;
    if (pressed_) StartPlay();
}

void FreePlay::OnFrame() {
    const bool press = eng::Input::MouseButtonDown(0) || eng::Input::TouchCount() > 0;
    if (!press) return;
    // With a home screen, its Play button starts play; a press elsewhere on it does not.
    if (!pressed_ && !homeScreen_) {
        pressed_ = true;
        if (ready_) StartPlay();
    }
    // The player's character starts to run at the first press of play.
    if (started_)
        if (Character* c = player_.get(); c && c->alive() && !c->isMoveAllowed) c->LetMove();
}

void FreePlay::StartPlay() {
    if (started_) return;
    started_ = true;
    eng::Log::Info("free play: play starts");
    // The bots look for blocks once, as play starts: by now every block has been placed.
    for (BlocksTargetsProvider* blocks : eng::Scene::FindAll<BlocksTargetsProvider>()) blocks->FindAllBlocks();
    if (BotsSpawner* spawner = botsSpawner_.get()) spawner->LetBotsMove();
    // Without a home screen the press that started play is the player's first.
    if (!homeScreen_)
        if (Character* c = player_.get(); c && c->alive() && !c->isMoveAllowed) c->LetMove();
}

void FreePlay::HandlePlayerFell(Character*, int) { StartOver(); }

void FreePlay::HandleBotFell(Character*, int) {
    const BotsSpawner* spawner = botsSpawner_.get();
    if (!spawner) return;
    for (const auto& bot : spawner->releasedBots)
        if (bot && bot->alive()) return;
    if (const Character* c = player_.get(); c && c->alive()) StartOver();
}

void FreePlay::StartOver() {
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
