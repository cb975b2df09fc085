// Animator costs: one frame of the animator phase for a full arena of characters.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/animation/animator_system.h"
#include "engine/assets/reflect.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"

namespace {

// Receives the footstep events.
class BenchFootsteps : public eng::Component {
public:
    int64_t steps = 0;
    // Called by the clips' events, which find it through the name registered in Describe. The
    // argument is the number of the state whose clip fired it; only the count is kept.
    void Footstep(int) { ++steps; }
    static void Describe(eng::Fields<BenchFootsteps>& f) { f.Method("Footstep", &BenchFootsteps::Footstep); }
};
ENG_COMPONENT(BenchFootsteps);

// The body below each character's root; the clips animate all of them.
const char* const kBones[] = {"Hips", "Hips/Spine", "Hips/Spine/Head", "Hips/Spine/ArmL",
                              "Hips/Spine/ArmR", "Hips/LegL", "Hips/LegR", "Fx"};
// The transitions below name S17 to S19 and a ring of 17 states outright, so they must change
// along with this number.
constexpr int kStates = 20;

std::string StateName(int i) {
    std::string s = "S";
    s += std::to_string(i);
    return s;
}

// Builds count keys spread evenly from 0 to length, with values that depend only on seed and k, so
// each run gets the same clips. For seed 2 and k 1, (14 + 3) % 11 is 6, giving a = 0.6 and the
// value {0.6, -0.1, 0.3}.
eng::Json Keys3(int seed, int count, float length) {
    eng::Json keys = eng::Json::array();
    for (int k = 0; k < count; ++k) {
        // The last key gets length itself, free of rounding. This also avoids dividing by zero
        // when count is 1.
        float t = k == count - 1 ? length : length * float(k) / float(count - 1);
        float a = float((seed * 7 + k * 3) % 11) * 0.1f;
        keys.push_back({{"time", t}, {"value", {a, 0.5f - a, a * 0.5f}}});
    }
    return keys;
}

// A controller shaped like a character's: 10 parameters, 20 states whose clips have 8 tracks
// each (7 on the bones' poses, 1 on the effect's active flag) and a footstep, 40 transitions.
eng::Json CrowdController() {
    using eng::Json;
    Json j;
    j["parameters"] = Json::array({
        {{"name", "Speed"}, {"type", "float"}, {"default", 0.5}},
        {{"name", "Turn"}, {"type", "float"}},
        {{"name", "Blocks"}, {"type", "int"}},
        {{"name", "Grounded"}, {"type", "bool"}, {"default", true}},
        {{"name", "Carrying"}, {"type", "bool"}},
        {{"name", "Kick"}, {"type", "trigger"}},
        {{"name", "Hit"}, {"type", "trigger"}},
        {{"name", "Fall"}, {"type", "trigger"}},
        {{"name", "Won"}, {"type", "bool"}},
        {{"name", "Mood"}, {"type", "int"}},
    });
    Json states = Json::array();
    for (int i = 0; i < kStates; ++i) {
        // Lengths run from 0.4 s for S0 to 1.35 s for S19, so states do not all wrap in the same
        // frame.
        const float length = 0.4f + 0.05f * float(i);
        Json tracks = Json::array();
        for (int b = 0; b < 7; ++b) {
            // Tracks 0 to 2 move, 3 to 5 rotate and 6 scales. The path is kBones[b + 1], so the
            // scale track lands on Fx, whose active flag is also switched below.
            const char* prop = b < 3 ? "position" : (b < 6 ? "rotation" : "scale");
            Json keys = Keys3(i + b, 4, length);
            // Overwrites the values from Keys3 but keeps its times. All four keys get the same
            // angle: for state 2 and track 3, (26 + 87) % 90 is 23 degrees.
            if (b >= 3 && b < 6)
                for (auto& k : keys) k["value"] = {0, float((i * 13 + b * 29) % 90), 0};
            if (b == 6)
                for (auto& k : keys) k["value"] = {1, 1.0f + 0.05f * float(i % 3), 1};
            tracks.push_back({{"path", kBones[b + 1]}, {"property", prop}, {"keys", keys}});
        }
        tracks.push_back({{"path", "Fx"},
                          {"property", "active"},
                          {"keys", Json::array({{{"time", 0}, {"value", false}}, {{"time", length * 0.5f}, {"value", true}}})}});
        Json clip = {{"length", length},
                     {"tracks", tracks},
                     {"events", Json::array({{{"time", length * 0.5f}, {"method", "Footstep"}, {"int", i}}})}};
        // States 2, 5, 8, 11, 14 and 17 play once and the rest loop. One state in four also takes
        // its playback speed from a parameter.
        Json s = {{"name", StateName(i)}, {"clip", clip}, {"loop", i % 3 != 2}};
        if (i % 4 == 0) s["speedParameter"] = "Speed";
        states.push_back(s);
    }
    j["states"] = states;
    j["defaultState"] = "S0";
    // Transitions from any state lead to S17, S18 and S19, which lie outside the ring. With these
    // 3, the 34 ring transitions and the 3 returns, the total is 40.
    Json transitions = Json::array({
        {{"from", "*"}, {"to", "S19"}, {"conditions", Json::array({{{"parameter", "Fall"}}})}},
        {{"from", "*"}, {"to", "S18"}, {"conditions", Json::array({{{"parameter", "Hit"}}})}},
        {{"from", "*"}, {"to", "S17"}, {"conditions", Json::array({{{"parameter", "Won"}}})}},
    });
    for (int i = 0; i < 17; ++i) {
        const std::string from = StateName(i);
        // Steps around the ring S0 to S16. Even states wait for a speed above 0.5 and odd ones for
        // a speed below it, so a character moves on as its speed swings past the middle.
        transitions.push_back({{"from", from},
                               {"to", StateName((i + 1) % 17)},
                               {"conditions", Json::array({{{"parameter", "Speed"},
                                                            {"mode", i % 2 ? "less" : "greater"},
                                                            {"threshold", 0.5}},
                                                           {{"parameter", "Grounded"}}})}});
        // Jumps five states ahead, wrapping: S14 goes to S2 and needs Blocks above 2. Blocks
        // reaches 4 in runFrame, so every threshold (0 to 3) can be passed.
        transitions.push_back({{"from", from},
                               {"to", StateName((i + 5) % 17)},
                               {"conditions", Json::array({{{"parameter", "Kick"}},
                                                           {{"parameter", "Blocks"}, {"mode", "greater"}, {"threshold", i % 4}}})},
                               {"exitTime", 0.25}});
    }
    for (int i = 17; i < 20; ++i)
        transitions.push_back({{"from", StateName(i)}, {"to", "S0"}, {"exitTime", 1}});
    j["transitions"] = transitions;
    return j;
}

// One frame of animator updates for 20 characters sharing that controller. Game code sets a
// couple of parameters per character each frame, as the character logic does.
void BM_AnimatorUpdate20(benchmark::State& state) {
    // Made without an asset folder; objects and controller are built in code.
    app::Runtime runtime;
    eng::Engine& engine = runtime.engine();
    std::shared_ptr<eng::AnimatorController> ctrl;
    try {
        eng::ReadContext ctx("bench/Crowd", nullptr);
        ctrl = eng::AnimatorController::Parse(CrowdController(), ctx, "Crowd");
    } catch (const eng::LoadError& e) {
        state.SkipWithError(e.what());
        return;
    }
    struct Character {
        eng::Animator* anim;
        BenchFootsteps* steps;
    };
    std::vector<Character> crowd;
    for (int c = 0; c < 20; ++c) {
        eng::SceneObject* root = engine.CreateObject("Character" + std::to_string(c));
        for (const char* bone : kBones) {
            std::string path = bone;
            eng::SceneObject* parent = root;
            size_t slash = path.rfind('/');
            // Looks up the parent by the path before the last slash: "Hips/Spine/Head" is created
            // as "Head" under "Hips/Spine". This works only because kBones lists each parent
            // before its children.
            if (slash != std::string::npos) parent = root->FindDescendant(std::string_view(path).substr(0, slash));
            engine.CreateObject(slash == std::string::npos ? path : path.substr(slash + 1), parent);
        }
        auto* steps = root->AddComponent<BenchFootsteps>();
        auto* anim = root->AddComponent<eng::Animator>();
        anim->controller = ctrl;
        crowd.push_back({anim, steps});
    }
    auto* system = engine.System<eng::AnimatorSystem>();
    // Parameter names are hashed once, so string hashing stays out of the timed loop.
    static const uint32_t kSpeed = eng::Animator::StringToHash("Speed");
    static const uint32_t kBlocks = eng::Animator::StringToHash("Blocks");
    static const uint32_t kKick = eng::Animator::StringToHash("Kick");
    static const uint32_t kHit = eng::Animator::StringToHash("Hit");

    // AnimateFrame is called directly instead of through RunFrame, so the clock has to be set by
    // hand; otherwise the animators would have no frame step to advance by.
    eng::Clock& clock = eng::Time::Current();
    clock.frameDtMicros = 16667;
    clock.inFixedStep = false;
    int64_t frame = 0;
    uint64_t changes = 0;
    std::vector<uint32_t> last(crowd.size(), 0);
    auto runFrame = [&] {
        ++frame;
        for (size_t c = 0; c < crowd.size(); ++c) {
            eng::Animator& a = *crowd[c].anim;
            // Speed swings between -0.1 and 1.1, and the offset c keeps the characters out of step
            // with each other.
            a.SetFloat(kSpeed, 0.5f + 0.6f * std::sin(float(frame) * 0.05f + float(c)));
            a.SetInt(kBlocks, int((frame / 60 + int64_t(c)) % 5));
            // Every 45 frames per character, staggered by 7: character 0 kicks at frame 45 and
            // character 1 at frame 38. This spreads the transitions over frames instead of
            // bunching them.
            if ((frame + int64_t(c) * 7) % 45 == 0) a.SetTrigger(kKick);
            if ((frame + int64_t(c) * 11) % 240 == 0) a.SetTrigger(kHit);
        }
        system->AnimateFrame();
    };
    for (int i = 0; i < 10; ++i) runFrame();  // entries and binding

    for (auto _ : state) {
        runFrame();
        for (size_t c = 0; c < crowd.size(); ++c) {
            uint32_t now = crowd[c].anim->GetCurrentStateInfo().nameHash;
            // Compares the state at the end of two successive frames, so re-entering the same
            // state is not counted.
            changes += now != last[c];
            last[c] = now;
        }
    }
    // The counts also include the warm-up frames, so this counter is a total for the run and not a
    // per-frame average.
    int64_t steps = 0;
    for (const Character& c : crowd) steps += c.steps->steps;
    state.counters["animators"] = double(system->Count());
    state.counters["stateChanges/frame"] = benchmark::Counter(double(changes), benchmark::Counter::kAvgIterations);
    state.counters["events"] = double(steps);
}
BENCHMARK(BM_AnimatorUpdate20)->Unit(benchmark::kMicrosecond);

}  // namespace
