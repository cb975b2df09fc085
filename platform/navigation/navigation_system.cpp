/*
 * Holds the mesh built for the current scene and answers path queries against it, either at once
 * or through a queue. PathAgent adds requests with Enqueue and keeps the returned serial;
 * ServicePump later takes the due ones, checks that serial against the agent and calls back. The
 * serial is what ties the two sides together: a request whose agent holds another number is
 * dropped. Without a mesh, queries still answer, with an error.
 */
#include "platform/navigation/navigation_system.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <iterator>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "platform/navigation/nav_input.h"
#include "platform/navigation/path_agent.h"

namespace eng {

NavigationSystem::NavigationSystem(Engine& engine, const Project& project) : engine_(engine), project_(project) {}

NavigationSystem::~NavigationSystem() = default;

NavigationSystem* NavigationSystem::Current() {
    Engine* e = Engine::Current();
    return e ? e->System<NavigationSystem>() : nullptr;
}

void NavigationSystem::AfterSceneLoad() { Rebuild(); }

bool NavigationSystem::Rebuild() {
    const auto started = std::chrono::steady_clock::now();
    // Dropped before anything else, so a failed build leaves no mesh rather than one from the
    // previous objects.
    mesh_.reset();
    const NavigationSettings* settings = engine_.FindFirst<NavigationSettings>();
    config_ = settings ? settings->ToConfig() : NavigationConfig{};
    const std::string& scene = engine_.ActiveSceneName();

    NavInput input = CollectNavInput(engine_, project_, config_);
    for (const std::string& name : input.skippedObjects)
        Log::Warning("navigation: '", name, "' has a non-finite or far-out pose or size; left out of the mesh");
    // A scene without walkable ground (a menu) simply has no mesh. Only a scene that asks for
    // navigation, or has ground to walk on, is expected to end up with polygons.
    const bool expected = settings != nullptr || input.WalkableTriangleCount() > 0;
    if (settings)
        for (const std::string& name : input.unknownLayers)
            Log::Warning("navigation: scene '", scene, "': walkable layer '", name, "' is not a project layer");

    std::string why;
    mesh_ = NavMesh::Build(input, config_, &why);
    lastBuildMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    if (!mesh_) {
        if (expected)
            Log::Error("navigation: scene '", scene, "' has no navigation mesh: ", why);
        else
            Log::Debug("navigation: scene '", scene, "' has no walkable ground");
        return false;
    }
    Log::Debug("navigation: scene '", scene, "': ", mesh_->PolygonCount(), " polygons from ", input.TriangleCount(),
               " triangles and ", input.Holes().size(), " holes in ", lastBuildMs_, " ms");
    return true;
}

PathResult NavigationSystem::FindPath(Vec3 from, Vec3 to) {
    return mesh_ ? mesh_->FindPath(from, to) : PathResult::Error();
}

PathResult NavigationSystem::FindRandomPath(Vec3 from, int cost) {
    return mesh_ ? mesh_->FindRandomPath(from, cost) : PathResult::Error();
}

size_t NavigationSystem::PendingRequests() const { return queue_.size(); }

uint64_t NavigationSystem::Enqueue(PathAgent& agent, bool random, Vec3 from, Vec3 to, int cost,
                                   PathCallback callback) {
    Request r;
    r.agent = Ref<PathAgent>(&agent);
    // Serials start at 1, which leaves 0 free to mean "no request" in PathAgent.
    r.serial = nextSerial_++;
    r.frame = Time::Frame();
    r.random = random;
    r.from = from;
    r.to = to;
    r.cost = cost;
    r.callback = std::move(callback);
    queue_.push_back(std::move(r));
    return queue_.back().serial;
}

// Finds nothing when the pump has already moved the request into its batch; the serial check there
// drops it instead.
void NavigationSystem::Forget(uint64_t serial) {
    auto it = std::find_if(queue_.begin(), queue_.end(), [serial](const Request& r) { return r.serial == serial; });
    if (it != queue_.end()) queue_.erase(it);
}

void NavigationSystem::ServicePump() {
    // Only what was issued before this frame: requests made during the pump (a callback
    // asking for its next leg, another service's completion) wait for the next frame.
    const int64_t frame = Time::Frame();
    // The queue is in issue order, so the due requests form a prefix: with frames 7, 7, 8 in frame
    // 8, the first two are taken and the third stays.
    auto due = std::find_if(queue_.begin(), queue_.end(), [frame](const Request& r) { return r.frame >= frame; });
    if (due == queue_.begin()) return;
    // Moved out before any callback runs, because a callback can add to or erase from queue_,
    // which would invalidate iterators into it.
    std::vector<Request> batch(std::make_move_iterator(queue_.begin()), std::make_move_iterator(due));
    queue_.erase(queue_.begin(), due);

    for (Request& r : batch) {
        PathAgent* agent = r.agent.get();
        // Cancelled or replaced while waiting (also by an earlier callback of this batch).
        if (!agent || agent->pending_ != r.serial) continue;
        // Cleared before the callback, which may start a new path and store a new serial here;
        // clearing afterwards would lose that request. A request dropped on the next line also
        // stops counting as pending.
        agent->pending_ = 0;
        if (!agent->IsActiveAndEnabled() || !r.callback) continue;
        const PathResult result = r.random ? FindRandomPath(r.from, r.cost) : FindPath(r.from, r.to);
        // A throwing callback is reported against its agent, and the rest of the batch is still
        // served.
        try {
            r.callback(result);
        } catch (const std::exception& e) {
            Engine::ReportFailure(agent, "path callback", e.what());
        } catch (...) {
            Engine::ReportFailure(agent, "path callback", "unknown exception");
        }
    }
}

}  // namespace eng
