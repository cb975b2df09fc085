/*
 * Turns an agent's calls into queue entries of the NavigationSystem found through its object's
 * world. Both start methods cancel first, then store the new serial in pending_. With no system to
 * ask, they log a warning and the callback is dropped.
 */
#include "platform/navigation/path_agent.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "platform/navigation/navigation_system.h"

namespace eng {

ENG_COMPONENT(PathAgent);

namespace {
NavigationSystem* SystemOf(const Component& c) {
    Engine* e = c.object().World();
    return e ? e->System<NavigationSystem>() : nullptr;
}
}  // namespace

void PathAgent::StartPath(Vec3 from, Vec3 to, PathCallback callback) {
    Cancel();
    if (NavigationSystem* s = SystemOf(*this)) {
        pending_ = s->Enqueue(*this, false, from, to, 0, std::move(callback));
    } else {
        Log::Warning("'", object().Name(), "' PathAgent: path request outside a running world; ignored");
    }
}

void PathAgent::StartRandomPath(Vec3 from, int cost, PathCallback callback) {
    Cancel();
    if (NavigationSystem* s = SystemOf(*this)) {
        pending_ = s->Enqueue(*this, true, from, {}, cost, std::move(callback));
    } else {
        Log::Warning("'", object().Name(), "' PathAgent: path request outside a running world; ignored");
    }
}

void PathAgent::Cancel() {
    if (pending_ == 0) return;
    if (NavigationSystem* s = SystemOf(*this)) s->Forget(pending_);
    // Needed even if Forget found nothing: a request already in the pump's batch is skipped
    // because its serial no longer matches.
    pending_ = 0;
}

void PathAgent::OnDestroy() { Cancel(); }

}  // namespace eng
