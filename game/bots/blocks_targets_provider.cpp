/*
 * Answers both bot queries from one list of weak references, filled by FindAllBlocks, and tests
 * owner, speed and life afresh each time. Counting leaves the list alone, while Select first
 * prunes it and then searches what remains.
 */
#include "game/bots/blocks_targets_provider.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace game {

ENG_COMPONENT(BlocksTargetsProvider);

bool BlocksTargetsProvider::DistanceComparer::CompareByDistance(const Block& a, const Block& b) const {
    return eng::Distance(a.transform().Position(), origin) < eng::Distance(b.transform().Position(), origin);
}

bool BlocksTargetsProvider::IsFreeResting(const Block& block) {
    return !block.hasOwner() && block.speed() <= kRestSpeed;
}

bool BlocksTargetsProvider::IsCountable(const Block& block) { return IsFreeResting(block) && block.alive(); }

void BlocksTargetsProvider::FindAllBlocks() {
    for (Block* b : eng::Scene::FindAll<Block>()) targets.emplace_back(b);
}

int BlocksTargetsProvider::targetsTotal() const {
    int n = 0;
    for (const auto& t : targets)
        if (const Block* b = t.get(); b && IsCountable(*b)) ++n;
    return n;
}

Block* BlocksTargetsProvider::Select(eng::Vec3 origin) {
    // Walking backwards keeps the indices still to be visited valid after an erase. The pruning
    // also lets the loop below dereference every entry unchecked.
    for (size_t i = targets.size(); i-- > 0;)
        if (!targets[i] || !targets[i]->alive()) targets.erase(targets.begin() + std::ptrdiff_t(i));

    // Carried and moving blocks stay listed: they are candidates again once they lie free.
    std::vector<Block*> candidates;
    candidates.reserve(targets.size());
    for (const auto& t : targets)
        if (IsFreeResting(*t)) candidates.push_back(t.get());
    if (candidates.empty()) return nullptr;
    // On equal distances the block listed first wins, since min_element keeps the first smallest
    // element.
    return *std::min_element(candidates.begin(), candidates.end(), DistanceComparer{origin});
}

}  // namespace game
