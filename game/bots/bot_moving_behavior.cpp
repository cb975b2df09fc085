#include "game/bots/bot_moving_behavior.h"

#include <utility>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace game {

namespace {
// Closer than this to a waypoint counts as having reached it. Waypoints lie on the floor at
// height 0 and the bot's origin is at its feet, so on the floor this is a horizontal test.
constexpr float kReachedDistance = 0.1f;
constexpr float kShortestDirection = 0.00001f;
}  // namespace

void BotMovingBehavior::OnCreate() { pathAgent_ = GetComponent<eng::PathAgent>(); }

void BotMovingBehavior::Clear() {
    path = nullptr;
    isActive = true;
}

eng::Vec3 BotMovingBehavior::DoMove() {
    if (!isActive) return eng::Vec3::Zero();
    CheckTarget();
    // A listener may have restarted this same behaviour while CheckTarget ended it; the
    // restarted run then goes on in this frame.
    if (!isActive) return eng::Vec3::Zero();
    const eng::Vec3 direction = GetSteering();
    TickTimers();
    return direction;
}

void BotMovingBehavior::SetPath(Waypoints foundPath) {
    if (!foundPath || foundPath->size() < 2) {
        OnCompleted.Raise(false);
        return;
    }
    path = std::move(foundPath);
    waypointIndex = 1;
}

void BotMovingBehavior::Complete(bool success) {
    isActive = false;
    OnCompleted.Raise(success);
}

eng::Vec3 BotMovingBehavior::GetSteering() {
    if (!path) return eng::Vec3::Zero();
    return SteerToWaypoint();
}

eng::Vec3 BotMovingBehavior::SteerToWaypoint() {
    eng::Vec3 waypoint = GetCurrentWaypoint();
    const eng::Vec3 position = transform().Position();
    if (eng::Distance(position, waypoint) < kReachedDistance) waypoint = AdvanceWaypoint();
    eng::Vec3 d = position - waypoint;
    const float length = d.Magnitude();
    d = length < kShortestDirection ? eng::Vec3::Zero() : d / length;
    d.y = 0;
    return d;
}

eng::Vec3 BotMovingBehavior::GetCurrentWaypoint() {
    if (!path || waypointIndex < 0 || waypointIndex >= int(path->size())) return eng::Vec3::Zero();
    const eng::Vec3& p = (*path)[size_t(waypointIndex)];
    return {p.x, 0, p.z};
}

eng::Vec3 BotMovingBehavior::AdvanceWaypoint() {
    // Every second point: the service's points are dense and evenly spaced, so steering to
    // every other one keeps the heading steady without missing a turn.
    waypointIndex += 2;
    if (!path || waypointIndex >= int(path->size())) {
        OnPathEnd();
        // A route installed by OnPathEnd, or the old one left in place, runs from its start.
        waypointIndex = 0;
    }
    // A point two units ahead along the travel direction, so the bot keeps its heading in
    // the frame in which it reaches a waypoint.
    return transform().Position() - transform().Forward() * 2.0f;
}

eng::Routine BotMovingBehavior::ApplyFoundPath(eng::PathResult foundPath) {
    co_await eng::EndOfFrame();
    if (foundPath.error) {
        Complete(false);
        co_return;
    }
    BeforePathApplied();
    SetPath(foundPath.points);
    AfterPathApplied(foundPath);
}

}  // namespace game
