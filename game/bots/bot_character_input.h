// A bot's brain behind the same input contract as the player's joystick: it keeps three
// movement behaviours (gather a block, pursue a rival, wander), lets one of them steer, and
// chooses again whenever that one reports the end of its run. While wandering it now and then
// looks around for a rival and may switch to chasing it at once.
//
// Completion listener: from the first Clear on it sits on exactly one behaviour, the current
// one, and every switch takes it off the old one before putting it on the new one, so a report
// from a behaviour that is no longer current reaches nobody. Reports may arrive re-entrantly
// (a run that fails inside its own start reports before StartBehavior returns); such chained
// starts are bounded, so that with no free block and no rival the bot settles on wandering and,
// if even that fails at once, tries a fresh choice on the next frame instead of recursing.
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "game/bots/blocks_targets_provider.h"
#include "game/bots/bot_gather_behavior.h"
#include "game/bots/bot_moving_behavior.h"
#include "game/bots/bot_pursue_behavior.h"
#include "game/bots/bot_wandering_behavior.h"
#include "game/bots/bots_targets_provider.h"
#include "game/character_parts/character_eyes.h"
#include "game/characters/character_input.h"
#include "game/flow/game_settings.h"

namespace game {

class BotCharacterInput : public CharacterInput {
public:
    // Completions reported inside one start (a run failing or ending within its own Clear)
    // before the choice falls back to wandering.
    static constexpr int kMaxChainedCompletions = 4;

    // ---- set in the scene ----
    eng::Ref<BotsTargetsProvider> targetsProvider;
    eng::Ref<BlocksTargetsProvider> blocksTargetsProvider;

    // ---- run-time state ----
    eng::Ref<BotMovingBehavior> currentBehavior;  // none until the first Clear
    double lastLookAroundTime = 0.0;              // game clock of the last look-around attempt

    // ---- the bot's own parts, taken at creation ----
    eng::Ref<CharacterEyes> eyes;
    eng::Ref<BotPursueBehavior> pursueBehavior;
    eng::Ref<BotWanderingBehavior> wanderingBehavior;
    eng::Ref<BotGatherBehavior> gatherBehavior;
    GameSettings* settings = nullptr;

    // The current behaviour's direction; while wandering a look-around may first switch the
    // bot to pursuit, and then the direction faces the rival for this one frame.
    eng::Vec3 movingDirection() override;
    // Called on every entry into the move activity: drops the current run and chooses afresh.
    void Clear() override;

    void ChooseBehavior();
    void StartBehavior();
    void OnBehaviorCompleted(bool success);
    eng::Vec3 LookAround();

    void OnCreate() override;

    static void Describe(eng::Fields<BotCharacterInput>& f) {
        f.Field("targetsProvider", &BotCharacterInput::targetsProvider)
            .Field("blocksTargetsProvider", &BotCharacterInput::blocksTargetsProvider);
    }

private:
    // "few bots left": the rival list at or below botExtraOpponentsAmount.
    bool FewRivalsLeft() const;
    void Listen(BotMovingBehavior* behavior);
    void StopListening();

    int startDepth_ = 0;         // StartBehavior calls on the stack
    int chainedCompletions_ = 0; // completions reported during the outermost start
    bool chooseAgain_ = false;   // the chain was cut: choose afresh at the next poll
};

}  // namespace game
