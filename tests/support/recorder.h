// A component that writes every hook it receives into a shared journal.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/engine.h"

namespace test {

// One list for the whole test program, in the order the hooks ran. It isn't cleared here, so
// entries from an earlier test remain until a test clears them.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

// Each hook passes through Note, which makes the journal show the order of hooks across objects.
class Recorder : public eng::Component {
public:
    std::string label = "R";
    // Only the label is described; the callbacks are not.
    static void Describe(eng::Fields<Recorder>& f) { f.Field("label", &Recorder::label); }

    std::function<void(Recorder&)> onCreate, onEnable, onStart, onFrame, onStep, onAfter, onDisable, onDestroy;

    void OnCreate() override { Note("Create", onCreate); }
    void OnEnable() override { Note("Enable", onEnable); }
    void OnStart() override { Note("Start", onStart); }
    void OnFrame() override { Note("Frame", onFrame); }
    void OnPhysicsStep() override { Note("Step", onStep); }
    void OnAfterFrame() override { Note("After", onAfter); }
    void OnDisable() override { Note("Disable", onDisable); }
    void OnDestroy() override { Note("Destroy", onDestroy); }
    // Quit is noted without a callback.
    void OnQuit() override { Note("Quit", {}); }

private:
    void Note(const char* hook, const std::function<void(Recorder&)>& fn) {
        // Written before the callback runs, so anything the callback triggers is listed after its
        // cause, as in "A.Start" and then "B.Create".
        Journal().push_back(label + "." + hook);
        if (fn) fn(*this);
    }
};

// Builds objects outside the world, in pre-order, for Engine::Adopt.
class TreeBuilder {
public:
    // Appends at the end, so the caller keeps the pre-order by adding a parent first and finishing
    // one branch before the next.
    eng::SceneObject* Add(const std::string& name, eng::SceneObject* parent = nullptr, bool active = true) {
        tree.objects.push_back(std::make_unique<eng::SceneObject>(name));
        eng::SceneObject* o = tree.objects.back().get();
        if (parent) o->transform().SetParent(&parent->transform(), false);
        o->SetActive(active);
        return o;
    }
    Recorder* Rec(eng::SceneObject* o, const std::string& label) {
        auto* r = o->AddComponent<Recorder>();
        r->label = label;
        return r;
    }
    eng::ObjectTree tree;
};

}  // namespace test
