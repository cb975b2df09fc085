/*
 * Keeps a scene object's place in the tree, its active state and its components. Parent and child
 * lookups go through the transform, which holds the links. The effective active state is cached
 * per object, so a change walks the affected subtree first and then reports all the flipped
 * objects to the world in one call.
 */
#include "engine/core/scene_object.h"

#include "engine/core/engine.h"
#include "engine/core/object_path.h"

namespace eng {

std::vector<SceneObject*> ObjectTree::Roots() const {
    std::vector<SceneObject*> out;
    for (const auto& o : objects)
        if (!o->Parent()) out.push_back(o.get());
    return out;
}

SceneObject::SceneObject(std::string name) : name_(std::move(name)), transform_(this) {}

// Marking the components first makes the GetComponent lookups pass over them while they are being
// freed.
SceneObject::~SceneObject() {
    // Children are owned by the world (or the template store) and freed with it; only unlink.
    for (const auto& c : components_) c->destroyed_ = true;
}

SceneObject* SceneObject::Parent() const {
    Transform* p = transform_.Parent();
    return p ? &p->object() : nullptr;
}

SceneObject* SceneObject::Child(int index) const {
    Transform* c = transform_.Child(index);
    return c ? &c->object() : nullptr;
}

SceneObject* SceneObject::FindChild(std::string_view name) const {
    Transform* c = transform_.FindChild(name);
    return c ? &c->object() : nullptr;
}

SceneObject* SceneObject::FindDescendant(std::string_view path) const {
    const SceneObject* o = this;
    if (path.empty()) return const_cast<SceneObject*>(o);
    ForEachPathPart(path, [&](std::string_view name) {
        // A missing name leaves o null and returns false to end the walk, as another step would
        // call FindChild on null.
        o = o->FindChild(name);
        return o != nullptr;
    });
    return const_cast<SceneObject*>(o);
}

void SceneObject::SetActive(bool active) {
    if (destroyed_ || destroying_ || activeSelf_ == active) return;
    activeSelf_ = active;
    RecomputeActive();
}

void SceneObject::RecomputeActive() {
    const SceneObject* parent = Parent();
    bool now = activeSelf_ && (parent ? parent->activeInHierarchy_ : true);
    if (now == activeInHierarchy_) return;

    // Pre-order walk over the part of the subtree whose state flips.
    std::vector<SceneObject*> changed;
    std::vector<SceneObject*> stack{this};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        const SceneObject* p = o->Parent();
        bool value = o->activeSelf_ && (p ? p->activeInHierarchy_ : true);
        // An object whose state stays the same shields its whole subtree: under a parent being
        // switched off, a child that was already off is skipped with everything below it.
        if (o != this && value == o->activeInHierarchy_) continue;
        o->activeInHierarchy_ = value;
        changed.push_back(o);
        const auto& kids = o->transform_.Children();
        // Pushed in reverse so that the first child is popped first. Parents are updated before
        // their children, whose value depends on them.
        for (size_t i = kids.size(); i-- > 0;) stack.push_back(&kids[i]->object());
    }
    if (!world_ || destroyed_ || destroying_) return;
    if (now) world_->ObjectsActivated(changed);
    else world_->ObjectsDeactivated(changed);
}

Component* SceneObject::Attach(std::unique_ptr<Component> component, FrameHooks hooks) {
    if (!component) return nullptr;
    Component* c = component.get();
    c->object_ = this;
    c->index_ = int(components_.size());
    c->frameHooks_ = hooks;
    components_.push_back(std::move(component));
    // A component added to a dying object is still stored and returned, but it is marked destroyed
    // and the world is not told of it.
    if (destroyed_ || destroying_) {
        c->destroyed_ = true;
        return c;
    }
    if (world_) {
        world_->ComponentJoined(*c);
        world_->ComponentAttached(*c);
    }
    return c;
}

}  // namespace eng
