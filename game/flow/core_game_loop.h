// The match loop. It polls nothing: once play has started it only hears every character's
// falls and stack changes and the outcome of a revive offer. It keeps the HUD's counts current,
// gives the crown to one of the tallest characters still in play, offers the fallen player one
// revive, and ends the match through the exit: lost when the player's character is out for
// good, won when the last bot is out.
//
// The bots are collected when the loop is created, while the scene still has them all active.
// A grave may destroy a fallen bot at any time, so the list holds them weakly and a gone one
// counts nowhere. The HUD hides whenever the results screen or the revive offer shows.
#pragma once

#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "game/bots/blocks_targets_provider.h"
#include "game/bots/bots_spawner.h"
#include "game/character_parts/user_character.h"
#include "game/characters/bot_character.h"
#include "game/characters/character.h"
#include "game/flow/core_game_exit.h"
#include "game/flow/level_selector.h"
#include "game/ui/game_play_screen.h"
#include "game/ui/revival.h"

namespace game {

class CoreGameLoop : public eng::Component {
public:
    static constexpr double kLostResultsDelay = 1.0;  // seconds from the deciding fall to the results

    // One fall that reached the loop: the blocks the fallen character carried at that moment.
    struct FallenContext {
        eng::Ref<CoreGameLoop> owner;
        int carriedBlocks = 0;
    };

    // The player's fall handed to the revive flow. What a refusal ends the match with is fixed
    // at the fall (the place and the carried blocks); the victims are read when the answer comes.
    struct ReviveContext {
        int userPlace = 0;
        FallenContext fallenContext;
        bool finished = false;
        void OnReviveFinished(bool revived);
    };

    // ---- set in the scene ----
    eng::Ref<UserCharacter> userCharacter;
    eng::Ref<GamePlayScreen> gamePlayScreen;
    eng::Ref<Revival> revival;
    eng::Ref<CoreGameExit> exit;
    eng::Ref<BotsSpawner> botsSpawner;
    eng::Ref<LevelSelector> levelSelector;
    eng::Ref<BlocksTargetsProvider> blocksTargetsProvider;

    // ---- run-time state ----
    // The bots still in play, in the order the scene search found them; a fallen bot leaves
    // and never comes back.
    std::vector<eng::Ref<BotCharacter>> bots;

    static bool HasVisibleCrown(const Character& character) { return character.isCrownVisible(); }
    // Negative when `a` is taller, so the taller sorts first.
    static int CompareHeightDescending(const Character& a, const Character& b) { return b.height() - a.height(); }

    // Starts play; once per match (a second call does nothing).
    void Run();
    void OnCharacterFallen(Character* character, int carriedBlocks);
    void OnCharacterHeightChanged();
    // The crown rule: the present holder keeps the crown until another is strictly taller;
    // otherwise the first of the tallest, the player's character before the bots. The only
    // one left is made the winner once: declaring a dancing winner again would leave a win
    // pending that the revive's continue then only clears, and the bot would dance on while
    // the player plays, with nothing left to end the match.
    void UpdateCrowns();

    // Bots of the list that still exist.
    int BotsInPlay() const;

    void OnCreate() override;

    static void Describe(eng::Fields<CoreGameLoop>& f) {
        f.Field("userCharacter", &CoreGameLoop::userCharacter)
            .Field("gamePlayScreen", &CoreGameLoop::gamePlayScreen)
            .Field("revival", &CoreGameLoop::revival)
            .Field("exit", &CoreGameLoop::exit)
            .Field("botsSpawner", &CoreGameLoop::botsSpawner)
            .Field("levelSelector", &CoreGameLoop::levelSelector)
            .Field("blocksTargetsProvider", &CoreGameLoop::blocksTargetsProvider);
    }

private:
    friend struct ReviveContext;

    void OnReviveFinished(const ReviveContext& context, bool revived);
    void ShowAliveAmount();
    bool ExitActivated() const;
    void EndWon();
    int UserVictims() const;
    // A bot whose win was still pending when the player came back (a kick or a push that had
    // already chosen to celebrate) starts its dance after the continue; it is told once more
    // when it does, so it plays on at the end of its clip.
    eng::Routine ContinueLateWinner(eng::Ref<BotCharacter> bot);

    bool running_ = false;
    eng::Ref<Character> declaredWinner_;
};

}  // namespace game
