// The column of blocks a character carries on its back. Its transform is the foot of the
// column. New blocks are shown one by one as they jump on (one every blockJumpDelay); the
// top block is thrown when the character is pushed, all are released when it is knocked
// down or falls; the column sways once the character may move. Only the owning Character
// calls it.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/arena/block.h"

namespace game {

class Character;
class GameSettings;

class CharacterBlocksStack : public eng::Component {
public:
    // ---- set in the scene ----
    eng::Ref<eng::SceneObject> throwOrigin;  // its world position starts every throw
    eng::Ref<Block> blockPrefab;             // template copied by Fill

    // ---- run-time state ----
    std::vector<eng::Ref<Block>> blocks;     // bottom first; back() is the top
    eng::Ref<Character> character;           // owner: on this object or the nearest ancestor
    std::list<eng::Ref<Block>> pendingJumps; // pushed but not yet shown, oldest first
    std::string environment;                 // handed to every block made by Fill
    GameSettings* settings = nullptr;
    float bendAngle = 0.0f;                  // degrees about each block's local Z
    float bendDirection = 1.0f;              // +1 or -1
    bool bendActive = false;                 // set by ActivateBend, never cleared
    eng::Ref<eng::MeshRenderer> block_Head;  // the head renderer SetVisor found last
    std::shared_ptr<eng::Material> blockMaterial;  // the owner's colour material

    // ---- operations ----
    int count() const;   // blocks carried, shown or hidden
    Block* top() const;  // null when empty
    // Set-only: blocks pushed from now on take this material.
    void color(const std::shared_ptr<eng::Material>& material);
    void SetEnvironment(const std::string& environment);
    void ActivateBend();
    // The block stays hidden until its turn to jump on. One jump routine works through the
    // whole queue, so only the first block of an empty queue starts it.
    void Push(Block* block);
    // Throws the top block from throwOrigin along the direction; nothing when empty.
    void Pop(eng::Vec3 throwDirection);
    // Releases every block, top down, and empties the queue.
    void Clear();
    // Makes `amount` new blocks. They reach the stack only through their owner
    // (Character::AddBlock, then Push), so the crown and the height events follow.
    void Fill(int amount);

    // ---- engine hooks ----
    void OnCreate() override;
    void OnEnable() override;  // a block pushed while the stack was inactive jumps on now
    void OnFrame() override;   // lay out the column and sway it

    static void Describe(eng::Fields<CharacterBlocksStack>& f) {
        f.Field("throwOrigin", &CharacterBlocksStack::throwOrigin)
            .Field("blockPrefab", &CharacterBlocksStack::blockPrefab);
    }

private:
    // A block on the stack wears the owner's colour and the default visor; a released one a
    // white head and a black visor.
    void SetVisor(eng::SceneObject* block, bool released);
    void StartBlockJumps();
    // Shows the waiting blocks one by one, blockJumpDelay apart.
    eng::Routine BlockJumpRoutine();
};

}  // namespace game
