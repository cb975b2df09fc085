/*
 * Turns clip JSON into checked key-frame tracks and events, and samples the tracks at a given
 * time. Parse reads the length first because ReadTrack and ReadEvent test and clamp their times
 * against it. ReadTrack keeps the times ascending and stores one value per time in the vector its
 * property selects; the sampling methods rely on both when Locate or KeyAtOrBefore turns a time
 * into indices. Bad input is reported through the ReadContext.
 */
#include "engine/animation/animation_clip.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/anim_json.h"
#include "engine/assets/asset_name.h"

namespace eng {

namespace {

// Key and event times may overshoot the length by rounding (0.85 written as 0.8500001).
constexpr float kTimeOvershoot = 1e-5f;

// Index of the last key at or before t, or -1 when t is before the first key.
int KeyAtOrBefore(const std::vector<float>& times, float t) {
    // upper_bound finds the first key later than t, so among equal times the last one wins: with
    // times 0, 0.1, 0.1, 0.5 and t = 0.1 it points at index 3 and the result is 2.
    auto it = std::upper_bound(times.begin(), times.end(), t);
    return int(it - times.begin()) - 1;
}

// The segment [i, i + 1] around t and the fraction along it; i + 1 == i past the ends.
struct Segment {
    size_t a = 0, b = 0;
    float u = 0;
};

// Needs at least one key: an empty list still yields index 0, so the samplers test for empty
// values first.
Segment Locate(const std::vector<float>& times, float t) {
    const int n = int(times.size());
    int i = KeyAtOrBefore(times, t);
    if (i < 0) return {0, 0, 0};
    if (i >= n - 1) return {size_t(n - 1), size_t(n - 1), 0};
    float span = times[size_t(i) + 1] - times[size_t(i)];
    // With keys at 0 and 0.25, t = 0.1 gives u = 0.4. The 1.0 branch keeps a zero span out of the
    // division.
    float u = span > 0 ? (t - times[size_t(i)]) / span : 1.0f;
    return {size_t(i), size_t(i) + 1, Clamp01(u)};
}

void ReadTrack(const Json& j, AnimationTrack& track, float length, ReadContext& c) {
    using namespace animjson;
    if (!j.is_object()) c.Expected("track object", j);
    CheckKeys(j, c, {"path", "property", "keys"});
    Read(j, "path", track.path, c);
    {
        std::string prop;
        Read(j, "property", prop, c);
        auto scope = c.Key("property");
        if (prop == "position") track.property = TrackProperty::Position;
        else if (prop == "rotation") track.property = TrackProperty::Rotation;
        else if (prop == "scale") track.property = TrackProperty::Scale;
        else if (prop == "active") track.property = TrackProperty::Active;
        else c.Fail("unknown track property '" + prop + "', expected position, rotation, scale or active");
    }
    if (!track.path.empty()) {
        auto scope = c.Key("path");
        // Each of these forms, such as "Body//Leg", would contain an empty child name.
        if (track.path.front() == '/' || track.path.back() == '/' || track.path.find("//") != std::string::npos)
            c.Fail("expected child names joined by '/', found '" + track.path + "'");
    }
    const Json& keys = Required(j, "keys", c);
    auto keysScope = c.Key("keys");
    if (!keys.is_array()) c.Expected("array of keys", keys);
    if (keys.empty()) c.Fail("a track needs at least one key");
    for (size_t i = 0; i < keys.size(); ++i) {
        auto scope = c.Index(i);
        const Json& k = keys[i];
        if (!k.is_object()) c.Expected("key object {\"time\", \"value\"}", k);
        CheckKeys(k, c, {"time", "value"});
        float t = 0;
        Read(k, "time", t, c);
        if (t < 0 || t > length + kTimeOvershoot) {
            auto ts = c.Key("time");
            c.Fail("key time " + std::to_string(t) + " is outside the clip (0 to " + std::to_string(length) + ")");
        }
        t = std::min(t, length);
        // Compared after the clamp, so two keys that both overshoot the end become equal and pass,
        // as equal times are allowed.
        if (!track.times.empty() && t < track.times.back()) {
            auto ts = c.Key("time");
            c.Fail("key times must be ascending");
        }
        track.times.push_back(t);
        // Each key adds one entry here and one to times, so a key's index is the same in both.
        switch (track.property) {
            case TrackProperty::Position:
            case TrackProperty::Scale: {
                Vec3 v;
                Read(k, "value", v, c);
                track.vectors.push_back(v);
                break;
            }
            case TrackProperty::Rotation: {
                Quat q;
                Read(k, "value", q, c);
                // Slerp between keys needs unit quaternions.
                track.rotations.push_back(q.Normalized());
                break;
            }
            case TrackProperty::Active: {
                bool b = false;
                Read(k, "value", b, c);
                track.flags.push_back(b ? 1 : 0);
                break;
            }
        }
    }
}

void ReadEvent(const Json& j, AnimationEvent& e, float length, ReadContext& c) {
    using namespace animjson;
    if (!j.is_object()) c.Expected("event object", j);
    CheckKeys(j, c, {"time", "method", "int", "float", "text"});
    Read(j, "time", e.time, c);
    if (e.time < 0 || e.time > length + kTimeOvershoot) {
        auto s = c.Key("time");
        c.Fail("event time " + std::to_string(e.time) + " is outside the clip (0 to " + std::to_string(length) + ")");
    }
    e.time = std::min(e.time, length);
    e.method = ReadName(j, "method", c);
    int args = int(j.contains("int")) + int(j.contains("float")) + int(j.contains("text"));
    // Tested before the reads below, because e.arg holds a single value and a later one would
    // replace an earlier one.
    if (args > 1) c.Fail("an event takes at most one of \"int\", \"float\" and \"text\"");
    if (int i = 0; Optional(j, "int", i, c)) e.arg = i;
    if (float f = 0; Optional(j, "float", f, c)) e.arg = f;
    if (std::string s; Optional(j, "text", s, c)) e.arg = std::move(s);
}

}  // namespace

// The words match those ReadTrack accepts, so both places need changing when a property is added.
const char* TrackPropertyName(TrackProperty p) {
    switch (p) {
        case TrackProperty::Position: return "position";
        case TrackProperty::Rotation: return "rotation";
        case TrackProperty::Scale: return "scale";
        case TrackProperty::Active: return "active";
    }
    return "?";
}

Vec3 AnimationTrack::SampleVector(float t) const {
    if (vectors.empty()) return {};
    Segment s = Locate(times, t);
    return LerpUnclamped(vectors[s.a], vectors[s.b], s.u);
}

Quat AnimationTrack::SampleRotation(float t) const {
    if (rotations.empty()) return {};
    Segment s = Locate(times, t);
    // Locate returns the same index twice outside the keys and on the last one, where there is
    // nothing to blend.
    if (s.a == s.b) return rotations[s.a];
    return Slerp(rotations[s.a], rotations[s.b], s.u);
}

bool AnimationTrack::SampleActive(float t) const {
    if (flags.empty()) return true;
    int i = KeyAtOrBefore(times, t);
    // A time before the first key gives -1, which max turns into the first key.
    return flags[size_t(std::max(i, 0))] != 0;
}

// A clip read this way is named after the file in the context.
std::shared_ptr<AnimationClip> AnimationClip::FromJson(const Json& j, ReadContext& c) {
    return Parse(j, c, AssetBaseName(c.File()));
}

std::shared_ptr<AnimationClip> AnimationClip::Parse(const Json& j, ReadContext& c, std::string name) {
    using namespace animjson;
    if (!j.is_object()) c.Expected("clip object", j);
    CheckKeys(j, c, {"length", "tracks", "events"});
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    Read(j, "length", clip->length, c);
    // Written as a negation so that NaN fails too; the animator later divides by the length.
    if (!(clip->length > 0)) {
        auto s = c.Key("length");
        c.Fail("expected a length above 0 seconds");
    }
    if (auto it = j.find("tracks"); it != j.end()) {
        auto s = c.Key("tracks");
        if (!it->is_array()) c.Expected("array of tracks", *it);
        // Sized once so that ReadTrack can fill each element in place.
        clip->tracks.resize(it->size());
        for (size_t i = 0; i < it->size(); ++i) {
            auto is = c.Index(i);
            ReadTrack((*it)[i], clip->tracks[i], clip->length, c);
        }
    }
    if (auto it = j.find("events"); it != j.end()) {
        auto s = c.Key("events");
        if (!it->is_array()) c.Expected("array of events", *it);
        clip->events.resize(it->size());
        for (size_t i = 0; i < it->size(); ++i) {
            auto is = c.Index(i);
            ReadEvent((*it)[i], clip->events[i], clip->length, c);
        }
        // The animator fires events in stored order, so the sort makes file order matter only for
        // ties.
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    return clip;
}

}  // namespace eng
