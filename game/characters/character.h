// How the game's code sits on the engine. Every component under game/ follows these rules.
//
//  Components and hooks
//   - Components derive from eng::Component. The engine's hooks: OnCreate when the component
//     is created (on its object's first activation), OnStart before its first frame, OnFrame
//     every frame, OnPhysicsStep every physics step, OnAfterFrame after every frame's
//     updates, OnCollisionBegin/Stay/End for contacts, OnTriggerEnter for trigger entries,
//     OnEnable each time it becomes enabled, OnDestroy when it goes.
//   - A component registers with ENG_COMPONENT(Type) in its .cpp, written with the plain
//     class name (inside namespace game, or after `using namespace game;`), so scene files
//     name it by its class name. Abstract components are not registered.
//   - Fields that scene files bind are listed in the class's Describe under their exact
//     names (inline in the header where it is only a field list); a derived component starts
//     its list with f.Base<Parent>(). Run-time fields are not listed.
//
//  References
//   - A component or object set in the scene, or taken at creation, is an eng::Ref<T>; a
//     transform is referenced through its object (eng::Ref<eng::SceneObject>). Refs test
//     empty once the target is destroyed.
//   - Materials are std::shared_ptr<eng::Material>.
//   - The settings record is a GameSettings* (GameSettings::instance(), kept for the run),
//     usually in a field named `settings`.
//   - Method arguments that are components are raw pointers to live objects; a result that
//     may be absent is a raw pointer or a null shared_ptr. Objects found by searches (the
//     eyes' targets) come back as eng::SceneObject*.
//
//  Properties
//   - A read-only property is a const method named like the property (height(), alive());
//     its backing field, when there is one, has a trailing underscore. A set-only property
//     is a one-argument method of that name (CharacterBlocksStack::color).
//
//  Callbacks, states, routines
//   - Multicast callbacks are eng::Event<...> members named On...; subscribe with
//     (this, &T::Method) from components or (shared_ptr, &T::Method) from plain objects,
//     and unsubscribe with the same pair (equality is by receiver and method).
//   - Activity states (game/characters/states/) and kick targets are plain objects held by
//     std::shared_ptr. A state's entry steps run in Enter(), right after it is made and before
//     it becomes current (see activity_state.h). Whoever calls into the current state keeps
//     a local copy of the shared_ptr for the call, since the state may drop itself.
//   - Timed routines are member functions returning eng::Routine, started with
//     StartRoutine(...).
//   - Methods that animation clips call by name are registered with f.Method("Name", &T::Name).
//   - Animator state callbacks derive eng::StateBehaviour, describe their per-state fields,
//     and register with ENG_STATE_BEHAVIOUR(Type) in their .cpp.
//   - Animator parameter ids are static constexpr uint32_t members computed with
//     eng::Animator::StringToHash.
//
//  Conventions of the game world
//   - A character faces and travels along minus its forward axis.
//   - Frame numbers are eng::Time::Frame() values (int64_t).
//   - Player or bot: the player's character is a UserCharacter (or derived from it); any other
//     Character gets the bot tuning. The fence push tests whether the object's name contains
//     "User".
#pragma once

#include <memory>
#include <string>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/character_parts/character_blocks_stack.h"
#include "game/character_parts/character_name.h"
#include "game/character_parts/victim_added_animation.h"

namespace game {

class Block;
class CharacterAppearance;
class CharacterPhysics;
class GameSettings;

// Base of every fighter in a match, the player's and the bots'. Sits on the character's root
// object (tag "Character") next to CharacterPhysics, CharacterInput, CharacterKick and the
// rigid body. It counts what the match flow cares about (victims, kick power, height,
// alive, the crown) and announces falls and stack changes; motion is CharacterPhysics' job.
class Character : public eng::Component {
public:
    ~Character() override = 0;

    // Raised once per fall with this character and the blocks it carried at that moment.
    eng::Event<Character*, int> OnFallenDown;
    // Raised after every stack change made through AddBlock, ThrowBlock or RemoveAllBlocks.
    eng::Event<> OnHeightChanged;

