// A call set up in scene data: a target object, a component type on it and a method of that
// type registered with Fields::Method, with an optional fixed argument:
//
//   { "target": "/Menu/Controller", "component": "MenuController", "method": "OnPlay" }
//   { "target": "/Menu/Controller", "component": "MenuController", "method": "PickLevel", "arg": 3 }
//
// Loading checks the whole binding: an unknown component type, a method the type does not
// have, an argument of the wrong kind, or a target without such a component fails the load
// with the file and the JSON path.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"

namespace eng {

struct MethodBinding {
    Ref<SceneObject> target;
    std::string component;
    std::string method;
    MethodArg arg;  // monostate: none given

    // Calls the method on the target's first component of that type. Without a fixed argument
    // `dynamicArg` is passed (the input field passes its text). False, logged, when the target
    // is gone, lacks the component, or the method is unknown; what the method throws is logged.
    bool Invoke(const MethodArg& dynamicArg = {}) const;

    // Calls each binding in order.
    static void InvokeAll(const std::vector<MethodBinding>& bindings, const MethodArg& dynamicArg = {});
};

template <> struct FieldCodec<MethodBinding> {
    static void Read(const Json& j, MethodBinding& v, ReadContext& c);
    static void Copy(const MethodBinding& s, MethodBinding& d, const CopyContext& ctx);
};

}  // namespace eng
