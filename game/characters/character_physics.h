// Moves a character. Sits on the character's root object beside Character, CharacterInput,
// CharacterKick and the rigid body, and runs the activity state machine: exactly one
// ActivityState is current; it gets every frame, physics step, contact and push. The states
// decide the motion; this component builds them, switches between them, keeps what they
// share, and handles the fall into a hole.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/animation/animator.h"
#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigid_body.h"
#include "game/character_parts/character_animations_events.h"

namespace eng {
class Collider;
}

namespace game {

class ActivityState;
class Character;
class CharacterInput;
class CharacterKick;
class GameSettings;
class KickTarget;

// The character's activities, one state class each (game/characters/states/).
enum class Activity : int {
    Idle = 0,        // IdleState
    Move = 1,        // MoveState
    Pushed = 2,      // PushedState
    StandUp = 3,     // StandUpState
    Kick = 4,        // KickState
    BottomKick = 5,  // BottomKickState
    Celebrate = 6,   // CelebrateState
    Fall = 7,        // FallState
};

class CharacterPhysics : public eng::Component {
public:
    static constexpr uint32_t speedFactorHash = eng::Animator::StringToHash("SpeedFactor");

    // Raised after the character fell into a hole, with the number of blocks it carried.
    eng::Event<int> OnFallenDown;

    // ---- set in the scene ----
    eng::Ref<eng::Animator> animator;
    eng::Ref<CharacterAnimationsEvents> animationsEvents;
    eng::Ref<eng::SceneObject> lb, rb, lf, rf;  // body reference points for standing up
    eng::Ref<eng::SceneObject> origin;          // its world position is originPosition()

    // ---- taken at creation ----
    float maxSpeed = 0.0f;  // velocity cap of a moving character
    eng::Ref<Character> character;
    eng::Ref<CharacterInput> input;
    eng::Ref<CharacterKick> kick;
    eng::Ref<eng::RigidBody> body;

    // ---- shared by the activity states ----
    eng::Ref<Character> lastAttacker;           // credited when this character falls
    std::shared_ptr<ActivityState> state;       // the current activity state
    eng::Vec3 pushForce{};                      // push waiting for the pushed state; zero when none
    std::shared_ptr<KickTarget> kickTarget;     // the kick finder's last answer, then the kick's target
    bool isWinner = false;                      // a win is pending
    int64_t lastFenceHitFrame = 0;              // debounce counters (frame numbers)
    int64_t lastBlockHitFrame = 0;
    int64_t lastLegHitFrame = 0;
    GameSettings* settings = nullptr;

    // ---- operations ----
    // Builds the activity's state, runs its Enter() (the outgoing state is still current
    // meanwhile), makes it current, subscribes HandleFellIntoHole to its OnFallenDown and,
    // while a win is pending, calls its RunFinale. Move clears knockedDown before the state
    // is built; Celebrate clears isWinner once the state is current.
    void SetActivity(Activity activity);
    // The current state's HandlePush with the same arguments (attacker may be null).
    void Push(Character* attacker, eng::Vec3 force);
    // isWinner := true, then the current state's RunFinale.
    void SetWinner();
    // A pending win is only cleared; otherwise the current state's ContinueAfterWin.
    void ContinueAfterWin();
    // The player's character only: "SpeedFactor" += userCharacterSpeedCheatingFactor * power.
    void AddPower(int power);

    bool attackAllowed() const;        // the current state's AttackAllowed
    eng::Vec3 originPosition() const;  // world position of origin
    eng::Vec3 velocity() const;        // the rigid body's velocity
    bool knockedDown() const { return knockedDown_; }

    // ---- engine hooks ----
    // Every call into the current state holds a local copy of `state`: the state may switch
    // the activity from inside and so drop itself.
    void OnCreate() override;       // components, kick-leg collider off, settings, maxSpeed, Idle
    void OnStart() override;        // body drag := characterDragAmount
    void OnFrame() override;        // state->Tick()
    void OnPhysicsStep() override;  // state->PhysicsTick()
    void OnTriggerEnter(eng::Collider& other) override;                // state->DispatchTrigger
    void OnCollisionBegin(const eng::Collision& collision) override;   // state->DispatchCollision
    void OnCollisionStay(const eng::Collision& collision) override;    // state->DispatchCollision

    static void Describe(eng::Fields<CharacterPhysics>& f) {
        f.Field("animator", &CharacterPhysics::animator)
            .Field("animationsEvents", &CharacterPhysics::animationsEvents)
            .Field("lb", &CharacterPhysics::lb)
            .Field("rb", &CharacterPhysics::rb)
            .Field("lf", &CharacterPhysics::lf)
            .Field("rf", &CharacterPhysics::rf)
            .Field("origin", &CharacterPhysics::origin);
    }

private:
    // Only the activity states write knockedDown, through ActivityState::SetKnockedDown.
    friend class ActivityState;

    // The current state raised OnFallenDown (the character entered a "Hole"): credit the last
    // attacker, log "Fall" + name, switch the leg trails off, switch to Fall, then raise
    // OnFallenDown with the height before the fall minus one.
    void HandleFellIntoHole();
    // A new state object of the activity's class (not yet entered).
    std::shared_ptr<ActivityState> MakeState(Activity activity);

    bool knockedDown_ = false;
};

}  // namespace game

ENG_ENUM(game::Activity,
         {"Idle", game::Activity::Idle}, {"Move", game::Activity::Move}, {"Pushed", game::Activity::Pushed},
         {"StandUp", game::Activity::StandUp}, {"Kick", game::Activity::Kick},
         {"BottomKick", game::Activity::BottomKick}, {"Celebrate", game::Activity::Celebrate},
         {"Fall", game::Activity::Fall});
