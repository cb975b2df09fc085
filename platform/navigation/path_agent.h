// A bot's handle on path-finding, shared by all its behaviours.
//
// Requests are answered asynchronously: in the service pump (phase 2) of the next frame, in
// the order they were issued; one issued inside the pump (a callback asking for the next leg)
// waits for the following frame. An agent has at most one request pending: a new one replaces
// it, and a replaced or cancelled request never calls back. Nothing is delivered to an agent
// that is destroyed, disabled or inactive when its turn comes (the request is dropped).
#pragma once

#include <cstdint>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "platform/navigation/path_result.h"

namespace eng {

class PathAgent : public Component {
public:
    // The requests are virtual so that a test can stand in a scripted agent for the service.
    // From one point to another; both are snapped to the navigation mesh.
    virtual void StartPath(Vec3 from, Vec3 to, PathCallback callback);
    // A walk from `from` in a random direction of about cost / 1000 world units.
    virtual void StartRandomPath(Vec3 from, int cost, PathCallback callback);
    // Forgets the pending request, if any; its callback is never called.
    virtual void Cancel();
    bool HasPendingRequest() const { return pending_ != 0; }

protected:
    void OnDestroy() override;

private:
    friend class NavigationSystem;
    uint64_t pending_ = 0;  // serial of the pending request, 0 when none
};

}  // namespace eng
