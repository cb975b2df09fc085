// An animation clip: key-frame tracks on objects below the animator's object, and events that
// call methods on the animator's object. Clips live in assets/clips/<Name>.json, or inline in
// a controller state (see animator_controller.h).
//
//   {
//     "length": 0.5,
//     "tracks": [
//       { "path": "Body/Leg", "property": "position",
//         "keys": [ { "time": 0, "value": [0, 0.45, 0.1] }, { "time": 0.25, "value": [0, 0.45, 0.4] } ] },
//       { "path": "", "property": "rotation",                      // "" is the animator's object
//         "keys": [ { "time": 0, "value": [0, 0, 0] }, { "time": 0.5, "value": [0, 90, 0] } ] },
//       { "path": "Body", "property": "scale", "keys": [ { "time": 0, "value": [1, 1, 1] } ] },
//       { "path": "Dust", "property": "active",
//         "keys": [ { "time": 0, "value": false }, { "time": 0.1, "value": true } ] }
//     ],
//     "events": [ { "time": 0.25, "method": "Footstep", "int": 1 },
//                 { "time": 0.5, "method": "KickDone" } ]
//   }
//
// length > 0 seconds. Track paths are child names joined by '/'. Key times are ascending (two
// keys at the same time make a step) within [0, length]; rotations are Euler degrees. Between
// keys position and scale are interpolated linearly, rotation by shortest-arc slerp, and the
// active flag takes the last key at or before the time; before the first key a track holds
// its first value, after the last its last. An event has a time in [0, length], a method name
// and at most one argument ("int", "float" or "text"); events are kept in time order (file
// order among equal times). Key and event times up to 10 us past the end (rounding in the
// file) count as the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/math.h"

namespace eng {

enum class TrackProperty { Position, Rotation, Scale, Active };

struct AnimationTrack {
    std::string path;
    TrackProperty property = TrackProperty::Position;
    std::vector<float> times;
    std::vector<Vec3> vectors;  // position and scale keys
    std::vector<Quat> rotations;
    std::vector<uint8_t> flags;  // active keys

    Vec3 SampleVector(float t) const;
    Quat SampleRotation(float t) const;
    bool SampleActive(float t) const;
};

struct AnimationEvent {
    float time = 0;
    std::string method;
    MethodArg arg;
};

class AnimationClip {
public:
    static constexpr const char* kAssetDir = "clips";

    std::string name;
    float length = 1;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;  // ascending by time

    static std::shared_ptr<AnimationClip> FromJson(const Json& j, ReadContext& c);
    // The same reader with a name given by the caller (inline clips).
    static std::shared_ptr<AnimationClip> Parse(const Json& j, ReadContext& c, std::string name);
};

const char* TrackPropertyName(TrackProperty p);

}  // namespace eng
