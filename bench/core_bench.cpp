// Engine core costs: a busy frame, a frame where few components take per-frame hooks, moving a
// carried stack, event raises and routine resumes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/runtime.h"
#include "engine/core/engine.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"

namespace {

int64_t gHooks = 0;

// Behaviours that take every per-frame hook and do next to nothing in it.
template <int N>
class Busy : public eng::Component {
public:
    void OnCreate() override { ++calls; }
    void OnEnable() override { ++calls; }
    void OnStart() override { ++calls; }
    void OnFrame() override { ++calls; }
    void OnPhysicsStep() override { ++calls; }
    void OnAfterFrame() override { ++calls; }
    void OnDisable() override { ++calls; }
    void OnDestroy() override { gHooks += calls; }
    void OnQuit() override { ++calls; }
    int64_t calls = 0;
};

// 100 roots with 9 children each: 1,000 objects, three behaviours on every one.
void BuildBusyScene(eng::Engine& engine) {
    for (int r = 0; r < 100; ++r) {
        eng::SceneObject* root = engine.CreateObject("Root" + std::to_string(r));
        std::vector<eng::SceneObject*> objects{root};
        for (int c = 0; c < 9; ++c) objects.push_back(engine.CreateObject("Child" + std::to_string(c), root));
        for (eng::SceneObject* o : objects) {
            o->AddComponent<Busy<0>>();
            o->AddComponent<Busy<1>>();
            o->AddComponent<Busy<2>>();
        }
    }
}

// One frame of that scene; the argument is the frame's dt in microseconds.
void BM_FrameOverhead(benchmark::State& state) {
    app::Runtime runtime;
    eng::Engine& engine = runtime.engine();
    BuildBusyScene(engine);
    const int64_t dt = state.range(0);
    engine.RunFrame(dt);  // OnStart for everyone
    engine.RunFrame(dt);
    int64_t steps = 0;
    for (auto _ : state) {
        engine.RunFrame(dt);
        steps += engine.StepsThisFrame();
    }
    state.counters["objects"] = double(engine.ObjectCount());
    state.counters["steps/frame"] = benchmark::Counter(double(steps), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrameOverhead)->ArgName("dt_us")->Arg(16667)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Behaviours that only take lifecycle hooks, as most of a scene's components do.
class Quiet : public eng::Component {
public:
    void OnCreate() override { ++calls; }
    void OnStart() override { ++calls; }
    void OnDestroy() override { gHooks += calls; }
    int64_t calls = 0;
};

// The same 1,000 objects and 3,000 components, but only one object in ten has a behaviour that
// takes the per-frame hooks; the rest carry three quiet ones.
void BM_FrameSparseHooks(benchmark::State& state) {
    app::Runtime runtime;
    eng::Engine& engine = runtime.engine();
    for (int r = 0; r < 100; ++r) {
        eng::SceneObject* root = engine.CreateObject("Root" + std::to_string(r));
        std::vector<eng::SceneObject*> objects{root};
        for (int c = 0; c < 9; ++c) objects.push_back(engine.CreateObject("Child" + std::to_string(c), root));
        for (size_t i = 0; i < objects.size(); ++i) {
            if (i == 0) {
                objects[i]->AddComponent<Busy<0>>();
            } else {
                objects[i]->AddComponent<Quiet>();
            }
            objects[i]->AddComponent<Quiet>();
            objects[i]->AddComponent<Quiet>();
        }
    }
    engine.RunFrame(20000);
    engine.RunFrame(20000);
    for (auto _ : state) engine.RunFrame(20000);
    state.counters["objects"] = double(engine.ObjectCount());
}
BENCHMARK(BM_FrameSparseHooks)->Unit(benchmark::kMicrosecond);

// A carrier moved several times per step with a stack of blocks on it, each block with its
// parts, and then every transform's stamp and pose read once, as the physics sync does.
void BM_MoveCarriedStack(benchmark::State& state) {
    app::Runtime runtime;
    eng::Engine& engine = runtime.engine();
    const int blocks = int(state.range(0));
    eng::SceneObject* carrier = engine.CreateObject("Carrier");
    std::vector<eng::Transform*> all{&carrier->transform()};
    eng::SceneObject* below = carrier;
    for (int b = 0; b < blocks; ++b) {
        eng::SceneObject* block = engine.CreateObject("Block", below);
        block->transform().SetLocalPosition({0, 1, 0});
        all.push_back(&block->transform());
        for (int p = 0; p < 4; ++p) {
            eng::SceneObject* part = engine.CreateObject("Part", block);
            part->transform().SetLocalPosition({0.1f * float(p), 0, 0});
            all.push_back(&part->transform());
        }
        below = block;
    }
    float x = 0;
    uint64_t sum = 0;
    for (auto _ : state) {
        for (int m = 0; m < 4; ++m) carrier->transform().SetLocalPosition({x += 0.01f, 0, 0});
        for (eng::Transform* t : all) sum += t->ChangeStamp() + uint64_t(t->Position().x);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["transforms"] = double(all.size());
}
BENCHMARK(BM_MoveCarriedStack)->ArgName("blocks")->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

class Listener : public eng::Component {
public:
    void OnValue(int v) { sum += v; }
    int64_t sum = 0;
};

void BM_EventRaise10(benchmark::State& state) {
    app::Runtime runtime;
    eng::Engine& engine = runtime.engine();
    eng::Event<int> event;
    std::vector<Listener*> listeners;
    for (int i = 0; i < 10; ++i) {
        auto* l = engine.CreateObject("Listener")->AddComponent<Listener>();
        event.Subscribe(l, &Listener::OnValue);
        listeners.push_back(l);
    }
    int v = 0;
    for (auto _ : state) event.Raise(++v);
    int64_t total = 0;
    for (auto* l : listeners) total += l->sum;
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * 10);  // handler calls
}
BENCHMARK(BM_EventRaise10);

eng::Routine Spin() {
    while (true) co_await eng::NextFrame();
}

class RoutineOwner : public eng::Component {};

// Frames in which every routine resumes once; items are resumes, so the per-item time is the
// cost of one resume (the frame's own overhead for ten objects is folded in).
void BM_RoutineResume(benchmark::State& state) {
    app::Runtime runtime;
    eng::Engine& engine = runtime.engine();
    const int routines = int(state.range(0));
    std::vector<RoutineOwner*> owners;
    for (int i = 0; i < 10; ++i) owners.push_back(engine.CreateObject("Owner")->AddComponent<RoutineOwner>());
    for (int i = 0; i < routines; ++i) owners[size_t(i) % owners.size()]->StartRoutine(Spin());
    engine.RunFrame(16667);
    for (auto _ : state) engine.RunFrame(16667);
    state.SetItemsProcessed(state.iterations() * routines);
    state.counters["per_resume"] = benchmark::Counter(double(routines),
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResume)->ArgName("routines")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
