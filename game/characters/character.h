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
    bool alive() const;            // physics()->attackAllowed()
    bool knockedDown() const;      // physics()->knockedDown()
    eng::Vec3 velocity() const;    // physics()->velocity()
    int height() const;            // blocksStack->count() + 1
    float kickForce() const;       // base + base * (height - 1) * characterKickBonusForBlocks
    bool isCrownVisible() const;   // the crown object's own active flag

    // ---- operations ----
    void SetName(const std::string& name);   // characterName->Set
    void ShowName(bool show);                // name label object active or not
    void ShowEyes(bool show);                // characterEyes active or not
    void ShowCrown(bool show);               // crown active or not
    // head and bag, the stack's colour for later blocks, and block_bag then block_Head
    // (looked up under the stack's parent when one is missing).
    void SetColor(const std::shared_ptr<eng::Material>& material);
    // appearance->SetEnvironment, then the stack's SetEnvironment.
    void SetEnvironment(const std::string& environment);
    // block_Head := first skinned mesh renderer, block_bag := first mesh renderer, at or
    // below `root` (active objects, depth first); true when both were found. Null: false.
    bool SetupBlockHead(eng::SceneObject* root);
    // Move activity, isMoveAllowed, the stack's ActivateBend.
    void LetMove();
    // victimsTotal += 1, physics()->AddPower(power), the stack's Fill(blocksForKill).
    void IncreaseVictims(int power);
    // The stack's Fill(amount).
    void FillStack(int amount);
    // physics()->ContinueAfterWin().
    void ContinueAfterWin();
    // Push onto the stack, crown onto the block's first child, "+1 Power" once moving,
    // OnHeightChanged.
    void AddBlock(Block* block);
    // Pop along the direction, crown onto the new top (or home), OnHeightChanged.
    void ThrowBlock(eng::Vec3 throwDirection);
    // Clear the stack, crown home, OnHeightChanged.
    void RemoveAllBlocks();
    // Destroys the name label's object, then the character's own object.
    void RemoveFromLevel();

    // ---- virtual slots, in this order (the creation step is OnCreate) ----
    // Components, fall subscription (through this slot), settings, crown home, name hidden,
    // base kick power. UserCharacter runs this first, then its own step.
    void OnCreate() override;
    // Raises OnFallenDown with this character and the number.
    virtual void HandleFallenDown(int carriedBlocks);
    // physics()->SetWinner().
    virtual void SetWinner();
    // A push of this character reached a rival's activity state. Nothing here.
    virtual void HandleKickAtVictim() {}
    // This character starts a kick or a bottom kick. Nothing here.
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
    // Re-parents the crown under `parent` keeping its world pose, then local scale :=
    // crownLocalScale and local position := crownLocalPosition.
    void PlaceCrown(eng::SceneObject* parent);

    GameSettings* gameSettings_ = nullptr;
    eng::Ref<CharacterPhysics> physics_;
    int victimsTotal_ = 0;
};

inline Character::~Character() = default;

}  // namespace game
