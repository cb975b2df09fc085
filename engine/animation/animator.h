// The animator component: plays an AnimatorController on its object. The animator system
// updates every active, enabled animator once per frame in phase 8, in scene order, with the
// frame's dt (one enabled during that phase waits for the next frame); game code may also call
// Update itself to advance an animator at once. Without a controller (none set, or its file
// failed to load and was logged) an animator does nothing.
//
// Update(dt):
//   1. On the first update after (re)activation (or after the controller changes) the default
//      state is entered and its behaviours' OnStateEnter run. A Play() made before that
//      update enters its state instead.
//   2. A pending Play() jumps to its state; otherwise any-state transitions are checked in
//      file order, then the current state's; the first whose conditions all hold and whose
//      exit time (if any) is reached is taken: it consumes the triggers it tests, runs the old
//      state's behaviour exits, then the new state's enters, and the new state starts at 0.
//      At most one transition per update; an update of dt = 0 still takes one.
//   3. The playhead advances by dt x state speed x speed parameter x `speed` (a negative
//      product counts as 0) and the events passed fire: with the playhead going from p to p',
//      an event at t fires when p < t <= p' (and at t = 0 too on the first advance after the
//      state was entered). A looping clip wraps and fires its events on every loop, several
//      loops in one advance included; a non-looping clip stops at its end, so its end event
//      fires once. Times are compared with a 1 us tolerance so that events keyed at frame
//      boundaries fire in that frame.
//   4. If an event handler deactivated or destroyed the object (or disabled the animator)
//      the update stops there: no further events, no sampling.
//   5. The clip is sampled into the objects its tracks name (an active track that switches
//      the animator's own object off stops the sampling there).
//
// Events call the named method (registered with Fields::Method) on every enabled component of
// the animator's object that has one, in component order; an int argument reaches a float
// method as a float and the other way round (rounded). Nothing happens when no component has
// the method. Exceptions from handlers and behaviours are logged, not passed on.
//
// Re-entrancy: Update on another animator from inside an event or behaviour runs at once.
// Update on this animator from inside its own update is queued and runs when the outer update
// returns (dropped if the object is inactive by then). Parameters set inside an event are seen
// by the next transition check.
//
// Lifecycle: when the object becomes inactive (or the animator is disabled) the animator
// forgets its state and its parameter values; behaviours' exits do not run. After
// reactivation it starts from the default state with default parameters; values set from the
// moment of reactivation on (OnEnable included) are kept.
//
// Parameters by name or by id (StringToHash): an unknown name or id is a no-op and a getter
// returns 0 / false; setting a parameter through the wrong type (SetFloat on an int) is a
// no-op with one warning per parameter. GetBool also reads a trigger's latch. A trigger stays
// set until a transition that tests it is taken, or until ResetTrigger.
//
// Tracks are bound to objects by path at the first update after activation (and again after
// the hierarchy changes, or on Rebind()); a path that names no object is warned about once per
// controller and its track ignored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator_controller.h"
#include "engine/animation/name_hash.h"
#include "engine/animation/state_behaviour.h"
#include "engine/core/component.h"

namespace eng {

class AnimatorSystem;

class Animator : public Component {
public:
    // Bound by name from scene data ("controller": "Fighter" loads assets/animators/Fighter.json).
    std::shared_ptr<AnimatorController> controller;
    // Multiplies the playback speed of every state.
    float speed = 1;

    static void Describe(Fields<Animator>& f);

    Animator() = default;
    ~Animator() override;

    // FNV-1a (32 bit) over the UTF-8 bytes of the name.
    static constexpr uint32_t StringToHash(std::string_view text) { return NameHash(text); }

    // ---- parameters ----
    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
    void SetFloat(uint32_t id, float value);
    void SetInt(std::string_view name, int value) { SetInt(StringToHash(name), value); }
    void SetInt(uint32_t id, int value);
    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
    void SetBool(uint32_t id, bool value);
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void SetTrigger(uint32_t id);
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    void ResetTrigger(uint32_t id);

    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
    float GetFloat(uint32_t id) const;
    int GetInt(std::string_view name) const { return GetInt(StringToHash(name)); }
    int GetInt(uint32_t id) const;
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    bool GetBool(uint32_t id) const;
    bool HasParameter(std::string_view name) const { return HasParameter(StringToHash(name)); }
    bool HasParameter(uint32_t id) const;

