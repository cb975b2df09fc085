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
    Idle = 0,
    Move = 1,
    Pushed = 2,
    StandUp = 3,
    Kick = 4,
    BottomKick = 5,
    Celebrate = 6,
    Fall = 7,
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
    // The new state's Enter() runs while the outgoing state is still current: events raised
    // by the entry steps still find the old state in charge. A pending win reaches every
    // new state through RunFinale as soon as it is current, until Celebrate takes it up.
    // Starting to move always means standing again.
    void SetActivity(Activity activity);
    // Attacker is null for pushes from the arena (fences, blocks).
    void Push(Character* attacker, eng::Vec3 force);
    // The win stays pending until a state can celebrate: a kick, a push or a stand-up in
    // progress finishes first.
    void SetWinner();
    // Play goes on after a win: a win not yet celebrated is dropped; a celebrating
    // character goes back to moving.
    void ContinueAfterWin();
    // Each kill speeds up the player's character's animations ("SpeedFactor") in proportion
    // to its power; bots never speed up.
    void AddPower(int power);

    bool attackAllowed() const;        // false once the character has fallen
    eng::Vec3 originPosition() const;  // world position of origin (of the root when unset)
    eng::Vec3 velocity() const;
    bool knockedDown() const { return knockedDown_; }

    // ---- engine hooks ----
    // Every call into the current state holds a local copy of `state`: the state may switch
    // the activity from inside and so drop itself.
    // Starts in Idle, with the kick leg's collider off until the kick clip switches it on.
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnPhysicsStep() override;
    void OnTriggerEnter(eng::Collider& other) override;
    void OnCollisionBegin(const eng::Collision& collision) override;
    void OnCollisionStay(const eng::Collision& collision) override;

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

    // The current state saw the character enter a "Hole". OnFallenDown is raised only after
    // the switch to Fall, so listeners already see a character out of the match; the number
    // it carries is taken before Fall's entry empties the stack.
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
