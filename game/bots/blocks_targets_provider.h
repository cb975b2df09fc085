// Where the free blocks are, for the bots: how many can be gathered now and which free block
// lies nearest to a point. The arena's blocks are indexed once, when play starts; blocks made
// later (those a character receives for a victim) are never bot targets. Every answer reads
// the blocks' current state, since they are picked up, thrown and pushed all the time.
#pragma once

#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "game/arena/block.h"

namespace game {

class BlocksTargetsProvider : public eng::Component {
public:
    // Resting means no faster than this (inclusive), in world units per second.
    static constexpr float kRestSpeed = 0.1f;

    // Orders blocks by straight-line distance to `origin`, the nearer first.
    struct DistanceComparer {
        eng::Vec3 origin{};
        bool CompareByDistance(const Block& a, const Block& b) const;
        bool operator()(const Block* a, const Block* b) const { return CompareByDistance(*a, *b); }
    };

    // ---- run-time state ----
    // Held weakly: a block that is gone counts as out of play. Not owned; the scene owns them.
    std::vector<eng::Ref<Block>> targets;

    // Appends every active block of the scene. It neither clears the list nor skips blocks
    // already listed: a second call lists every block twice.
    void FindAllBlocks();
    // Listed blocks that could be gathered right now.
    int targetsTotal() const;
    // The free resting block nearest to `origin`, or null. Blocks out of play leave the list
    // here, for good.
    Block* Select(eng::Vec3 origin);

    static bool IsFreeResting(const Block& block);
    static bool IsCountable(const Block& block);
};

}  // namespace game
