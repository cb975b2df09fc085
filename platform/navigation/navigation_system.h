// Path-finding for the bots: the navigation mesh of the current scene and the queue of path
// requests issued through PathAgent components.
//
// The mesh is built once per scene load, right after the new scene's objects exist (before
// any OnStart), from the scene's NavigationSettings (defaults without one). Requests are
// answered in the service pump of the frame after they were issued; see PathAgent.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/engine_system.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/navigation_settings.h"
#include "platform/navigation/path_result.h"

namespace eng {

class Engine;
class Project;
class PathAgent;

class NavigationSystem : public EngineSystem {
public:
    // Walkable layers are named in the project.
    NavigationSystem(Engine& engine, const Project& project);
    ~NavigationSystem() override;

    // The system of the current engine (null outside one).
    static NavigationSystem* Current();

    void ServicePump() override;
    void AfterSceneLoad() override;

    // Builds the mesh again from the objects in the world now (a scene load does this by
    // itself). True when the new mesh has polygons; without, there is no mesh and every
    // request is answered with an error.
    bool Rebuild();
    bool HasMesh() const { return mesh_ != nullptr; }
    NavMesh* Mesh() { return mesh_.get(); }
    // The settings of the last build.
    const NavigationConfig& Config() const { return config_; }
    double LastBuildMilliseconds() const { return lastBuildMs_; }

    // Immediate answers, for tools, tests and benchmarks; bots go through PathAgent.
    PathResult FindPath(Vec3 from, Vec3 to);
    PathResult FindRandomPath(Vec3 from, int cost);

    // Requests waiting for a pump, replaced and cancelled ones excluded.
    size_t PendingRequests() const;

private:
    friend class PathAgent;
    struct Request {
        Ref<PathAgent> agent;
        uint64_t serial = 0;
        int64_t frame = 0;  // frame in which it was issued
        bool random = false;
        Vec3 from{}, to{};
        int cost = 0;
        PathCallback callback;
    };
    uint64_t Enqueue(PathAgent& agent, bool random, Vec3 from, Vec3 to, int cost, PathCallback callback);
    void Forget(uint64_t serial);

    Engine& engine_;
    const Project& project_;
    std::unique_ptr<NavMesh> mesh_;
    NavigationConfig config_;
    double lastBuildMs_ = 0;
    std::vector<Request> queue_;  // issue order
    uint64_t nextSerial_ = 1;
};

}  // namespace eng
