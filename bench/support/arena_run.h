// The arena scene played headless at a chosen scale: the player's character steered by a
// circling finger, rivals with a circling stand-in brain that never kicks or with their own bot
// brains, stacks filled, and free blocks dropped over the floor. Shared by the frame and the match benchmarks.
#pragma once

#include <memory>
#include <vector>

#include "app/runtime.h"
#include "engine/core/math.h"

namespace game {
class Character;
class UserCharacter;
}  // namespace game

namespace bench {

struct ArenaScale {
    int characters = 15;  // the player's and rivals
    int carried = 10;     // blocks put on each stack at the start
    int freeBlocks = 0;   // dropped over the floor at the start
    // Rivals play with the bot brain of their prefab (gather, pursue, wander, kick, path
    // queries) and the level's block spawner scatters its blocks; otherwise they circle with
    // a stand-in brain that never kicks.
    bool botBrains = false;
};

class ArenaRun {
public:
    explicit ArenaRun(ArenaScale scale = {});
    ~ArenaRun();

    // Loads the scene, places everyone and plays until every block has landed on its stack.
    bool Load();
    // One frame at dt 0.02, the finger circling around the joystick's centre.
    void Frame();
    int Carried() const;
    int Standing() const;

    app::Runtime& runtime() { return *runtime_; }
    eng::Engine& engine();

private:
    void Pointer(int type, eng::Vec2 at);

    ArenaScale scale_;
    std::unique_ptr<app::Runtime> runtime_;
    game::UserCharacter* player_ = nullptr;
    std::vector<game::Character*> characters_;
};

// Peak resident memory of the process since the last ResetPeakMemory, in MB (Linux).
void ResetPeakMemory();
double PeakMemoryMb();

}  // namespace bench
