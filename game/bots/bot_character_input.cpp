/*
 * Turns the poll for a direction into a choice between three behaviours. Clear picks and starts
 * one, movingDirection steers by it, and its completion report leads through OnBehaviorCompleted
 * to the next start. Wandering alone can also be cut short from inside the poll, by LookAround.
 * All these paths share currentBehavior, and the listener must come off before that reference
 * changes.
 */
#include "game/bots/bot_character_input.h"

#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/characters/character.h"

namespace game {

ENG_COMPONENT(BotCharacterInput);

namespace {
// Below this many listed rivals a look-around asks the rival list (anywhere on the arena)
// instead of looking only around the bot: with few bots left they would rarely meet.
constexpr int kAskProviderBelowRivals = 3;
// Compared with a squared length, so it stands for a direction shorter than 0.00001.
constexpr float kZeroDirectionSquared = 1e-10f;
}  // namespace

void BotCharacterInput::OnCreate() {
    eyes = GetComponent<CharacterEyes>();
    pursueBehavior = GetComponent<BotPursueBehavior>();
    wanderingBehavior = GetComponent<BotWanderingBehavior>();
    gatherBehavior = GetComponent<BotGatherBehavior>();
    settings = GameSettings::instance();
}

bool BotCharacterInput::FewRivalsLeft() const {
    // A missing provider counts as zero listed rivals.
    const int listed = targetsProvider ? targetsProvider->targetsTotal() : 0;
    return settings && listed <= settings->botExtraOpponentsAmount;
}

eng::Vec3 BotCharacterInput::movingDirection() {
    if (chooseAgain_) {
        chooseAgain_ = false;
        Clear();
    }
    eng::Vec3 d = eng::Vec3::Zero();
    if (currentBehavior && currentBehavior.get() == wanderingBehavior.get()) d = LookAround();
    // Zero from LookAround means no turn this frame, so the behaviour steers. The current one is
    // read again here because LookAround may have switched it, even when its flattened direction
    // came out as zero.
    if (d.SqrMagnitude() < kZeroDirectionSquared) {
        BotMovingBehavior* behavior = currentBehavior.get();
        d = behavior ? behavior->DoMove() : eng::Vec3::Zero();
    }
    return d;
}

void BotCharacterInput::Clear() {
    StopListening();
    ChooseBehavior();
    StartBehavior();
}

void BotCharacterInput::ChooseBehavior() {
    const float pursueChance =
        !settings ? 0.0f : FewRivalsLeft() ? settings->botExtraPursueProbability : settings->botOrdinaryPursueProbability;
    const bool blockFree = blocksTargetsProvider && blocksTargetsProvider->targetsTotal() >= 1;
    // Gathering is rolled first and pursuit only gets what is left. With a free block, a gather
    // chance of 0.5 and a pursue chance of 0.4 give 0.5 gather, 0.2 pursue and 0.3 wander; without
    // a free block the split is 0.4 to 0.6.
    if (blockFree && settings && eng::Random::Chance(settings->botGatherProbability)) {
        currentBehavior = gatherBehavior.get();
        return;
    }
    currentBehavior = eng::Random::Chance(pursueChance) ? static_cast<BotMovingBehavior*>(pursueBehavior.get())
                                                        : static_cast<BotMovingBehavior*>(wanderingBehavior.get());
}

void BotCharacterInput::StartBehavior() {
    BotMovingBehavior* behavior = currentBehavior.get();
    if (!behavior) return;
    // Subscribed before the start, so that a run ending inside its own Clear is still heard.
    Listen(behavior);
    ++startDepth_;
    behavior->Clear();
    // Only the outermost start resets the count; a nested one returning must not, or the limit on
    // chained starts would never be reached.
    if (--startDepth_ == 0) chainedCompletions_ = 0;
}

void BotCharacterInput::OnBehaviorCompleted(bool success) {
    StopListening();
    BotMovingBehavior* finished = currentBehavior.get();
    // A report outside any start, such as a run ending frames later, is not counted. If every run
    // fails in its own start, reports one to three pick another behaviour, the fourth forces
    // wandering, and the fifth, from wandering itself, cuts the chain.
    if (startDepth_ > 0) ++chainedCompletions_;
    if (chainedCompletions_ > kMaxChainedCompletions) {
        // Even wandering ended inside its own start: nothing can run now. Stay on it without
        // a listener and choose again next frame, one attempt per frame.
        currentBehavior = wanderingBehavior.get();
        chooseAgain_ = true;
        return;
    }
    if (chainedCompletions_ == kMaxChainedCompletions) {
        currentBehavior = wanderingBehavior.get();
    } else if (success) {
        ChooseBehavior();
    } else if (finished == pursueBehavior.get()) {
        // A failed pursuit never leads straight to another pursuit. This roll does not ask whether
        // a block is free; a gather run that finds none fails in its start and comes back here as
        // the next report.
        const float gatherShare = settings ? settings->botGatherProbability : 0.0f;
        currentBehavior = eng::Random::Chance(gatherShare) ? static_cast<BotMovingBehavior*>(gatherBehavior.get())
                                                           : static_cast<BotMovingBehavior*>(wanderingBehavior.get());
    } else {
        // Reached when gathering or wandering has failed.
        currentBehavior = pursueBehavior.get();
    }
    StartBehavior();
}

eng::Vec3 BotCharacterInput::LookAround() {
    if (!settings) return eng::Vec3::Zero();
    const bool few = FewRivalsLeft();
    const float cooldown = few ? settings->botExtraLookAroundCooldown : settings->botOrdinaryLookAroundCooldown;
    const double now = eng::Time::Now();
    if (now - lastLookAroundTime < cooldown) return eng::Vec3::Zero();
    // Stamped before the roll, so an attempt that fails the roll or finds nobody also uses up the
    // cooldown.
    lastLookAroundTime = now;
    const float lookChance =
        FewRivalsLeft() ? settings->botExtraLookAroundProbability : settings->botOrdinaryLookAroundProbability;
    if (!eng::Random::Chance(lookChance)) return eng::Vec3::Zero();

    Character* rival = nullptr;
    const int listed = targetsProvider ? targetsProvider->targetsTotal() : 0;
    if (listed < kAskProviderBelowRivals) {
        Character* drawn = targetsProvider ? targetsProvider->SelectRandomFor(&object()) : nullptr;
        // The bot itself is refused as a rival, should the list hand it back.
        if (drawn && &drawn->object() != &object()) rival = drawn;
    } else if (eyes) {
        if (eng::SceneObject* seen = eyes->FindTargetAround(settings->botLookDistance))
            rival = seen->GetComponent<Character>();
    }
    if (!rival || !pursueBehavior) return eng::Vec3::Zero();

    // Must run while currentBehavior is still the wandering one, because StopListening
    // unsubscribes from whatever is current.
    StopListening();
    currentBehavior = pursueBehavior.get();
    Listen(pursueBehavior.get());
    // Facing is taken before the pursuit starts: a start that ends at once (the rival already
    // out) may hand the bot to another behaviour, and the turn towards the rival still holds.
    eng::Vec3 away = transform().Position() - rival->transform().Position();
    away = away.Normalized();
    away.y = 0.0f;
    pursueBehavior->ActivateWith(rival);
    return away;
}

void BotCharacterInput::Listen(BotMovingBehavior* behavior) {
    if (behavior) behavior->OnCompleted.Subscribe(this, &BotCharacterInput::OnBehaviorCompleted);
}

void BotCharacterInput::StopListening() {
    if (BotMovingBehavior* behavior = currentBehavior.get())
        behavior->OnCompleted.Unsubscribe(this, &BotCharacterInput::OnBehaviorCompleted);
}

}  // namespace game
