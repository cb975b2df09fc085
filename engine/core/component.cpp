/*
 * Implements what a component needs from its object's engine: passing on enable changes, and
 * starting and stopping routines. Outside a world a component just records its enabled flag and
 * starts no routines. Routine states are shared objects, so ending one marks it stopped as well as
 * dropping it from the list.
 */
#include "engine/core/component.h"

#include <algorithm>
#include <cxxabi.h>
#include <typeinfo>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

namespace eng {

Component::~Component() {
    for (auto& s : routines_) {
        s->stopped = true;
        s->DestroyFrameIfIdle();
    }
}

Transform& Component::transform() const { return object_->transform(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // enabled_ is updated first because ComponentEnabledChanged reads it to choose between
    // OnEnable and OnDisable.
    if (object_ && object_->World() && !destroyed_) object_->World()->ComponentEnabledChanged(*this);
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !destroyed_ && object_ && object_->ActiveInHierarchy();
}

std::string Component::TypeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    // __cxa_demangle allocates its result with malloc, so it is released with free, which accepts
    // null.
    std::free(demangled);
    // Drop namespaces: the game names types without them.
    auto pos = name.rfind("::");
    return pos == std::string::npos ? name : name.substr(pos + 2);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (destroyed_ || !object_ || !object_->World() || !object_->ActiveInHierarchy()) return {};
    return object_->World()->Routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(const RoutineHandle& handle) {
    auto s = handle.State();
    // Empty handles and handles to another component's routine are ignored.
    if (!s || s->owner != this) return;
    if (object_ && object_->World()) object_->World()->Routines().Stop(s);
}

void Component::StopAllRoutines() {
    // The list is moved out first, so code that changes routines_ while frames are destroyed
    // cannot upset this loop.
    auto list = std::move(routines_);
    routines_.clear();
    for (auto& s : list) {
        s->stopped = true;
        s->DestroyFrameIfIdle();
    }
}

void Component::EndAllRoutines() { StopAllRoutines(); }

void Component::ForgetRoutine(RoutineState* state) {
    std::erase_if(routines_, [state](const std::shared_ptr<RoutineState>& s) { return s.get() == state; });
}

}  // namespace eng
