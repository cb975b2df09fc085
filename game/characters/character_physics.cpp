/*
 * Passes engine hooks and outside requests to the one current activity state, and replaces that
 * state through SetActivity. OnCreate gathers the sibling components and the settings before it
 * enters Idle, so the first state finds them filled in. A win travels as the isWinner flag, which
 * SetWinner offers to the current state and SetActivity to later ones until it is cleared. A fall
 * comes back from the state as an event, and HandleFellIntoHole then credits the attacker,
 * switches to Fall and reports the carried blocks.
 */
#include "game/characters/character_physics.h"

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "game/character_parts/kick_leg.h"
#include "game/character_parts/user_character.h"
#include "game/characters/activity_state.h"
#include "game/characters/character.h"
#include "game/characters/character_input.h"
#include "game/characters/character_kick.h"
#include "game/characters/kick_target.h"
#include "game/characters/states/bottom_kick_state.h"
#include "game/characters/states/celebrate_state.h"
#include "game/characters/states/fall_state.h"
#include "game/characters/states/idle_state.h"
#include "game/characters/states/kick_state.h"
#include "game/characters/states/move_state.h"
#include "game/characters/states/pushed_state.h"
#include "game/characters/states/stand_up_state.h"
#include "game/flow/game_settings.h"

namespace game {

namespace {

// The cast of a null pointer gives null, so a missing character counts as a bot.
bool IsUser(const Character* c) { return dynamic_cast<const UserCharacter*>(c) != nullptr; }

}  // namespace

void CharacterPhysics::SetActivity(Activity activity) {
    if (activity == Activity::Move) knockedDown_ = false;
    std::shared_ptr<ActivityState> s = MakeState(activity);
    s->Enter();
    state = s;
    // Cleared before the test below, so Celebrate is not asked to run the finale again; any other
    // activity leaves the flag set and gets the request at once.
    if (activity == Activity::Celebrate) isWinner = false;
    s->OnFallenDown.Subscribe(this, &CharacterPhysics::HandleFellIntoHole);
    if (isWinner) s->RunFinale();
}

void CharacterPhysics::Push(Character* attacker, eng::Vec3 force) {
    if (auto s = state) s->HandlePush(attacker, force);
}

void CharacterPhysics::SetWinner() {
    // Set before the call, so that a switch to Celebrate made inside RunFinale clears it; set
    // afterwards, it would stay pending.
    isWinner = true;
    if (auto s = state) s->RunFinale();
}

void CharacterPhysics::ContinueAfterWin() {
    if (isWinner) {
        isWinner = false;
        return;
    }
    if (auto s = state) s->ContinueAfterWin();
}

void CharacterPhysics::AddPower(int power) {
    if (!IsUser(character.get()) || !animator || !settings) return;
    const float now = animator->GetFloat(speedFactorHash);
    // Adds to the animator's present value, so kills accumulate: with a factor of 0.1, powers 1
    // and then 2 take 1.0 to 1.3.
    animator->SetFloat(speedFactorHash, now + settings->userCharacterSpeedCheatingFactor * float(power));
}

// With no state yet, nothing forbids an attack.
bool CharacterPhysics::attackAllowed() const { return state ? state->AttackAllowed() : true; }

eng::Vec3 CharacterPhysics::originPosition() const {
    return origin ? origin->transform().Position() : object().transform().Position();
}

eng::Vec3 CharacterPhysics::velocity() const { return body ? body->Velocity() : eng::Vec3{}; }

void CharacterPhysics::OnCreate() {
    input = GetComponent<CharacterInput>();
    body = GetComponent<eng::RigidBody>();
    kick = GetComponent<CharacterKick>();
    character = GetComponent<Character>();
    if (kickLeg* leg = GetComponentInChildren<kickLeg>()) {
        if (auto* box = leg->object().GetComponent<eng::BoxCollider>()) {
            if (animationsEvents) animationsEvents->KickCollider_Leg = box;
            box->SetEnabled(false);
        }
    }
    settings = GameSettings::instance();
    // Needs character from above to choose the speed; without settings maxSpeed keeps its 0.
    if (settings) maxSpeed = IsUser(character.get()) ? settings->userCharacterInitialSpeed : settings->botCharacterInitialSpeed;
    SetActivity(Activity::Idle);
}

void CharacterPhysics::OnStart() {
    if (body && settings) body->SetDrag(settings->characterDragAmount);
}

void CharacterPhysics::OnFrame() {
    if (auto s = state) s->Tick();
}

void CharacterPhysics::OnPhysicsStep() {
    if (auto s = state) s->PhysicsTick();
}

void CharacterPhysics::OnTriggerEnter(eng::Collider& other) {
    if (auto s = state) s->DispatchTrigger(other);
}

void CharacterPhysics::OnCollisionBegin(const eng::Collision& collision) {
    if (auto s = state) s->DispatchCollision(collision);
}

void CharacterPhysics::OnCollisionStay(const eng::Collision& collision) {
    // A lasting contact takes the same path as a new one, so a state can be told of one touch many
    // times.
    if (auto s = state) s->DispatchCollision(collision);
}

void CharacterPhysics::HandleFellIntoHole() {
    // One fall per trip into the pit: a character that is already falling ignores further
    // hole volumes, so the match hears of each fall once. A revive leaves the fall state.
    if (dynamic_cast<const FallState*>(state.get())) return;
    if (Character* attacker = lastAttacker.get()) {
        // Cleared before the credit, so one push earns at most one kill. The power is the fallen
        // character's own victims plus one: a rival with 2 victims is worth 3.
        lastAttacker = nullptr;
        attacker->IncreaseVictims(character ? character->victimsTotal() + 1 : 1);
    }
    eng::Log::Info("Fall", object().Name());
    if (eng::SceneObject* model = object().Child(0)) {
        if (auto* events = model->GetComponent<CharacterAnimationsEvents>()) {
            if (events->Trail_L) events->Trail_L->SetActive(false);
            if (events->Trail_R) events->Trail_R->SetActive(false);
        }
    }
    // Height counts the character itself, hence the minus one below: 5 blocks give height 6 and
    // report 5. Without a character the report is 0.
    const int heightBefore = character ? character->height() : 1;
    SetActivity(Activity::Fall);
    OnFallenDown.Raise(heightBefore - 1);
}

std::shared_ptr<ActivityState> CharacterPhysics::MakeState(Activity activity) {
    switch (activity) {
        case Activity::Idle: return std::make_shared<IdleState>(this);
        case Activity::Move: return std::make_shared<MoveState>(this);
        case Activity::Pushed: return std::make_shared<PushedState>(this);
        case Activity::StandUp: return std::make_shared<StandUpState>(this);
        case Activity::Kick: return std::make_shared<KickState>(this);
        case Activity::BottomKick: return std::make_shared<BottomKickState>(this);
        case Activity::Celebrate: return std::make_shared<CelebrateState>(this);
        case Activity::Fall: return std::make_shared<FallState>(this);
    }
    // Reached only by a value outside the enum; it keeps the result non-null, which SetActivity
    // relies on.
    return std::make_shared<IdleState>(this);
}

ENG_COMPONENT(CharacterPhysics);

}  // namespace game
