// The navigation mesh's input: the bytes are a scene (navigation settings and the colliders the
// mesh is built from) in a copy of the game's assets. The load builds the mesh as every level
// load does; then paths are asked for between the scene's objects, straight away and through
// the scene's path agents, whose answers come in the next frame's service pump.
#include <algorithm>
#include <vector>

#include "engine/core/engine.h"
#include "fuzz/game_runtime.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/path_agent.h"

namespace {

void CheckResult(const eng::PathResult& r) {
    fuzz::Require(r.points != nullptr, "a path result always has a point list");
    if (r.error) fuzz::Require(r.points->empty(), "a failed path has no points");
    else fuzz::Require(r.points->size() >= 2, "a path has a start and an end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::GameRuntime* world = [] {
        fuzz::Quiet();
        return new fuzz::GameRuntime("navigation");
    }();
    eng::Engine& engine = world->engine();
    world->LoadEmpty();
    world->dir.Write("scenes/Fuzz.json", data, size);
    if (!engine.LoadSceneNow("Fuzz")) return 0;
    eng::NavigationSystem& nav = *engine.System<eng::NavigationSystem>();

    std::vector<eng::Vec3> points{{0, 0, 0}};
    for (eng::SceneObject* root : engine.Roots()) {
        if (points.size() >= 6) break;
        points.push_back(root->transform().Position());
    }
    for (size_t i = 0; i < points.size(); ++i) {
        CheckResult(nav.FindPath(points[i], points[(i + 1) % points.size()]));
        CheckResult(nav.FindRandomPath(points[i], int(500 * (i + 1))));
    }

    std::vector<eng::PathAgent*> agents = engine.FindAll<eng::PathAgent>();
    agents.resize(std::min<size_t>(agents.size(), 4));
    for (size_t i = 0; i < agents.size(); ++i) {
        const eng::Vec3 from = agents[i]->object().transform().Position();
        if (i % 2 == 0) agents[i]->StartPath(from, points[i % points.size()], CheckResult);
        else agents[i]->StartRandomPath(from, 3000, CheckResult);
    }
    engine.RunFrameSeconds(1.0 / 60);
    engine.RunFrameSeconds(1.0 / 60);
    return 0;
}
