// One frame of a full arena: the player's character and 14 rivals, each carrying 10 blocks,
// running circles through the arena scene with its blocks, fences and holes (null renderer).
//
//   BM_GameArenaFrame   a frame at dt 0.02 (one physics step); counters give the share of
//                       the physics layer (sync, simulation, contact hooks) and of the
//                       animator, and what is left for the game's own logic and the engine;
//                       bare_us is a bare Bullet world holding the same bodies in the same
//                       state stepping once (bench/support/bullet_mirror.h), and the ratios
//                       are the frame's and the physics layer's against it
//
// Rivals steer with a circling stand-in input and never kick; the player's character is
// steered through the pointer like a finger would. The scene is loaded again every 300
// frames (timing paused), so that falls into holes don't thin the crowd out.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "bench/support/bullet_mirror.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/instantiate.h"
#include "engine/core/engine.h"
#include "engine/core/engine_system.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "game/character_parts/user_character.h"
#include "game/character_parts/user_character_input.h"
#include "game/characters/bot_character.h"
#include "game/characters/character_input.h"
#include "game/characters/character_kick.h"
#include "game/characters/kick_target.h"
#include "game/flow/free_play.h"
#include "game/flow/game_settings.h"

namespace {

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------- phase timers

// Two systems sit just before and just after a timed system in the frame order; the one after
// adds the time since the one before last ran.
struct PhaseTimer {
    Clock::time_point mark;
    double seconds = 0;
};
PhaseTimer gPhysics, gAnimation;

class TimerOpen final : public eng::EngineSystem {
public:
    void PhysicsSync() override { gPhysics.mark = Clock::now(); }
    void PhysicsSimulate() override { gPhysics.mark = Clock::now(); }
};
class TimerClose final : public eng::EngineSystem {
public:
    static void Add(PhaseTimer& t) { t.seconds += std::chrono::duration<double>(Clock::now() - t.mark).count(); }
    void PhysicsSync() override { Add(gPhysics); }
    void PhysicsSimulate() override { Add(gPhysics); }
};
class AnimationOpen final : public eng::EngineSystem {
public:
    void AnimateFrame() override { gAnimation.mark = Clock::now(); }
};
class AnimationClose final : public eng::EngineSystem {
public:
    void AnimateFrame() override { TimerClose::Add(gAnimation); }
};
// Copies our world into the bare one just before our step and steps it there, so both step
// from the same state while every shape they share is alive; the copy and the bare step are
// left out of the frame.
struct MirrorStep {
    bench::BulletMirror* mirror = nullptr;
    double seconds = 0;      // copy and bare step, taken out of the frame
    double bareSeconds = 0;  // the bare step alone
} gCapture;
class CaptureBeforeStep final : public eng::EngineSystem {
public:
    void PhysicsSimulate() override {
        auto* world = eng::PhysicsWorld::Current();
        if (!gCapture.mirror || !world) return;
        auto t0 = Clock::now();
        gCapture.mirror->Capture(*world->Bullet());
        auto t1 = Clock::now();
        gCapture.mirror->Step(eng::kFixedStepMicros * 1e-6f);
        auto t2 = Clock::now();
        gCapture.seconds += std::chrono::duration<double>(t2 - t0).count();
        gCapture.bareSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
};

// A timer pair brackets physics and another the animator; nothing else runs between a pair's
// orders (the pair's own cost is a few clock reads).
void AddTimers(eng::Engine& e) {
    e.AddSystem(std::make_unique<CaptureBeforeStep>(), app::SystemOrder::kPhysics - 2);
    e.AddSystem(std::make_unique<TimerOpen>(), app::SystemOrder::kPhysics - 1);
    e.AddSystem(std::make_unique<TimerClose>(), app::SystemOrder::kPhysics + 1);
    e.AddSystem(std::make_unique<AnimationOpen>(), app::SystemOrder::kAnimation - 1);
    e.AddSystem(std::make_unique<AnimationClose>(), app::SystemOrder::kAnimation + 1);
}

// ---------------------------------------------------------------- stand-ins for the rivals' brains

class CirclingInput final : public game::CharacterInput {
public:
    float phase = 0, rate = 1.6f;  // radians and radians per second
    eng::Vec3 movingDirection() override {
        float a = phase + rate * float(eng::Time::Now());
        return {std::cos(a), 0, std::sin(a)};
    }
    void Clear() override {}
};
class NoKick final : public game::CharacterKick {
public:
    std::shared_ptr<game::KickTarget> FindTarget() override { return nullptr; }
};

// ---------------------------------------------------------------- the arena

struct Arena {
    Arena() { AddTimers(engine); }

    app::Runtime runtime{ARENA_SOURCE_ASSETS};
    eng::Engine& engine = runtime.engine();
    game::UserCharacter* player = nullptr;
    std::vector<game::Character*> characters;
    eng::Vec2 press{270, 480};

