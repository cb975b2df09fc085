// Position, rotation and scale of a scene object in its parent, with the hierarchy.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace eng {

class SceneObject;

class Transform {
public:
    explicit Transform(SceneObject* owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& object() const { return *owner_; }

    // Hierarchy.
    Transform* Parent() const { return parent_; }
    int ChildCount() const { return int(children_.size()); }
    Transform* Child(int index) const;  // null when out of range
    Transform* FindChild(std::string_view name) const;  // first direct child with that name
    const std::vector<Transform*>& Children() const { return children_; }
    Transform& Root();
    bool IsChildOf(const Transform& ancestor) const;  // true for itself too
    int SiblingIndex() const;
    // Detach with nullptr. With keepWorld the world position, rotation and scale stay.
    void SetParent(Transform* parent, bool keepWorld = true);

    // Local pose.
    Vec3 LocalPosition() const { return localPosition_; }
    Quat LocalRotation() const { return localRotation_; }
    Vec3 LocalScale() const { return localScale_; }
    Vec3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat q);
    void SetLocalScale(Vec3 s);
    void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(Quat::Euler(e)); }
    void SetLocalPose(Vec3 p, Quat q);

    // World pose, always current.
    Vec3 Position() const;
    Quat Rotation() const;
    Vec3 LossyScale() const;
    Vec3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }
    void SetPositionAndRotation(Vec3 p, Quat q);

    Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
    Vec3 Right() const { return Rotation() * Vec3::Right(); }
    Vec3 Up() const { return Rotation() * Vec3::Up(); }

    // Turns about a world axis through `point`; the position swings round with the turn.
    void RotateAround(Vec3 point, Vec3 axis, float degrees);
    // Turns in place about an axis given in the object's own frame.
    void Rotate(Vec3 localAxis, float degrees);
    void Translate(Vec3 worldDelta) { SetPosition(Position() + worldDelta); }
    // Turns forward towards target with up as close to worldUp as possible.
    void LookAt(Vec3 target, Vec3 worldUp = Vec3::Up());

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }
    Vec3 InverseTransformDirection(Vec3 world) const { return Rotation().Inverse() * world; }

    // Bumped whenever the world pose of this transform changes (own or an ancestor's write).
    // Reading it brings the world pose up to date: a move stops marking at a transform that is
    // already dirty, which is only sound if nobody has seen that transform since it became so.
    uint64_t ChangeStamp() const {
        UpdateWorld();
        return changeStamp_;
    }

private:
    friend class SceneObject;
    friend class Engine;
    friend class ObjectBuilder;
    void MarkWorldDirty();
    void UpdateWorld() const;
    void AttachRaw(Transform* parent, int index = -1);  // keeps the local pose
    void DetachRaw();

    SceneObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;

    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};

    // A dirty transform has only dirty descendants; ChangeStamp and the world-pose readers clean
    // a transform together with its ancestors, which keeps that true.
    mutable bool worldDirty_ = true;
    mutable Vec3 worldPosition_{};
    mutable Quat worldRotation_{};
    mutable Vec3 worldScale_{1, 1, 1};
    uint64_t changeStamp_ = 0;
};

}  // namespace eng
