// A seeded run is the same run whatever the memory looks like: the same seed and the same input
// end in the same arena, and so does a replay of the run's own recording.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "game/arena/block.h"
#include "game/characters/character.h"
#include "game/flow/game_settings.h"
#include "game/ui/home_screen.h"
#include "support/harness.h"

namespace {

constexpr double kDt = 0.02;
constexpr int kFrames = 2500;

// A finger that presses, steers somewhere new every half second and lifts now and then (a
// kick), from its own seed so the game's random source is left alone.
std::vector<eng::InputSystem::Scripted> Finger() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
    std::vector<eng::InputSystem::Scripted> script;
    auto add = [&](int64_t frame, eng::RawInput::Type type, float x, float y) {
        eng::RawInput e;
        e.type = type;
        e.position = {x, y};
        script.push_back({frame, e});
    };
    const float cx = 540, cy = 960;
    bool down = false;
    for (int64_t f = 5; f < kFrames; f += 25) {
        if (!down) {
            add(f, eng::RawInput::Type::MouseDown, cx, cy);
            down = true;
            continue;
        }
        if (rng() % 5 == 0) {
            add(f, eng::RawInput::Type::MouseUp, cx, cy);
            down = false;
            continue;
        }
        const float a = angle(rng);
        add(f, eng::RawInput::Type::MouseMove, cx + 150 * std::cos(a), cy + 150 * std::sin(a));
    }
    return script;
}

// Where everything is, sampled through the run: every character and block, its state, falls.
struct Trace {
    std::string samples;
    int falls = 0;
    int64_t frames = 0;
};

std::string Sample(eng::Engine& engine) {
    std::string s = eng::Str("f", eng::Time::Frame(), " ", engine.ActiveSceneName(), ":");
    auto put = [&](const eng::Vec3 p) {
        s += eng::Str(" ", std::lround(p.x * 1e4), ",", std::lround(p.y * 1e4), ",", std::lround(p.z * 1e4));
    };
    for (auto* c : engine.FindAll<game::Character>()) {
        s += " " + c->object().Name() + (c->alive() ? "" : "(out)") + "h" + std::to_string(c->height());
        put(c->transform().Position());
    }
    for (auto* b : engine.FindAll<game::Block>()) put(b->transform().Position());
    return s + "\n";
}

// One headless run of the arena; `recorded` receives what its input system saw.
Trace Play(const std::vector<eng::InputSystem::Scripted>& script, std::vector<eng::InputSystem::Scripted>* recorded) {
    game::GameSettings::ForgetInstance();
    test::World world{ARENA_SOURCE_ASSETS, kDt};
    eng::Random::Seed(13);
    auto* input = world.engine.System<eng::InputSystem>();
    if (recorded)
        input->SetRecorder([recorded](int64_t frame, const eng::RawInput& e) { recorded->push_back({frame, e}); });
    input->SetScript(script);
    EXPECT_TRUE(world.engine.LoadSceneNow("Level01_ARENA"));
    Trace t;
    std::vector<eng::Ref<game::Character>> seenOut;
    for (int i = 0; i < kFrames; ++i) {
        world.RunFrame(kDt);
        // Play is pressed on the first frame of every run; the finger's script plays the match.
        if (i == 0)
            if (auto* home = world.engine.FindFirst<game::HomeScreen>()) home->Play();
        for (auto* c : world.engine.FindAll<game::Character>())
            if (!c->alive() && std::find(seenOut.begin(), seenOut.end(), eng::Ref<game::Character>(c)) == seenOut.end()) {
                seenOut.push_back(eng::Ref<game::Character>(c));
                ++t.falls;
            }
        if (i % 50 == 0) t.samples += Sample(world.engine);
    }
    t.samples += Sample(world.engine);
    t.frames = eng::Time::Frame();
    game::GameSettings::ForgetInstance();
    return t;
}

TEST(Replay, TheSameSeedAndInputEndTheSameWhateverTheHeapAndSoDoesTheRecording) {
    eng::Log::SetEnabled(false);
    const auto script = Finger();
    std::vector<eng::InputSystem::Scripted> recorded;
    const Trace first = Play(script, &recorded);

    // The same run again with the heap laid out differently: blocks of odd sizes held meanwhile.
    std::vector<std::unique_ptr<char[]>> ballast;
    for (int i = 0; i < 3000; ++i) ballast.push_back(std::make_unique<char[]>(size_t(16 + (i * 37) % 700)));
    for (size_t i = 0; i < ballast.size(); i += 3) ballast[i].reset();
    const Trace again = Play(script, nullptr);
    // The recording goes through its file format, as --record-input and --input-script do.
    std::string text;
    for (const auto& r : recorded) text += eng::InputScript::Format(r.frame, r.event) + "\n";
    std::vector<eng::InputSystem::Scripted> reloaded;
    std::string error;
    ASSERT_TRUE(eng::InputScript::Parse(text, "recorded.jsonl", reloaded, error)) << error;
    const Trace replay = Play(reloaded, nullptr);
    eng::Log::SetEnabled(true);

    EXPECT_GT(first.falls, 0) << "the run is long enough to see falls";
    EXPECT_EQ(again.frames, first.frames);
    EXPECT_EQ(again.falls, first.falls);
    EXPECT_TRUE(again.samples == first.samples) << "a different heap changed the run";
    EXPECT_EQ(replay.falls, first.falls);
    EXPECT_TRUE(replay.samples == first.samples) << "the recording replays differently";
}

}  // namespace