    // ---- set in the scene ----
    eng::Ref<eng::SkinnedMeshRenderer> head;   // takes the character's colour
    eng::Ref<eng::MeshRenderer> bag;           // takes the character's colour
    eng::Ref<eng::SkinnedMeshRenderer> block_Head;  // may be found later by SetupBlockHead
    eng::Ref<eng::MeshRenderer> block_bag;          // may be found later by SetupBlockHead
    eng::Ref<CharacterName> characterName;                 // required
    eng::Ref<VictimAddedAnimation> victimAddedAnimation;   // may be absent
    eng::Ref<CharacterBlocksStack> blocksStack;            // required
    eng::Ref<eng::SceneObject> characterEyes;  // shown or hidden as a whole
    eng::Ref<eng::SceneObject> crown;          // required

    // ---- taken at creation ----
    eng::Ref<CharacterAppearance> appearance;  // from the same object
    float baseKickPower = 0.0f;                // kick power with an empty stack
    eng::Ref<eng::SceneObject> crownParent;    // where the crown sits while the stack is empty
    eng::Vec3 crownLocalPosition{};            // copy of Crown_Pos
    eng::Vec3 crownLocalScale{};               // copy of Crown_Scale
    bool isMoveAllowed = false;                // set by LetMove

    // ---- read-only properties ----
    GameSettings* gameSettings() const { return gameSettings_; }
    CharacterPhysics* physics() const { return physics_.get(); }
    int victimsTotal() const { return victimsTotal_; }
    bool alive() const;            // false once fallen into a hole
    bool knockedDown() const;
    eng::Vec3 velocity() const;
    int height() const;            // the character itself counts as one, plus its blocks
    float kickForce() const;       // grows with every block carried (characterKickBonusForBlocks)
    bool isCrownVisible() const;   // the crown's own active flag, whatever its parents

    // ---- operations ----
    void SetName(const std::string& name);
    void ShowName(bool show);
    void ShowEyes(bool show);
    void ShowCrown(bool show);
    // Also the colour of blocks stacked later, and of the head-block parts (found through
    // SetupBlockHead when the scene left them unset).
    void SetColor(const std::shared_ptr<eng::Material>& material);
    void SetEnvironment(const std::string& environment);
    // Finds the head-block parts at or below `root` (active objects only, depth first);
    // true when both were found.
    bool SetupBlockHead(eng::SceneObject* root);
    // The match has started: the character runs.
    void LetMove();
    // A kill: counted, rewarded with power and blocksForKill new blocks.
    void IncreaseVictims(int power);
    void FillStack(int amount);
    void ContinueAfterWin();
    // The stack changes below keep the crown on the top block (at home on an empty stack)
    // and raise OnHeightChanged. "+1 Power" shows only once the character may move.
    void AddBlock(Block* block);
    void ThrowBlock(eng::Vec3 throwDirection);
    void RemoveAllBlocks();
    // The name label is destroyed separately: it left the character's hierarchy when it was
    // created.
    void RemoveFromLevel();

    // ---- virtual slots, in this order (the creation step is OnCreate) ----
    // The fall is heard through the virtual HandleFallenDown. UserCharacter runs this step
    // first, then its own.
    void OnCreate() override;
    virtual void HandleFallenDown(int carriedBlocks);
    virtual void SetWinner();
    // A push of this character reached a rival's activity state. Empty here.
    virtual void HandleKickAtVictim() {}
    // This character starts a kick or a bottom kick. Empty here.
    virtual void HandleKickStart() {}

    static void Describe(eng::Fields<Character>& f) {
        f.Field("head", &Character::head)
            .Field("bag", &Character::bag)
            .Field("block_Head", &Character::block_Head)
            .Field("block_bag", &Character::block_bag)
            .Field("characterName", &Character::characterName)
            .Field("victimAddedAnimation", &Character::victimAddedAnimation)
            .Field("blocksStack", &Character::blocksStack)
            .Field("characterEyes", &Character::characterEyes)
            .Field("crown", &Character::crown);
    }

private:
    // The crown sits at the same configured local pose on whatever it is placed on.
    void PlaceCrown(eng::SceneObject* parent);

    GameSettings* gameSettings_ = nullptr;
    eng::Ref<CharacterPhysics> physics_;
    int victimsTotal_ = 0;
};

inline Character::~Character() = default;

}  // namespace game
