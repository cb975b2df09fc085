// An animator controller: parameters, states playing clips, and the transitions between them.
// One layer, no root motion, no cross-fades. Assets in assets/animators/<Name>.json:
//
//   {
//     "parameters": [
//       { "name": "Speed",    "type": "float",   "default": 0 },
//       { "name": "Blocks",   "type": "int",     "default": 0 },
//       { "name": "Grounded", "type": "bool",    "default": true },
//       { "name": "Kick",     "type": "trigger" }
//     ],
//     "defaultState": "Idle",
//     "states": [
//       { "name": "Idle", "clip": "Idle", "loop": true },
//       { "name": "Run",  "clip": "Run",  "loop": true, "speed": 1.2, "speedParameter": "Speed" },
//       { "name": "Kick", "clip": { "length": 0.3, "events": [ { "time": 0.1, "method": "KickHit" } ] },
//         "behaviours": [ { "type": "LegHitBox", "fields": { "on": true } } ] },
//       { "name": "Fall" }
//     ],
//     "transitions": [
//       { "from": "*", "to": "Fall", "conditions": [ { "parameter": "Grounded", "mode": "false" } ] },
//       { "from": "Idle", "to": "Run", "conditions": [ { "parameter": "Speed", "mode": "greater", "threshold": 0.1 } ] },
//       { "from": "Idle", "to": "Kick", "conditions": [ { "parameter": "Kick" } ] },
//       { "from": "Kick", "to": "Idle", "exitTime": 1 }
//     ]
//   }
//
// Parameters: type float, int, bool or trigger; "default" is optional (0 / false).
// States: "clip" names a file in assets/clips/, or is a clip object written inline, or is left
// out (the state then lasts 1 s and animates nothing). "speed" (default 1, not negative),
// "speedParameter" (a float parameter multiplying the speed), "loop" (default false),
// "behaviours" (see state_behaviour.h). "defaultState" defaults to the first state.
// Transitions: "from" is a state name, or "*" for any state; any-state transitions are checked
// before the current state's, each list in file order. Conditions: float "greater" / "less"
// than "threshold"; int "greater" / "less" / "equals" / "notEqual" an integer "threshold"; bool
// "true" / "false" (default "true"); trigger "set" (the default, and the only mode). "exitTime"
// is in normalised clip time. "canTransitionToSelf" (any-state only, default false) lets an
// any-state transition restart the state it leads to. An any-state transition needs at least
// one condition.
//
// Names are ids through Animator::StringToHash: a controller in which two different names
// (parameters and states together) share an id is refused, as are duplicate names and a state
// called "*". Unknown keys are errors; every error names the file and the JSON path.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/animation/state_behaviour.h"
#include "engine/assets/reflect.h"

namespace eng {

enum class AnimParamType { Float, Int, Bool, Trigger };
const char* AnimParamTypeName(AnimParamType t);

struct AnimParameter {
    std::string name;
    uint32_t hash = 0;
    AnimParamType type = AnimParamType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;  // bools and triggers
};

enum class ConditionMode { Greater, Less, Equals, NotEqual, True, False, Set };

struct AnimCondition {
    int parameter = -1;  // index into the controller's parameters
    ConditionMode mode = ConditionMode::Set;
    float threshold = 0;  // float conditions
    int intThreshold = 0;  // int conditions
};

struct AnimTransition {
    int from = -1;  // state index; -1 for any state
    int to = 0;
    std::vector<AnimCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 0;
    bool canTransitionToSelf = false;
};

struct StateBehaviourEntry {
    const StateBehaviourRegistry::Type* type = nullptr;
    std::shared_ptr<const StateBehaviour> prototype;  // holds the state's field values
};

struct AnimState {
    std::string name;
    uint32_t hash = 0;
    int clip = -1;  // index into the controller's clips; -1 for none
    float speed = 1;
    int speedParameter = -1;
    bool loop = false;
    std::vector<StateBehaviourEntry> behaviours;
    std::vector<int> transitions;  // indices of the transitions leaving this state, file order
};

class AnimatorController {
public:
    static constexpr const char* kAssetDir = "animators";

    std::string name;
    std::vector<AnimParameter> parameters;
    std::vector<AnimState> states;
    std::vector<AnimTransition> transitions;  // file order
    std::vector<int> anyStateTransitions;     // indices, file order
    std::vector<std::shared_ptr<const AnimationClip>> clips;
    int defaultState = 0;

    int FindParameter(uint32_t hash) const;  // -1 when unknown
    int FindState(uint32_t hash) const;
    const AnimationClip* ClipOf(const AnimState& s) const {
        return s.clip >= 0 ? clips[size_t(s.clip)].get() : nullptr;
    }
    float LengthOf(const AnimState& s) const {
        const AnimationClip* c = ClipOf(s);
        return c ? c->length : 1.0f;
    }

    static std::shared_ptr<AnimatorController> FromJson(const Json& j, ReadContext& c);
    // The same reader with a name given by the caller (controllers built in code).
    static std::shared_ptr<AnimatorController> Parse(const Json& j, ReadContext& c, std::string name);

private:
    void Index();
    std::vector<std::pair<uint32_t, int>> parameterIndex_;  // sorted by hash
    std::vector<std::pair<uint32_t, int>> stateIndex_;
};

}  // namespace eng
