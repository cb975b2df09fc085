#include "game/bots/bots_targets_provider.h"

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "game/characters/bot_character.h"

namespace game {

ENG_COMPONENT(BotsTargetsProvider);

namespace {
// Out of the match: fallen (no attacks allowed any more) or no longer there at all.
bool HasFallen(const eng::Ref<Character>& c) { return !c || !c->alive(); }
}  // namespace

void BotsTargetsProvider::OnCreate() {
    // The bots stand active in the level when it loads; the bot spawner hides them only once
    // every component of the scene exists, so all of them are found here.
    for (BotCharacter* bot : eng::Scene::FindAll<BotCharacter>()) targets.emplace_back(bot);
}

Character* BotsTargetsProvider::SelectRandomFor(eng::SceneObject* asker) {
    const float now = float(eng::Time::Now());
    if (firstSelectionTime < 0.1f) firstSelectionTime = now;

    for (size_t i = targets.size(); i-- > 0;)
        if (HasFallen(targets[i])) targets.erase(targets.begin() + std::ptrdiff_t(i));

    std::vector<Character*> candidates;
    candidates.reserve(targets.size() + 1);
    for (const auto& t : targets)
        if (IsNotKnockedDown(*t)) candidates.push_back(t.get());

    // The player is a fallback while few bots stand, and fair game for everyone once the
    // cooldown has run out.
    if (UserCharacter* user = userCharacter.get(); user && user->alive()) {
        const bool fewStanding = candidates.size() <= 1;
        const bool cooledDown = now - firstSelectionTime > userAttackCooldown && !user->knockedDown();
        if (fewStanding || cooledDown) candidates.push_back(user);
    }

    std::vector<Character*> pruned;
    const std::vector<Character*>* pool = &candidates;
    if (candidates.size() <= 1) {
        pruned.reserve(targets.size());
        for (const auto& t : targets) pruned.push_back(t.get());
        pool = &pruned;
    }

    if (pool->size() < 2) return asker ? asker->GetComponent<Character>() : nullptr;

    const int k = eng::Random::Range(int(pool->size()));
    Character* drawn = (*pool)[size_t(k)];
    if (&drawn->object() != asker) return drawn;
    // The asker drew itself: its neighbour in the list takes its place, without a redraw.
    return (*pool)[k > 0 ? size_t(k - 1) : 1];
}

}  // namespace game
