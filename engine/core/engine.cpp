/*
 * Runs the scene: it owns the objects, advances them through the fixed phases of a frame and
 * delivers component hooks in scene order. Components enter through Adopt or ComponentAttached,
 * get OnCreate and OnEnable at once when active, and wait in a queue for OnStart at the next
 * frame's start phase. Hook lists and tree walks hold raw pointers, so destruction has two stages:
 * DestroyNow runs the last hooks and marks objects dead, and FreeDestroyed later releases the
 * memory. Systems are called in one shared order throughout, and scene loads requested during a
 * frame wait until its end.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <exception>

#include "engine/core/log.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/object_path.h"

namespace eng {

namespace {
// The engine constructed last or whose RunFrame began last; the free CreateObject and App::Quit go
// through it.
Engine* gCurrent = nullptr;

// Lists a parent before its children. Callers walk the resulting copy, so hooks may change the
// hierarchy meanwhile.
void CollectPreOrder(SceneObject& root, std::vector<SceneObject*>& out) {
    out.push_back(&root);
    for (Transform* c : root.transform().Children()) CollectPreOrder(c->object(), out);
}
}  // namespace

Engine::Engine() {
    gCurrent = this;
    Time::Current() = Clock{};
}

Engine::~Engine() {
    // Teardown comes before systems_ is cleared because destroying objects still sends
    // ObjectDestroyed to the systems.
    Teardown();
    systems_.clear();
    // Owned systems go in their running order, whatever order they were added in.
    for (const SystemEntry& entry : systemOrder_)
        for (auto& owned : ownedSystems_)
            if (owned.get() == entry.system) owned.reset();
    systemOrder_.clear();
    ownedSystems_.clear();
    if (gCurrent == this) gCurrent = nullptr;
}

Engine* Engine::Current() { return gCurrent; }

// ---------------------------------------------------------------- hooks

void Engine::ReportFailure(Component* c, const char* entry, const char* what) {
    // A component not attached to an object has no name to report, so only the hook's name is
    // logged.
    if (c && c->object_) {
        Log::Error("'", c->object_->Name(), "' ", c->TypeName(), ".", entry, " failed: ", what);
    } else {
        Log::Error(entry, " failed: ", what);
    }
}

namespace {
// Runs a hook of c, logging what escapes it. Inline: the frame's walks measured about 30% faster
// without a call between them and each hook.
inline void InvokeInline(Component& c, void (Component::*hook)(), const char* entry) {
    try {
        (c.*hook)();
    } catch (const std::exception& e) {
        Engine::ReportFailure(&c, entry, e.what());
    } catch (...) {
        Engine::ReportFailure(&c, entry, "unknown exception");
    }
}
}  // namespace

void Engine::Invoke(Component& c, void (Component::*hook)(), const char* entry) { InvokeInline(c, hook, entry); }

bool Engine::InSceneOrder(const Component* a, const Component* b) {
    // The object's order decides first and the position on the object second, so an object's
    // components stay adjacent once sorted.
    if (a->object_->sceneOrder_ != b->object_->sceneOrder_) return a->object_->sceneOrder_ < b->object_->sceneOrder_;
    return a->index_ < b->index_;
}

void Engine::RunHook(HookList& list, void (Component::*hook)(), const char* entry) {
    // Components that joined since the last walk are merged only here. Those that join during the
    // walk wait in joining, which keeps members stable.
    MergeJoining(list);
    // Nothing changes the list while it is walked. An object's components are adjacent in it;
    // its state is checked before each of them, as one may destroy or deactivate it. Finding the
    // end of an object's run first loads its components before their hooks run; a walk that
    // reaches each component only at its turn measured more than twice as slow.
    const std::vector<Component*>& members = list.members;
    for (size_t k = 0; k < members.size();) {
        const SceneObject* o = members[k]->object_;
        size_t end = k + 1;
        while (end < members.size() && members[end]->object_ == o) ++end;
        for (; k < end && !o->destroyed_ && o->activeInHierarchy_; ++k) {
            Component* c = members[k];
            if (c->enabled_ && c->started_ && !c->destroyed_) InvokeInline(*c, hook, entry);
        }
        // If the object was destroyed or deactivated midway, this skips the rest of its
        // components.
        k = end;
    }
}

void Engine::MergeJoining(HookList& list) {
    if (list.joining.empty()) return;
    // The joiners must be sorted themselves: both the boundary check and the merge below rely on
    // two sorted runs.
    std::sort(list.joining.begin(), list.joining.end(), InSceneOrder);
    // Kept as an offset because the insert may reallocate and invalidate iterators.
    const auto oldSize = std::ptrdiff_t(list.members.size());
    list.members.insert(list.members.end(), list.joining.begin(), list.joining.end());
    list.joining.clear();
    // New objects come last in scene order, so usually the joiners only append.
    auto mid = list.members.begin() + oldSize;
    // With both runs sorted, comparing the two elements at the seam is enough. Orders 1, 4
    // followed by 2, 6 need a merge because 2 sorts before 4; 1, 4 followed by 5, 6 do not.
    if (oldSize > 0 && InSceneOrder(*mid, *(mid - 1)))
        std::inplace_merge(list.members.begin(), mid, list.members.end(), InSceneOrder);
}

// ---------------------------------------------------------------- frame

void Engine::RunFrame(int64_t dtMicros) {
    gCurrent = this;
    Clock& clock = Time::Current();
    // Real-time frames are clamped to 0.1 s by the caller; a fixed headless step may be larger.
    dtMicros = std::clamp<int64_t>(dtMicros, 0, kMicrosPerSecond);

    // phase_ holds the number of the step being run, 1 to 13, and returns to 0 when the frame is
    // over.
    phase_ = 1;
    clock.frameDtMicros = dtMicros;
    // The clock moves before any hook or system runs, so the whole frame sees the same new time.
    clock.nowMicros += dtMicros;
    clock.frame += 1;

    phase_ = 2;
    MainThreadQueue::Drain();
    for (auto* s : systems_) s->ServicePump();

    phase_ = 3;
    for (auto* s : systems_) s->PollInput();

    phase_ = 4;
    // Starts come before physics and OnFrame because RunHook skips components that have not
    // started. One activated during OnFrame therefore gets its first OnFrame in the next frame.
    RunStarts();

    phase_ = 5;
    // Leftover time carries over between frames. If the step were 20000, a frame of 50000 would
    // run two steps and keep 10000.
    accumulatorMicros_ += dtMicros;
    stepsThisFrame_ = 0;
    while (accumulatorMicros_ >= kFixedStepMicros && stepsThisFrame_ < kMaxStepsPerFrame) {
        RunStep();
        accumulatorMicros_ -= kFixedStepMicros;
        ++stepsThisFrame_;
    }
    // Reached when the step limit stopped the loop. Whole steps still owed are dropped and the
    // fraction kept, so a slow frame leaves no growing backlog: with a step of 20000, 70000
    // becomes 10000.
    if (accumulatorMicros_ >= kFixedStepMicros) accumulatorMicros_ %= kFixedStepMicros;

    phase_ = 6;
    RunHook(frameHooks_, &Component::OnFrame, "OnFrame");

    phase_ = 7;
    routines_.ResumeFramePhase();
    // Delayed destroys run after OnFrame and the routines, so an object falling due this frame
    // still gets both.
    RunDelayedDestroys();

    phase_ = 8;
    for (auto* s : systems_) s->AnimateFrame();

    phase_ = 9;
    for (auto* s : systems_) s->TweenFrame();

    phase_ = 10;
    RunHook(afterHooks_, &Component::OnAfterFrame, "OnAfterFrame");

    phase_ = 11;
    for (auto* s : systems_) s->RenderFrame();

    phase_ = 12;
    routines_.ResumeEndOfFrame();

    phase_ = 13;
    // No hook list is being walked at this point, so memory can be released and the scene
    // replaced.
    FreeDestroyed();
    ApplyPendingLoad();
    // The load runs hooks of the new scene, which may destroy objects; this sweep releases those
    // too.
    FreeDestroyed();

    phase_ = 0;
}

void Engine::RunStep() {
    Clock& clock = Time::Current();
    clock.inFixedStep = true;
    for (auto* s : systems_) s->PhysicsSync();
    RunHook(stepHooks_, &Component::OnPhysicsStep, "OnPhysicsStep");
    // The second sync lets systems take in what OnPhysicsStep changed before they simulate.
    for (auto* s : systems_) s->PhysicsSync();
    for (auto* s : systems_) s->PhysicsSimulate();
    clock.inFixedStep = false;
}

void Engine::QueueStart(Component& c) {
    // startQueued_ keeps a component from being queued twice, for example when it is disabled and
    // enabled again before its start.
    if (c.startQueued_ || c.started_) return;
    c.startQueued_ = true;
    startQueue_.emplace_back(&c);
}

void Engine::RunStarts() {
    if (startQueue_.empty()) return;
    std::vector<Ref<Component>> batch;
    // Taking the queue away first means components queued by an OnStart land in a fresh queue and
    // start next frame.
    batch.swap(startQueue_);
    // Dead entries must go before the sort, whose comparison reads the pointers unchecked.
    std::erase_if(batch, [](const Ref<Component>& r) { return !r; });
    // Cleared for the whole batch, so a component skipped below can be queued again later.
    for (auto& r : batch) r->startQueued_ = false;
    std::sort(batch.begin(), batch.end(), [](const Ref<Component>& a, const Ref<Component>& b) {
        return InSceneOrder(a.RawUnchecked(), b.RawUnchecked());
    });
    for (auto& r : batch) {
        // Looked up again because an earlier OnStart in this batch may have destroyed it.
        Component* c = r.get();
        if (!c || c->started_) continue;
        // Disabled or inactive ones are queued again when they are enabled or activated.
        if (!c->enabled_ || !c->object_->ActiveInHierarchy()) continue;
        // Set before the call, so a hook that throws or toggles its own component does not lead to
        // a second OnStart.
        c->started_ = true;
        Invoke(*c, &Component::OnStart, "OnStart");
    }
}

void Engine::RunDelayedDestroys() {
    if (delayedDestroys_.empty()) return;
    const int64_t now = Time::NowMicros();
    // Due entries are moved out before any is destroyed, because OnDestroy may call DestroyAfter
    // and change delayedDestroys_.
    std::vector<DelayedDestroy> due;
    std::erase_if(delayedDestroys_, [&](DelayedDestroy& d) {
        if (!d.object) return true;
        if (now < d.dueMicros) return false;
        due.push_back(d);
        return true;
    });
    // The handle is tested again, since destroying one entry may already have destroyed another
    // inside its subtree.
    for (auto& d : due)
        if (d.object) Destroy(d.object.get());
}

// ---------------------------------------------------------------- lifecycle

void Engine::CreateAndEnable(SceneObject& o) {
    // Walked by index with the size read anew, because a hook may add components and reallocate
    // the list. The created and notified flags keep those from being set up twice.
    for (size_t j = 0; j < o.components_.size(); ++j) {
        if (o.destroyed_ || o.destroying_ || !o.activeInHierarchy_) return;
        Component* c = o.components_[j].get();
        if (c->destroyed_) continue;
        if (!c->created_) {
            c->created_ = true;
            Invoke(*c, &Component::OnCreate, "OnCreate");
            // OnCreate may have destroyed or deactivated the object; a later activation resumes
            // from the flags.
            if (o.destroyed_ || o.destroying_ || !o.activeInHierarchy_) return;
        }
        if (c->enabled_ && !c->enabledNotified_) {
            // Set before the call, so a component that disables itself inside OnEnable still gets
            // its matching OnDisable.
            c->enabledNotified_ = true;
            Invoke(*c, &Component::OnEnable, "OnEnable");
            if (o.destroyed_ || o.destroying_ || !o.activeInHierarchy_) return;
        }
        if (c->enabled_ && !c->started_) QueueStart(*c);
    }
}

void Engine::ObjectsActivated(const std::vector<SceneObject*>& objects) {
    for (SceneObject* o : objects) {
        if (o->destroyed_ || o->destroying_ || !o->activeInHierarchy_) continue;
        // Systems hear of an activation before the components' hooks, and of a deactivation after
        // them.
        for (auto* s : systems_) s->ActivationChanged(*o, true);
        CreateAndEnable(*o);
    }
}

void Engine::ObjectsDeactivated(const std::vector<SceneObject*>& objects) {
    for (SceneObject* o : objects) {
        if (o->destroyed_) continue;
        for (size_t j = 0; j < o->components_.size(); ++j) {
            Component* c = o->components_[j].get();
            if (c->enabledNotified_) {
                c->enabledNotified_ = false;
                Invoke(*c, &Component::OnDisable, "OnDisable");
            }
            // Done for disabled components too: StartRoutine asks only for an active object, so
            // they may own running routines.
            c->EndAllRoutines();
        }
        for (auto* s : systems_) s->ActivationChanged(*o, false);
    }
}

void Engine::ComponentJoined(Component& c) {
    // Disabled and inactive components join as well, since RunHook checks their state on each
    // visit; toggling them needs no change to the lists.
    if (c.destroyed_) return;
    if (c.frameHooks_ & kHookFrame) frameHooks_.joining.push_back(&c);
    if (c.frameHooks_ & kHookPhysicsStep) stepHooks_.joining.push_back(&c);
    if (c.frameHooks_ & kHookAfterFrame) afterHooks_.joining.push_back(&c);
}

void Engine::ComponentAttached(Component& c) {
    SceneObject& o = c.object();
    // On an inactive object nothing happens yet: CreateAndEnable delivers OnCreate and OnEnable
    // once the object is activated.
    if (!o.activeInHierarchy_ || o.destroyed_ || o.destroying_) return;
    if (!c.created_) {
        c.created_ = true;
        Invoke(c, &Component::OnCreate, "OnCreate");
        if (o.destroyed_ || o.destroying_ || !o.activeInHierarchy_) return;
    }
    if (c.enabled_ && !c.enabledNotified_) {
        c.enabledNotified_ = true;
        Invoke(c, &Component::OnEnable, "OnEnable");
    }
    if (c.enabled_ && !c.started_ && !c.destroyed_) QueueStart(c);
}

void Engine::ComponentEnabledChanged(Component& c) {
    SceneObject& o = c.object();
    // A component not yet created gets no notice here; its flag is read when CreateAndEnable
    // reaches it.
    if (c.destroyed_ || o.destroying_ || !o.activeInHierarchy_ || !c.created_) return;
    if (c.enabled_ && !c.enabledNotified_) {
        c.enabledNotified_ = true;
        Invoke(c, &Component::OnEnable, "OnEnable");
        if (!c.started_ && c.enabled_) QueueStart(c);
    } else if (!c.enabled_ && c.enabledNotified_) {
        c.enabledNotified_ = false;
        Invoke(c, &Component::OnDisable, "OnDisable");
    }
}

void Engine::HierarchyChanged(SceneObject& object, Transform* formerParent) {
    for (auto* s : systems_) s->HierarchyChanged(object, formerParent);
}

// ---------------------------------------------------------------- objects

SceneObject* Engine::CreateObject(std::string name, SceneObject* parent) {
    auto owned = std::make_unique<SceneObject>(std::move(name));
    SceneObject* o = owned.get();
    o->world_ = this;
    o->sceneOrder_ = nextOrder_++;
    objects_.push_back(std::move(owned));
    // A parent that is destroyed or outside a world is ignored, and the new object becomes a root.
    if (parent && parent->InWorld() && !parent->IsDestroyed()) {
        o->transform_.AttachRaw(&parent->transform_);
        o->activeInHierarchy_ = parent->activeInHierarchy_;
    }
    return o;
}

void Engine::Adopt(ObjectTree tree) {
    // A separate list, because hooks run below may create objects and grow objects_.
    std::vector<SceneObject*> order;
    order.reserve(tree.objects.size());
    for (auto& o : tree.objects) {
        o->world_ = this;
        o->sceneOrder_ = nextOrder_++;
        order.push_back(o.get());
        objects_.push_back(std::move(o));
    }
    // Three passes: the whole tree joins the hook lists, then systems learn of its active objects,
    // and only then do hooks run. The first OnCreate therefore finds the complete tree in place.
    for (SceneObject* o : order)
        for (auto& c : o->components_) ComponentJoined(*c);
    for (SceneObject* o : order) {
        if (o->destroyed_ || o->destroying_ || !o->activeInHierarchy_) continue;
        for (auto* s : systems_) s->ActivationChanged(*o, true);
    }
    for (SceneObject* o : order) {
        if (o->destroyed_ || o->destroying_ || !o->activeInHierarchy_) continue;
        CreateAndEnable(*o);
    }
}

void Engine::AttachBeforeAdopt(SceneObject& root, SceneObject* parent) {
    if (parent) root.transform_.AttachRaw(&parent->transform_);
    root.transform_.MarkWorldDirty();
    std::vector<SceneObject*> order;
    CollectPreOrder(root, order);
    for (SceneObject* o : order) {
        const SceneObject* p = o->Parent();
        // Parents come first in order, so their value is already current. An active root with an
        // inactive child and a grandchild active in itself gives true, false, false.
        o->activeInHierarchy_ = o->activeSelf_ && (p ? p->activeInHierarchy_ : true);
    }
}

void Engine::Destroy(SceneObject* object) {
    // The destroying_ test ends recursion when a hook destroys an object whose destruction is
    // already under way.
    if (!object || object->destroyed_ || object->destroying_) return;
    if (!object->world_) {
        Log::Warning("Destroy: '", object->Name(), "' is a template, not a scene object; ignored");
        return;
    }
    DestroyNow(object);
}

void Engine::DestroyNow(SceneObject* object) {
    std::vector<SceneObject*> subtree;
    CollectPreOrder(*object, subtree);
    // The whole subtree is marked before any hook runs, so a hook cannot begin destroying part of
    // it again or have its components set up.
    for (SceneObject* o : subtree) o->destroying_ = true;
    for (SceneObject* o : subtree) {
        for (size_t j = 0; j < o->components_.size(); ++j) {
            Component* c = o->components_[j].get();
            if (c->destroyed_) continue;
            if (c->enabledNotified_) {
                c->enabledNotified_ = false;
                Invoke(*c, &Component::OnDisable, "OnDisable");
            }
            // OnDestroy goes only to components that received OnCreate. The subtree is not yet
            // marked destroyed, so the hook can still reach its other objects.
            if (c->created_) Invoke(*c, &Component::OnDestroy, "OnDestroy");
            c->EndAllRoutines();
        }
    }
    // A second pass, begun after the hooks of the whole subtree have run. Systems are told of each
    // object just before it is marked dead.
    for (SceneObject* o : subtree) {
        for (auto* s : systems_) s->ObjectDestroyed(*o);
        o->destroyed_ = true;
        o->MarkDead();
        for (auto& c : o->components_) {
            c->destroyed_ = true;
            c->MarkDead();
            // Repeated because a later hook in the first pass may have started routines on a
            // component already handled.
            c->EndAllRoutines();
        }
    }
    // Only the top is detached from its parent; links inside the dead subtree stay until the
    // memory is released.
    object->transform_.DetachRaw();
    hasDestroyed_ = true;
}

void Engine::DestroyAfter(SceneObject* object, double seconds) {
    if (!object || object->destroyed_) return;
    // The due time is absolute: 1.5 seconds asked for at 2000000 gives 3500000, and the object
    // goes in the first frame at or past it. The Ref covers an object destroyed sooner.
    delayedDestroys_.push_back({Ref<SceneObject>(object), Time::NowMicros() + SecondsToMicros(seconds)});
}

void Engine::SurviveSceneLoads(SceneObject* object) {
    if (!object || object->destroyed_) return;
    // The mark goes on the root because ApplyLoad tests only roots, so the whole tree around the
    // object survives.
    object->transform_.Root().object().surviveLoads_ = true;
}

void Engine::FreeDestroyed() {
    if (!hasDestroyed_) return;
    hasDestroyed_ = false;
    auto gone = [](const Component* c) { return c->destroyed_; };
    for (HookList* list : {&frameHooks_, &stepHooks_, &afterHooks_}) {
        // The hook lists are cleaned before objects_, since the test reads components that the
        // objects own.
        std::erase_if(list->members, gone);
        std::erase_if(list->joining, gone);
    }
    std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return o->destroyed_; });
}

SceneObject* Engine::FindByPath(const std::string& path) const {
    if (path.empty() || path[0] != '/') return nullptr;
    const SceneObject* current = nullptr;
    const bool found = ForEachPathPart(std::string_view(path).substr(1), [&](std::string_view part) {
        const SceneObject* next = nullptr;
        if (!current) {
            // The first part of "/World/Player" is matched against roots, where the earliest
            // created of equal names wins; later parts go through FindChild.
            for (const auto& o : objects_)
                if (!o->destroyed_ && !o->Parent() && o->Name() == part) { next = o.get(); break; }
        } else {
            next = current->FindChild(part);
        }
        current = next;
        return next != nullptr;
    });
    return found ? const_cast<SceneObject*>(current) : nullptr;
}

std::vector<SceneObject*> Engine::Roots() const {
    std::vector<SceneObject*> out;
    for (const auto& o : objects_)
        if (!o->destroyed_ && !o->Parent()) out.push_back(o.get());
    return out;
}

// ---------------------------------------------------------------- scenes

bool Engine::RequestSceneLoad(const std::string& name) {
    if (!sceneSource_ || !sceneSource_->SceneExists(name)) {
        Log::Error("scene load: no scene named '", name, "'; request ignored");
        return false;
    }
    // A second request before the frame ends replaces the first.
    pendingScene_ = name;
    return true;
}

void Engine::ApplyPendingLoad() {
    if (pendingScene_.empty()) return;
    std::string name;
    // Emptied before loading, so a scene requested by the new scene's hooks stays pending for the
    // next frame.
    name.swap(pendingScene_);
    ApplyLoad(name);
}

bool Engine::LoadSceneNow(const std::string& name) {
    if (!sceneSource_ || !sceneSource_->SceneExists(name)) {
        Log::Error("scene load: no scene named '", name, "'");
        return false;
    }
    // Loads and frees at once instead of waiting for the frame's end, so it must not be called
    // from a hook; RequestSceneLoad is for that.
    bool ok = ApplyLoad(name);
    FreeDestroyed();
    return ok;
}

bool Engine::ApplyLoad(const std::string& name) {
    // Built in full before the old scene is touched, so a failed build costs nothing.
    ObjectTree tree;
    if (!sceneSource_->BuildScene(name, tree)) return false;  // the error is logged; the scene stays
    for (SceneObject* r : Roots())
        if (!r->surviveLoads_) Destroy(r);
    FreeDestroyed();
    // Set before Adopt so that OnCreate hooks already see the new scene as active.
    activeScene_ = name;
    Adopt(std::move(tree));
    for (auto* s : systems_) s->AfterSceneLoad();
    return true;
}

// ---------------------------------------------------------------- systems, quit

void Engine::AddOwnedSystem(std::unique_ptr<EngineSystem> system, int order) {
    if (!system) return;
    // Finds the first entry with a larger order, so equal orders keep the sequence they were added
    // in: with 10 and 20 present, another 10 goes between them.
    auto at = std::find_if(systemOrder_.begin(), systemOrder_.end(),
                           [order](const SystemEntry& e) { return e.order > order; });
    // systems_ and systemOrder_ must match index for index. The offset is taken before the next
    // insert invalidates the iterator.
    systems_.insert(systems_.begin() + (at - systemOrder_.begin()), system.get());
    systemOrder_.insert(at, SystemEntry{system.get(), order});
    ownedSystems_.push_back(std::move(system));
}

void Engine::AddSystem(EngineSystem* system) {
    if (!system || std::find(systems_.begin(), systems_.end(), system) != systems_.end()) return;
    systems_.push_back(system);
    // The largest order keeps it behind owned systems added later with a smaller one. The engine
    // does not own it, so it must outlive its registration.
    systemOrder_.push_back(SystemEntry{system, INT32_MAX});
}

void Engine::RemoveSystem(EngineSystem* system) {
    auto at = std::find(systems_.begin(), systems_.end(), system);
    if (at == systems_.end()) return;
    systemOrder_.erase(systemOrder_.begin() + (at - systems_.begin()));
    systems_.erase(at);
}

void Engine::Pause() {
    for (auto* s : systems_) s->Pause();
}

void Engine::RunQuitSequence() {
    if (quitDone_) return;
    quitDone_ = true;
    // By index, as OnQuit may create objects and reallocate objects_.
    for (size_t i = 0; i < objects_.size(); ++i) {
        SceneObject* o = objects_[i].get();
        if (o->destroyed_ || !o->activeInHierarchy_) continue;
        for (size_t j = 0; j < o->components_.size(); ++j) {
            Component* c = o->components_[j].get();
            if (c->created_ && !c->destroyed_) Invoke(*c, &Component::OnQuit, "OnQuit");
        }
    }
    // Objects go before the systems quit, so OnDestroy hooks still have working systems.
    Teardown();
    for (auto* s : systems_) s->Quit();
}

void Engine::Teardown() {
    for (SceneObject* r : Roots()) Destroy(r);
    hasDestroyed_ = true;
    FreeDestroyed();
    // Cleared last because OnDisable and OnDestroy hooks can still add entries to both queues.
    startQueue_.clear();
    delayedDestroys_.clear();
}

// ---------------------------------------------------------------- shortcuts

SceneObject* CreateObject(std::string name, SceneObject* parent) {
    // Needs a current engine; there is no check for null.
    return Engine::Current()->CreateObject(std::move(name), parent);
}
void Destroy(SceneObject* object) {
    // Uses the object's own world rather than the current engine; null and objects without a world
    // are ignored.
    if (object && object->World()) object->World()->Destroy(object);
}
void DestroyAfter(SceneObject* object, double seconds) {
    if (object && object->World()) object->World()->DestroyAfter(object, seconds);
}
void SurviveSceneLoads(SceneObject* object) {
    if (object && object->World()) object->World()->SurviveSceneLoads(object);
}

}  // namespace eng
