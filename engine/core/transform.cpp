/*
 * Keeps the transform hierarchy and converts between local and world poses. The local pose is what
 * is stored; the world pose is a cache, rebuilt on demand from the ancestors. Setters write the
 * local pose and then mark the subtree dirty, and world readers call UpdateWorld before they use
 * the cache. World setters first convert their input into the parent's space and then go through
 * the local setters.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace eng {

namespace {
// Shared by all transforms, so no two markings get the same stamp. It is incremented before use,
// which leaves 0 for a transform that was never marked.
uint64_t gStamp = 0;

// Handles parents scaled to almost nothing on an axis: positions fall back to 0 there, while
// SetParent falls back to the world scale.
float SafeDiv(float a, float b, float fallback) { return std::fabs(b) < 1e-12f ? fallback : a / b; }
Vec3 InverseScale(Vec3 v, Vec3 s) {
    return {SafeDiv(v.x, s.x, 0.0f), SafeDiv(v.y, s.y, 0.0f), SafeDiv(v.z, s.z, 0.0f)};
}
}  // namespace

Transform* Transform::Child(int index) const {
    if (index < 0 || index >= int(children_.size())) return nullptr;
    return children_[size_t(index)];
}

Transform* Transform::FindChild(std::string_view name) const {
    for (Transform* c : children_)
        if (c->object().Name() == name) return c;
    return nullptr;
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

int Transform::SiblingIndex() const {
    if (!parent_) return 0;
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return int(it - parent_->children_.begin());
}

// Doesn't unlink from a former parent, so DetachRaw has to come first or the old child list would
// still hold this transform. A negative or too large index appends: with three children, 3 inserts
// at the end and 4 is appended.
void Transform::AttachRaw(Transform* parent, int index) {
    parent_ = parent;
    if (!parent) return;
    if (index < 0 || index > int(parent->children_.size())) parent->children_.push_back(this);
    else parent->children_.insert(parent->children_.begin() + index, this);
    // The world pose now follows the new parent; a clean subtree under a dirty parent would also
    // be passed over by the parent's next move.
    MarkWorldDirty();
}

void Transform::DetachRaw() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
    if (parent == parent_) return;
    SceneObject& self = object();
    if (self.IsDestroyed()) return;
    if (parent) {
        // A cycle would leave UpdateWorld and Root climbing parents without end.
        if (parent->IsChildOf(*this)) {
            Log::Warning("SetParent: '", parent->object().Name(), "' is '", self.Name(),
                         "' or one of its descendants; ignored");
            return;
        }
        if (parent->object().IsDestroyed()) return;
        if (parent->object().InWorld() != self.InWorld()) {
            Log::Warning("SetParent: '", self.Name(), "' and '", parent->object().Name(),
                         "' do not belong to the same world; ignored");
            return;
        }
    }
    // The world pose has to be read before the links change, because it is computed through the
    // old parent.
    Vec3 wp = Position();
    Quat wr = Rotation();
    Vec3 ws = LossyScale();
    Transform* former = parent_;
    DetachRaw();
    AttachRaw(parent);
    if (keepWorld) {
        if (parent_) {
            Vec3 ps = parent_->LossyScale();
            Quat pr = parent_->Rotation();
            // For example, world x 10 under an unrotated parent at x 4 with scale 2 gives local x
            // (10 - 4) / 2 = 3, and a world scale of 1 becomes a local scale of 0.5.
            localPosition_ = InverseScale(pr.Inverse() * (wp - parent_->Position()), ps);
            localRotation_ = (pr.Inverse() * wr).Normalized();
            localScale_ = {SafeDiv(ws.x, ps.x, ws.x), SafeDiv(ws.y, ps.y, ws.y), SafeDiv(ws.z, ps.z, ws.z)};
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
    }
    // AttachRaw returns before marking when the parent is null, so a detach relies on this call.
    MarkWorldDirty();
    // Comes before HierarchyChanged, so the active flags already match the new parent when the
    // world is told.
    self.RecomputeActive();
    if (Engine* world = self.World()) world->HierarchyChanged(self, former);
}

// Of two writes in a row, the first marks the whole subtree, while the second renews only this
// transform's stamp and skips the children that are still dirty.
void Transform::MarkWorldDirty() {
    worldDirty_ = true;
    changeStamp_ = ++gStamp;
    // A dirty child has not been read since its stamp last moved, and neither has anything below
    // it, so their stamps already differ from whatever a reader holds.
    for (Transform* c : children_)
        if (!c->worldDirty_) c->MarkWorldDirty();
}

void Transform::UpdateWorld() const {
    if (!worldDirty_) return;
    if (parent_) {
        // The climb stops at the first clean ancestor, since everything above a clean transform is
        // clean too.
        parent_->UpdateWorld();
        worldRotation_ = parent_->worldRotation_ * localRotation_;
        worldScale_ = Scale(parent_->worldScale_, localScale_);
        // The reverse of the conversion in SetParent: parent x 4, scale 2 and local x 3 give 4 + 2
        // * 3 = 10.
        worldPosition_ = parent_->worldPosition_ +
                         parent_->worldRotation_ * Scale(parent_->worldScale_, localPosition_);
    } else {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    worldDirty_ = false;
}

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    MarkWorldDirty();
}
void Transform::SetLocalRotation(Quat q) {
    // Normalizing here keeps rounding errors from building up over repeated Rotate calls.
    localRotation_ = q.Normalized();
    MarkWorldDirty();
}
void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    MarkWorldDirty();
}
// Writes both parts before marking, so the subtree is walked once and not twice.
void Transform::SetLocalPose(Vec3 p, Quat q) {
    localPosition_ = p;
    localRotation_ = q.Normalized();
    MarkWorldDirty();
}

Vec3 Transform::Position() const {
    UpdateWorld();
    return worldPosition_;
}
Quat Transform::Rotation() const {
    UpdateWorld();
    return worldRotation_;
}
Vec3 Transform::LossyScale() const {
    UpdateWorld();
    return worldScale_;
}

// On an axis where the parent's scale is near zero the local position becomes 0, so the result
// lies at the parent's own position along that axis.
void Transform::SetPosition(Vec3 p) {
    if (!parent_) return SetLocalPosition(p);
    Vec3 ps = parent_->LossyScale();
    SetLocalPosition(InverseScale(parent_->Rotation().Inverse() * (p - parent_->Position()), ps));
}

void Transform::SetRotation(Quat q) {
    if (!parent_) return SetLocalRotation(q);
    SetLocalRotation(parent_->Rotation().Inverse() * q);
}

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
    if (!parent_) return SetLocalPose(p, q);
    Vec3 ps = parent_->LossyScale();
    Quat pr = parent_->Rotation();
    SetLocalPose(InverseScale(pr.Inverse() * (p - parent_->Position()), ps), pr.Inverse() * q);
}

void Transform::RotateAround(Vec3 point, Vec3 axis, float degrees) {
    Quat q = Quat::AngleAxis(degrees, axis);
    Vec3 p = Position();
    // Multiplying q on the left turns in world space, whereas Rotate multiplies on the right to
    // turn about a local axis. A half turn about Y through the origin takes (1, 0, 0) to (-1, 0,
    // 0).
    SetPositionAndRotation(point + q * (p - point), q * Rotation());
}

void Transform::Rotate(Vec3 localAxis, float degrees) {
    SetLocalRotation(localRotation_ * Quat::AngleAxis(degrees, localAxis));
}

void Transform::LookAt(Vec3 target, Vec3 worldUp) {
    Vec3 d = target - Position();
    // A target at the transform's own position gives no direction, so the rotation is kept.
    if (d.IsZero()) return;
    SetRotation(Quat::LookRotation(d, worldUp));
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    UpdateWorld();
    return worldPosition_ + worldRotation_ * Scale(worldScale_, local);
}

// Undoes TransformPoint in reverse order: translation, then rotation, then scale. An axis scaled
// to almost nothing can't be recovered and gives 0.
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    UpdateWorld();
    return InverseScale(worldRotation_.Inverse() * (world - worldPosition_), worldScale_);
}

}  // namespace eng
