/*
 * Loads, copies and calls method bindings. Read checks the component type, method and argument at
 * once, and leaves the check of the target to a deferred step because references resolve later.
 * Invoke keeps no resolved pointers: it looks up component and method by name on each call and
 * logs what it cannot find.
 */
#include "engine/ui/method_binding.h"

#include <exception>

#include "engine/core/log.h"

namespace eng {

namespace {
// Takes the first live match in component order, whether or not it is enabled. Read's check and
// Invoke share it, so both judge a target by the same rule.
Component* FindComponent(const SceneObject& object, const TypeRegistry::ComponentType& type) {
    for (const auto& comp : object.Components())
        if (comp->IsAlive() && type.isA(*comp)) return comp.get();
    return nullptr;
}

}  // namespace

void FieldCodec<MethodBinding>::Read(const Json& j, MethodBinding& v, ReadContext& c) {
    if (!j.is_object()) c.Expected("method binding {\"target\", \"component\", \"method\"}", j);
    // Unknown keys fail the load, so a misspelled "arg" is not silently ignored.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "target" && it.key() != "component" && it.key() != "method" && it.key() != "arg") {
            auto scope = c.Key(it.key());
            c.Fail("unknown key in method binding");
        }
    for (const char* key : {"target", "component", "method"})
        if (!j.contains(key)) c.Fail(std::string("method binding needs \"") + key + "\"");

    const TypeRegistry::ComponentType* type = nullptr;
    {
        auto scope = c.Key("component");
        FieldCodec<std::string>::Read(j["component"], v.component, c);
        type = TypeRegistry::Instance().Component(v.component);
        // The code below relies on Fail not returning: type is dereferenced for the method lookup,
        // and method for the argument kind.
        if (!type) c.Fail("unknown component type '" + v.component + "'");
    }
    const MethodInfo* method = nullptr;
    {
        auto scope = c.Key("method");
        FieldCodec<std::string>::Read(j["method"], v.method, c);
        method = type->info().FindMethod(v.method);
        if (!method) c.Fail(v.component + " has no method '" + v.method + "'");
    }
    // Monostate marks that no argument was fixed, and Invoke then passes on the caller's. It is
    // reset here so an earlier value in v cannot remain.
    v.arg = std::monostate{};
    if (j.contains("arg")) {
        auto scope = c.Key("arg");
        const Json& a = j["arg"];
        // The method's declared parameter decides how the JSON is read, so an argument of another
        // kind is rejected at load and not at the call.
        switch (method->arg) {
            case MethodInfo::Arg::None:
                c.Fail(v.component + "." + v.method + " takes no argument");
            case MethodInfo::Arg::Int: {
                int i = 0;
                FieldCodec<int>::Read(a, i, c);
                v.arg = i;
                break;
            }
            case MethodInfo::Arg::Float: {
                float f = 0;
                FieldCodec<float>::Read(a, f, c);
                v.arg = f;
                break;
            }
            case MethodInfo::Arg::Text: {
                std::string s;
                FieldCodec<std::string>::Read(a, s, c);
                v.arg = std::move(s);
                break;
            }
        }
    }
    {
        auto scope = c.Key("target");
        const Json& t = j["target"];
        if (t.is_null()) c.Fail("method binding needs a target object");
        FieldCodec<Ref<SceneObject>>::Read(t, v.target, c);
        // Runs after the reference above is resolved (fix-ups run in the order they were made).
        const std::string componentName = v.component;
        // Captures v by reference: the binding must stay at the same address until the deferred
        // checks have run.
        c.Defer([&v, type, componentName](ReadContext& ctx) {
            SceneObject* target = v.target.get();
            if (!target) ctx.Fail("method binding target is missing");
            if (!FindComponent(*target, *type)) ctx.Fail("'" + target->Name() + "' has no " + componentName + " component");
        });
    }
}

void FieldCodec<MethodBinding>::Copy(const MethodBinding& s, MethodBinding& d, const CopyContext& ctx) {
    // The target goes through Remap, so a copied hierarchy can point at its own objects; the names
    // and the argument are copied as they are.
    d.target = s.target ? Ref<SceneObject>(ctx.Remap(s.target.get())) : Ref<SceneObject>();
    d.component = s.component;
    d.method = s.method;
    d.arg = s.arg;
}

bool MethodBinding::Invoke(const MethodArg& dynamicArg) const {
    SceneObject* o = target.get();
    if (!o) {
        Log::Error("binding ", component, ".", method, ": the target object is gone");
        return false;
    }
    const auto* type = TypeRegistry::Instance().Component(component);
    if (!type) {
        Log::Error("binding ", component, ".", method, ": unknown component type");
        return false;
    }
    Component* comp = FindComponent(*o, *type);
    if (!comp) {
        Log::Error("binding ", component, ".", method, ": '", o->Name(), "' has no ", component, " component");
        return false;
    }
    // A fixed argument wins over the caller's: a binding with "arg": 3 passes 3 whatever
    // dynamicArg holds.
    const MethodArg& a = std::holds_alternative<std::monostate>(arg) ? dynamicArg : arg;
    const MethodInfo* m = type->info().FindMethod(method);
    if (!m) {
        Log::Error("binding ", component, ".", method, ": no such method");
        return false;
    }
    // An exception ends here, so the bindings after this one still run. The result is true even
    // then, as it only tells that the method was found and called.
    try {
        m->call(comp, a);
    } catch (const std::exception& e) {
        Log::Error("binding ", component, ".", method, " threw: ", e.what());
    } catch (...) {
        Log::Error("binding ", component, ".", method, " threw an unknown exception");
    }
    return true;
}

void MethodBinding::InvokeAll(const std::vector<MethodBinding>& bindings, const MethodArg& dynamicArg) {
    // A handler may change the list (or destroy its owner): call from a copy.
    if (bindings.empty()) return;
    const std::vector<MethodBinding> calls = bindings;
    // Results are ignored, so one broken binding does not stop the rest.
    for (const auto& b : calls) b.Invoke(dynamicArg);
}

}  // namespace eng