    // ---- playback ----
    void Update(float dt);
    // Jumps to a state at the next update (exits and enters run then). Unknown names are
    // logged and ignored.
    void Play(std::string_view state) { Play(StringToHash(state), state); }
    void Play(uint32_t stateId) { Play(stateId, {}); }

    // The state being played; an empty info (nameHash 0) before the first state is entered.
    StateInfo GetCurrentStateInfo() const;
    bool IsInState(std::string_view state) const { return IsInState(StringToHash(state)); }
    bool IsInState(uint32_t stateId) const;
    // The name of the current state, empty before the first state is entered.
    const std::string& CurrentStateName() const;

    // Binds the tracks to objects again at the next update (after renaming children, say).
    void Rebind() { bound_ = false; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AnimatorSystem;

    struct ParamValue {
        float f = 0;
        int i = 0;
        bool b = false;  // bools and triggers
    };

    void Play(uint32_t stateId, std::string_view nameForLog);
    // Makes the runtime match `controller` when game code has swapped it.
    void EnsureController();
    void Prepare();
    // Forgets the state and the parameter values (deactivation, reactivation).
    void Forget();
    void ResetValues();
    // A parameter slot of the given type, or null (warning once on a type mismatch).
    ParamValue* Slot(uint32_t id, AnimParamType type, const char* setter);
    const ParamValue* ReadSlot(uint32_t id, AnimParamType type, bool triggerToo, ParamValue& fallback) const;

    void Bind();
    SceneObject* Resolve(const std::string& path) const;

    // One update; returns early once something inside made it stop.
    void Step(float dt, const std::shared_ptr<HandleBlock>& life);
    bool Stopped(const std::shared_ptr<HandleBlock>& life, uint64_t epoch) const;
    int FindTransition(const AnimatorController& ctrl) const;
    bool ConditionsHold(const AnimTransition& t) const;
    double NormalizedTime(const AnimatorController& ctrl) const;
    bool EnterState(const AnimatorController& ctrl, int state, bool runExits, const std::shared_ptr<HandleBlock>& life,
                    uint64_t epoch);
    void ReportBehaviourFailure(const AnimatorController& ctrl, size_t state, size_t index, bool enter,
                                const char* what);
    bool FireEvents(const AnimationClip& clip, bool loop, double from, double to, bool includeStart,
                    const std::shared_ptr<HandleBlock>& life, uint64_t epoch);
    bool Dispatch(const AnimationEvent& e, const std::shared_ptr<HandleBlock>& life, uint64_t epoch);
    void Sample(const AnimatorController& ctrl, const std::shared_ptr<HandleBlock>& life, uint64_t epoch);
    StateInfo InfoOf(const AnimatorController& ctrl, int state) const;

    AnimatorSystem* system_ = nullptr;  // while registered
    std::shared_ptr<AnimatorController> active_;  // the controller the runtime was built for
    std::vector<ParamValue> values_;
    std::vector<uint8_t> mismatchWarned_;
    std::vector<std::vector<std::unique_ptr<StateBehaviour>>> behaviours_;  // per state
    std::vector<std::vector<std::vector<std::unique_ptr<StateBehaviour>>>> retired_;  // freed after the update
    std::vector<std::vector<Ref<SceneObject>>> bindings_;                   // per clip, per track
    int current_ = -1;
    double playhead_ = 0;  // seconds of clip time since the state was entered (not wrapped)
    bool justEntered_ = false;
    bool needsEntry_ = true;
    bool bound_ = false;
    bool warnedBind_ = false;
    int pendingPlay_ = -1;
    bool updating_ = false;
    std::vector<float> deferred_;
    uint64_t epoch_ = 0;  // bumped whenever the runtime is reset
};

}  // namespace eng