    bool Load() {
        game::GameSettings::ForgetInstance();
        eng::Random::Seed(7);
        if (!engine.LoadSceneNow("Arena")) return false;
        for (auto* b : engine.FindAll<game::BotCharacter>()) engine.Destroy(&b->object());
        // The bench reloads on its own schedule: no restart after the player's fall.
        for (auto* f : engine.FindAll<game::FreePlay>()) engine.Destroy(&f->object());
        const eng::SceneObject* bot = runtime.assets().PrefabTemplate("BotCharacter");
        if (!bot) return false;
        // Rivals are made under an inactive holder so that their stand-in brains are in place
        // before the character's components look for them.
        auto* holder = engine.CreateObject("Rivals");
        holder->SetActive(false);
        for (int i = 0; i < 14; ++i) {
            auto* r = eng::Instantiate(bot, holder);
            r->SetName("Rival" + std::to_string(i));
            const float x = -3.0f + float(i % 5) * 1.5f, z = -2.5f + float(i / 5) * 2.5f;
            r->transform().SetPosition({x, 0, z});
            r->AddComponent<CirclingInput>()->phase = float(i) * 0.9f;
            r->AddComponent<NoKick>();
        }
        holder->SetActive(true);
        engine.RunFrameSeconds(0.02);
        characters = engine.FindAll<game::Character>();
        for (auto* c : characters) {
            if (auto* u = dynamic_cast<game::UserCharacter*>(c)) player = u;
            c->LetMove();
            c->FillStack(10);
        }
        if (!player || characters.size() != 15) return false;
        Pointer(eng::RawInput::Type::MouseDown, press);
        engine.RunFrameSeconds(0.02);
        Pointer(eng::RawInput::Type::MouseMove, press + eng::Vec2(0, 30));
        for (int i = 0; i < 100; ++i) Frame();  // every block has jumped on its stack
        return true;
    }
    void Pointer(eng::RawInput::Type type, eng::Vec2 at) {
        eng::RawInput e;
        e.type = type;
        e.position = at;
        engine.System<eng::InputSystem>()->Push(e);
    }
    void Frame() {
        // The finger circles around the joystick's centre.
        if (auto* in = player->object().GetComponent<game::UserCharacterInput>(); in && player->alive()) {
            float a = 1.6f * float(eng::Time::Now());
            Pointer(eng::RawInput::Type::MouseMove,
                    eng::Vec2(in->joystickAnchor.x, in->joystickAnchor.y) + eng::Vec2(std::cos(a), std::sin(a)) * 100.0f);
        }
        engine.RunFrameSeconds(0.02);
    }
    int Carried() const {
        int n = 0;
        for (auto* c : characters)
            if (c->alive()) n += c->height() - 1;
        return n;
    }
};

void BM_GameArenaFrame(benchmark::State& state) {
    auto arena = std::make_unique<Arena>();
    if (!arena->Load()) {
        state.SkipWithError("the arena did not load");
        return;
    }
    gPhysics.seconds = gAnimation.seconds = 0;
    auto mirror = std::make_unique<bench::BulletMirror>();
    gCapture = {mirror.get(), 0, 0};
    double total = 0;
    int frames = 0, sinceLoad = 0;
    long long carried = 0;
    for (auto _ : state) {
        const double captured = gCapture.seconds;
        auto t0 = Clock::now();
        arena->Frame();
        auto t1 = Clock::now();
        const double seconds = std::chrono::duration<double>(t1 - t0).count() - (gCapture.seconds - captured);
        total += seconds;
        state.SetIterationTime(seconds);
        ++frames;
        if (++sinceLoad == 300) {
            state.PauseTiming();
            carried += arena->Carried();
            const double p = gPhysics.seconds, a = gAnimation.seconds;
            gCapture.mirror = nullptr;
            mirror = std::make_unique<bench::BulletMirror>();
            arena.reset();
            arena = std::make_unique<Arena>();
            if (!arena->Load()) {
                state.SkipWithError("the arena did not load again");
                return;
            }
            gPhysics.seconds = p;
            gAnimation.seconds = a;
            gCapture.mirror = mirror.get();
            sinceLoad = 0;
            state.ResumeTiming();
        }
    }
    gCapture.mirror = nullptr;
    if (frames == 0) return;
    const double physics = gPhysics.seconds / frames * 1e6, animation = gAnimation.seconds / frames * 1e6;
    const double frame = total / frames * 1e6;
    state.counters["frame_us"] = frame;
    state.counters["physics_us"] = physics;
    state.counters["animation_us"] = animation;
    state.counters["logic_us"] = frame - physics - animation;
    const double bareUs = gCapture.bareSeconds / frames * 1e6;
    state.counters["bare_us"] = bareUs;
    state.counters["frame/bare"] = bareUs > 0 ? frame / bareUs : 0;
    state.counters["physics/bare"] = bareUs > 0 ? physics / bareUs : 0;
    state.counters["blocks_carried_at_reload"] = carried > 0 ? double(carried) / double(frames / 300) : arena->Carried();
}
BENCHMARK(BM_GameArenaFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace
