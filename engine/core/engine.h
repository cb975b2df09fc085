// The world: every scene object, the frame loop, scene loads, routines.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine_system.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/scene_source.h"
#include "engine/core/time.h"

namespace eng {

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();

    // ---- frame loop ----
    // One frame of dt (at most 1 s; live frames are clamped to 0.1 s before they get here).
    void RunFrame(int64_t dtMicros);
    void RunFrameSeconds(double dt) { RunFrame(SecondsToMicros(dt)); }
    int StepsThisFrame() const { return stepsThisFrame_; }
    // Frame phase currently running (1..13), 0 outside a frame.
    int Phase() const { return phase_; }

    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }
    // OnQuit to every component of active objects in scene order, teardown, systems' Quit.
    void RunQuitSequence();
    // Focus lost or minimised.
    void Pause();

    // ---- objects ----
    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    void Destroy(SceneObject* object);
    void DestroyAfter(SceneObject* object, double seconds);
    void SurviveSceneLoads(SceneObject* object);
    // Puts built objects into the world: numbers them in pre-order and runs OnCreate/OnEnable
    // of every active object (all numbered first, then all created).
    void Adopt(ObjectTree tree);
    // Links a built root under a world object before Adopt (its active state follows the parent).
    static void AttachBeforeAdopt(SceneObject& root, SceneObject* parent);

    template <class T> std::vector<T*> FindAll() const {
        std::vector<T*> out;
        for (const auto& o : objects_) {
            if (o->destroyed_ || !o->activeInHierarchy_) continue;
            for (const auto& c : o->components_)
                if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
        }
        return out;
    }
    template <class T> T* FindFirst() const {
        for (const auto& o : objects_) {
            if (o->destroyed_ || !o->activeInHierarchy_) continue;
            for (const auto& c : o->components_)
                if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
        }
        return nullptr;
    }
    // Object by absolute path of names ("/Canvas/Home/Play"); inactive objects included.
    SceneObject* FindByPath(const std::string& path) const;
    std::vector<SceneObject*> Roots() const;
    size_t ObjectCount() const { return objects_.size(); }

    // ---- scenes ----
    // Scenes are loaded from this source (not owned); without one no scene exists.
    void SetSceneSource(SceneSource* source) { sceneSource_ = source; }
    SceneSource* GetSceneSource() const { return sceneSource_; }
    // Records the request; it is applied after the current frame. A name with no scene file is
    // logged and ignored. The last request of a frame wins.
    bool RequestSceneLoad(const std::string& name);
    // Applies a load at once (start-up and tests outside a frame).
    bool LoadSceneNow(const std::string& name);
    const std::string& ActiveSceneName() const { return activeScene_; }

    RoutineScheduler& Routines() { return routines_; }

    // An engine-owned system; within each phase systems run in ascending order (equal orders in
    // the order they were added).
    template <class T> T* AddSystem(std::unique_ptr<T> system, int order) {
        T* raw = system.get();
        AddOwnedSystem(std::unique_ptr<EngineSystem>(std::move(system)), order);
        return raw;
    }
    // A system the caller keeps alive until RemoveSystem; it runs after the engine's own.
    void AddSystem(EngineSystem* system);
    void RemoveSystem(EngineSystem* system);
    // The engine's own instance of a system type.
    template <class T> T* System() const {
        for (const auto& s : ownedSystems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // ---- lifecycle plumbing used by objects and components ----
    void ObjectsActivated(const std::vector<SceneObject*>& objects);
    void ObjectsDeactivated(const std::vector<SceneObject*>& objects);
    // A component of an object in this world (attached to it, or adopted with it) takes its
    // place in the hook lists its type asks for.
    void ComponentJoined(Component& c);
    void ComponentAttached(Component& c);
    void ComponentEnabledChanged(Component& c);
    void HierarchyChanged(SceneObject& object, Transform* formerParent);
    uint64_t NextStamp() { return ++stamp_; }

    // Runs a hook of a component, catching and logging what escapes it.
    static void Invoke(Component& c, void (Component::*hook)(), const char* entry);
    static void ReportFailure(Component* c, const char* entry, const char* what);

private:
    friend class SceneObject;

    void CreateAndEnable(SceneObject& o);
    void QueueStart(Component& c);
    void RunStarts();
    void RunStep();
    // The components whose type overrides one per-frame hook, in scene order (object, then
    // component index). Ones that join during a walk wait in `joining` until the next walk, which
    // could not have visited them anyway (they start only in the next start phase); destroyed ones
    // are dropped in FreeDestroyed, never while a walk may hold the list.
    struct HookList {
        std::vector<Component*> members;
        std::vector<Component*> joining;
    };
    void RunHook(HookList& list, void (Component::*hook)(), const char* entry);
    static void MergeJoining(HookList& list);
    static bool InSceneOrder(const Component* a, const Component* b);
    void RunDelayedDestroys();
    void FreeDestroyed();
    void ApplyPendingLoad();
    bool ApplyLoad(const std::string& name);
    void Teardown();
    void DestroyNow(SceneObject* object);
    void AddOwnedSystem(std::unique_ptr<EngineSystem> system, int order);

    SceneSource* sceneSource_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> objects_;  // ascending scene order
    std::vector<Ref<Component>> startQueue_;
    HookList frameHooks_;
    HookList stepHooks_;
    HookList afterHooks_;
    struct DelayedDestroy {
        Ref<SceneObject> object;
        int64_t dueMicros;
    };
    std::vector<DelayedDestroy> delayedDestroys_;
    struct SystemEntry {
        EngineSystem* system;
        int order;
    };
    std::vector<SystemEntry> systemOrder_;  // ascending order; systems_ mirrors it
    std::vector<EngineSystem*> systems_;
    std::vector<std::unique_ptr<EngineSystem>> ownedSystems_;
    RoutineScheduler routines_;

    uint64_t nextOrder_ = 1;
    uint64_t stamp_ = 0;
    int64_t accumulatorMicros_ = 0;
    int stepsThisFrame_ = 0;
    int phase_ = 0;
    bool quitRequested_ = false;
    bool quitDone_ = false;
    bool hasDestroyed_ = false;
    std::string activeScene_;
    std::string pendingScene_;
};

// Shortcuts for game code, acting on the current engine.
SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
void Destroy(SceneObject* object);
inline void Destroy(Component* c) { if (c) Destroy(&c->object()); }
void DestroyAfter(SceneObject* object, double seconds);
void SurviveSceneLoads(SceneObject* object);

class Scene {
public:
    template <class T> static std::vector<T*> FindAll() { return Engine::Current()->FindAll<T>(); }
    template <class T> static T* FindFirst() { return Engine::Current()->FindFirst<T>(); }
    static SceneObject* Find(const std::string& path) { return Engine::Current()->FindByPath(path); }
};

class Scenes {
public:
    static bool Load(const std::string& name) { return Engine::Current()->RequestSceneLoad(name); }
    static const std::string& ActiveName() { return Engine::Current()->ActiveSceneName(); }
};

}  // namespace eng
