// Base of a bot's movement behaviours (gathering, pursuing, wandering). It follows the
// waypoint list that a path request produced and turns it into a moving direction in the
// character convention: the returned axis points from the waypoint to the bot, because a
// character travels along minus its forward axis; the zero vector keeps the present heading.
//
// A concrete behaviour decides where to go: it asks pathAgent() for routes, installs the
// results with SetPath, gives up or re-plans in CheckTarget, advances its own timers in
// TickTimers and says what happens at the end of a route in OnPathEnd. OnCompleted may be
// raised more than once for one run (a failed SetPath does not end it, and a late result may
// report on a later run), so a listener treats every raise as the end of the run it follows.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "platform/navigation/path_agent.h"
#include "platform/navigation/path_result.h"

namespace game {

class BotMovingBehavior : public eng::Component {
public:
    using Waypoints = std::shared_ptr<const std::vector<eng::Vec3>>;

    // True: the run ended normally (goal reached, lost or given up); false: it failed.
    eng::Event<bool> OnCompleted;

    // ---- run-time state ----
    // The list as the path service delivered it: shared, never copied or changed here.
    Waypoints path;
    int waypointIndex = 0;  // the waypoint being steered to
    bool isActive = false;  // steers while set; Clear sets it, Complete clears it

    // The one agent of the bot's object, shared by all its behaviours, so that a request of
    // one cancels a pending request of another. Empty when the object has none.
    eng::PathAgent* pathAgent() const { return pathAgent_.get(); }
    void pathAgent(eng::PathAgent* agent) { pathAgent_ = agent; }

    // The moving direction for this frame; always horizontal. Called at most once a frame,
    // on the bot's current behaviour only.
    eng::Vec3 DoMove();

    // Installs a found route, followed from its second point (the first is where the bot
    // stood). Fewer than 2 points, or none, is a failure report that leaves the run as it
    // was: OnCompleted(false) is raised and path, waypointIndex and isActive keep their values.
    void SetPath(Waypoints foundPath);
    // Ends the run, then reports it. The path stays in place until the next Clear.
    void Complete(bool success);

    // ---- virtual slots, in this order (the creation step is OnCreate) ----
    // Takes the agent of the behaviour's own object.
    void OnCreate() override;
    // Starts or restarts a run without a route. Concrete behaviours drop their own run state
    // here and at once select a target or request a route.
    virtual void Clear();
    // Per frame, before steering: may end the run or re-plan. Nothing here.
    virtual void CheckTarget() {}
    // Per frame, after steering. Nothing here.
    virtual void TickTimers() {}
    // The bot has passed the last waypoint it steers to.
    virtual void OnPathEnd() = 0;

protected:
    // A completion callback for pathAgent() that reaches this behaviour only while it exists:
    // an answer that arrives after the bot's object is gone is dropped.
    template <class B>
    eng::PathCallback PathCallbackTo(void (B::*onFound)(const eng::PathResult&)) {
        eng::Ref<B> self(static_cast<B*>(this));
        return [self, onFound](const eng::PathResult& result) {
            if (B* b = self.get()) (b->*onFound)(result);
        };
    }

    // Installs one answer at the end of the frame it arrived in, after every component's frame
    // work, on whatever run is going on then; it stops with the component. An error ends the
    // run as failed; otherwise BeforePathApplied, SetPath and AfterPathApplied run in turn.
    eng::Routine ApplyFoundPath(eng::PathResult foundPath);
    virtual void BeforePathApplied() {}
    virtual void AfterPathApplied(const eng::PathResult&) {}

    // The steps of DoMove.
    eng::Vec3 GetSteering();
    eng::Vec3 SteerToWaypoint();
    eng::Vec3 GetCurrentWaypoint();
    eng::Vec3 AdvanceWaypoint();

private:
    eng::Ref<eng::PathAgent> pathAgent_;
};

}  // namespace game
