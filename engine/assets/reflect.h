// Field lists, type registries and the JSON codecs that bind asset data to C++ members.
//
// A component or record type describes its fields once:
//
//   struct Tuning { float speed = 3; std::vector<int> steps;
//                   static void Describe(eng::Fields<Tuning>& f) {
//                       f.Field("speed", &Tuning::speed).Field("steps", &Tuning::steps); } };
//
// and components register their name with ENG_COMPONENT(Type) in their source file.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/scene_object.h"

namespace eng {

using Json = nlohmann::json;

class AssetDatabase;

// Thrown inside the loaders only; never escapes a public loading call.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const char* JsonKindName(const Json& j);

// Where a value comes from (file and JSON path) and what it may refer to.
class ReadContext {
public:
    ReadContext(std::string file, AssetDatabase* assets) : file_(std::move(file)), assets_(assets) {}

    const std::string& File() const { return file_; }
    std::string Path() const;
    [[noreturn]] void Fail(const std::string& what) const;
    [[noreturn]] void Expected(const std::string& expected, const Json& found) const;
    // The error for an exception other than LoadError that ended a load (a setter's, the JSON
    // library's): the file, the JSON path it was thrown at, and its own text.
    std::string Describe(const std::exception& e) const;

    // Pushes a JSON path segment (".name" or "[3]") for the life of the scope.
    class Scope {
    public:
        Scope(ReadContext& c, std::string segment) : c_(c), inFlight_(std::uncaught_exceptions()) {
            c_.thrownAt_.clear();
            c_.path_.push_back(std::move(segment));
        }
        ~Scope() {
            // By the time a loader catches a foreign exception every scope is gone; the innermost
            // one it passes through keeps the path for Describe.
            if (std::uncaught_exceptions() > inFlight_ && c_.thrownAt_.empty()) c_.thrownAt_ = c_.Path();
            c_.path_.pop_back();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ReadContext& c_;
        int inFlight_;
    };
    Scope Key(const std::string& key) { return Scope(*this, "." + key); }
    Scope Index(size_t i) {
        // Built by appending: GCC 12 at -O3 warns (falsely) about "[" + std::string.
        std::string s(1, '[');
        s += std::to_string(i);
        s += ']';
        return Scope(*this, std::move(s));
    }

    // Object references are resolved once the whole tree exists.
    using Resolver = std::function<SceneObject*(const std::string& path, std::string& error)>;
    void SetResolver(Resolver r) { resolver_ = std::move(r); }
    void Defer(std::function<void(ReadContext&)> fixup);
    void RunFixups();
    SceneObject* Resolve(const std::string& path) const;  // fails with the current path

    AssetDatabase* Assets() const { return assets_; }

private:
    std::string file_;
    std::vector<std::string> path_{"$"};
    std::string thrownAt_;  // where the exception now leaving the scopes was thrown
    AssetDatabase* assets_;
    Resolver resolver_;
    struct Fixup {
        std::vector<std::string> path;
        std::function<void(ReadContext&)> fn;
    };
    std::vector<Fixup> fixups_;
};

// Remaps references inside a copied hierarchy.
struct CopyContext {
    std::unordered_map<const Handled*, Handled*> map;
    template <class T> T* Remap(T* p) const {
        if (!p) return nullptr;
        auto it = map.find(static_cast<const Handled*>(p));
        return it == map.end() ? p : static_cast<T*>(it->second);
    }
};

// Argument of a method called from data (button handlers, animation events).
using MethodArg = std::variant<std::monostate, int, float, std::string>;

struct FieldInfo {
    std::string name;
    std::function<void(void* owner, const Json& value, ReadContext& ctx)> read;
    std::function<void(const void* src, void* dst, const CopyContext& ctx)> copy;
};

struct MethodInfo {
    std::string name;
    enum class Arg { None, Int, Float, Text } arg = Arg::None;
    std::function<void(void* owner, const MethodArg& arg)> call;
};

struct TypeInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;

    const FieldInfo* FindField(std::string_view n) const;
    const MethodInfo* FindMethod(std::string_view n) const;
    // Reads a JSON object of fields; unknown names are errors.
    void ReadFields(void* owner, const Json& object, ReadContext& ctx) const;
    void CopyFields(const void* src, void* dst, const CopyContext& ctx) const;
};

template <class C> class Fields;

template <class T>
concept Describable = requires(Fields<T>& f) { T::Describe(f); };

// The field list of a type, built on first use.
template <class T> const TypeInfo& TypeInfoOf();

template <class C> class Fields {
public:
    explicit Fields(TypeInfo& info) : info_(info) {}

    template <class M, class B>
        requires std::is_base_of_v<B, C>
    Fields& Field(std::string name, M B::*member);

    // A value the type keeps behind a getter and a setter. Loading and copying go through the
    // setter, so whatever it does besides storing (marking a rebuild, say) happens for data too.
    // For plain values: a reference resolved after the load would point at a temporary.
    template <class G, class S, class B>
        requires std::is_base_of_v<B, C>
    Fields& Property(std::string name, G (B::*get)() const, void (B::*set)(S));

    // Includes the fields and methods of a base class.
    template <class B>
        requires std::is_base_of_v<B, C>
    Fields& Base() {
        const TypeInfo& base = TypeInfoOf<B>();
        for (const FieldInfo& f : base.fields) {
            FieldInfo g;
            g.name = f.name;
            g.read = [r = f.read](void* o, const Json& j, ReadContext& c) {
                r(static_cast<B*>(static_cast<C*>(o)), j, c);
            };
            g.copy = [cp = f.copy](const void* s, void* d, const CopyContext& c) {
                cp(static_cast<const B*>(static_cast<const C*>(s)), static_cast<B*>(static_cast<C*>(d)), c);
            };
            info_.fields.push_back(std::move(g));
        }
        for (const MethodInfo& m : base.methods) {
            MethodInfo n = m;
            n.call = [fn = m.call](void* o, const MethodArg& a) { fn(static_cast<B*>(static_cast<C*>(o)), a); };
            info_.methods.push_back(std::move(n));
        }
        return *this;
    }

    // Methods callable by name from data.
    template <class B>
        requires std::is_base_of_v<B, C>
    Fields& Method(std::string name, void (B::*m)()) {
        info_.methods.push_back({std::move(name), MethodInfo::Arg::None,
                                 [m](void* o, const MethodArg&) { (static_cast<C*>(o)->*m)(); }});
        return *this;
    }
    template <class B>
        requires std::is_base_of_v<B, C>
    Fields& Method(std::string name, void (B::*m)(int)) {
        info_.methods.push_back({std::move(name), MethodInfo::Arg::Int, [m](void* o, const MethodArg& a) {
                                     const int* v = std::get_if<int>(&a);
                                     (static_cast<C*>(o)->*m)(v ? *v : 0);
                                 }});
        return *this;
    }
    template <class B>
        requires std::is_base_of_v<B, C>
    Fields& Method(std::string name, void (B::*m)(float)) {
        info_.methods.push_back({std::move(name), MethodInfo::Arg::Float, [m](void* o, const MethodArg& a) {
                                     const float* v = std::get_if<float>(&a);
                                     (static_cast<C*>(o)->*m)(v ? *v : 0.0f);
                                 }});
        return *this;
    }
    template <class B>
        requires std::is_base_of_v<B, C>
    Fields& Method(std::string name, void (B::*m)(const std::string&)) {
        info_.methods.push_back({std::move(name), MethodInfo::Arg::Text, [m](void* o, const MethodArg& a) {
                                     const std::string* v = std::get_if<std::string>(&a);
                                     static const std::string empty;
                                     (static_cast<C*>(o)->*m)(v ? *v : empty);
                                 }});
        return *this;
    }

private:
    TypeInfo& info_;
};

template <class T> const TypeInfo& TypeInfoOf() {
    static const TypeInfo info = [] {
        TypeInfo i;
        if constexpr (Describable<T>) {
            Fields<T> f(i);
            T::Describe(f);
        }
        return i;
    }();
    return info;
}

// ---------------------------------------------------------------- enums

// Value names of an enum, declared with ENG_ENUM(Type, {"A", Type::A}, ...).
template <class E> struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::values; };

template <NamedEnum E> const char* EnumName(E value) {
    for (const auto& [n, v] : EnumNames<E>::values)
        if (v == value) return n;
    return "?";
}

template <NamedEnum E> std::optional<E> EnumFromName(std::string_view name) {
    for (const auto& [n, v] : EnumNames<E>::values)
        if (name == n) return v;
    return std::nullopt;
}

#define ENG_ENUM(Type, ...)                                                         \
    template <> struct eng::EnumNames<Type> {                                        \
        static constexpr std::pair<const char*, Type> values[] = {__VA_ARGS__};      \
    }

// ---------------------------------------------------------------- registry

class TypeRegistry {
public:
    struct ComponentType {
        std::string name;
        std::type_index type = typeid(void);
        std::function<std::unique_ptr<Component>()> create;
        const TypeInfo& (*info)() = nullptr;
        bool (*isA)(const eng::Component&) = nullptr;  // of this type or derived
        FrameHooks hooks = kAllFrameHooks;  // what `create` makes overrides; pass it to Attach
    };
    struct RecordType {
        std::string name;
        std::type_index type = typeid(void);
        const TypeInfo& (*info)() = nullptr;
    };

    static TypeRegistry& Instance();

    void AddComponent(ComponentType t);
    void AddRecord(RecordType t);
    const ComponentType* Component(std::string_view name) const;
    const ComponentType* Component(std::type_index type) const;
    const RecordType* Record(std::string_view name) const;
    // Registered name of a component's dynamic type, or empty.
    std::string NameOf(const eng::Component& c) const;

private:
    std::map<std::string, ComponentType, std::less<>> components_;
    std::unordered_map<std::type_index, std::string> componentNames_;
    std::map<std::string, RecordType, std::less<>> records_;
};

template <class T> bool RegisterComponent(const char* name) {
    TypeRegistry::Instance().AddComponent(
        {name, typeid(T), [] { return std::unique_ptr<Component>(new T()); }, &TypeInfoOf<T>,
         [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; }, FrameHooksOf<T>()});
    return true;
}
template <class T> bool RegisterRecord(const char* name) {
    TypeRegistry::Instance().AddRecord({name, typeid(T), &TypeInfoOf<T>});
    return true;
}

#define ENG_CAT_INNER(a, b) a##b
#define ENG_CAT(a, b) ENG_CAT_INNER(a, b)
#define ENG_COMPONENT(Type) \
    [[maybe_unused]] static const bool ENG_CAT(engRegisteredComponent_, __LINE__) = ::eng::RegisterComponent<Type>(#Type)
#define ENG_RECORD(Type) \
    [[maybe_unused]] static const bool ENG_CAT(engRegisteredRecord_, __LINE__) = ::eng::RegisterRecord<Type>(#Type)

// ---------------------------------------------------------------- codecs

template <class T, class Enable = void> struct FieldCodec {
    static_assert(sizeof(T) == 0, "no field codec for this type");
};

template <class T> void CopyValue(const T& src, T& dst, const CopyContext& ctx) {
    if constexpr (requires { FieldCodec<T>::Copy(src, dst, ctx); }) FieldCodec<T>::Copy(src, dst, ctx);
    else dst = src;
}

template <> struct FieldCodec<bool> {
    static void Read(const Json& j, bool& v, ReadContext& c) {
        if (!j.is_boolean()) c.Expected("boolean", j);
        v = j.get<bool>();
    }
};
template <> struct FieldCodec<int> {
    static void Read(const Json& j, int& v, ReadContext& c);
};
template <> struct FieldCodec<float> {
    static void Read(const Json& j, float& v, ReadContext& c);
};
template <> struct FieldCodec<double> {
    static void Read(const Json& j, double& v, ReadContext& c);
};
template <> struct FieldCodec<std::string> {
    static void Read(const Json& j, std::string& v, ReadContext& c) {
        if (!j.is_string()) c.Expected("string", j);
        v = j.get<std::string>();
    }
};
template <> struct FieldCodec<std::optional<std::string>> {
    static void Read(const Json& j, std::optional<std::string>& v, ReadContext& c) {
        if (j.is_null()) v.reset();
        else if (j.is_string()) v = j.get<std::string>();
        else c.Expected("string or null", j);
    }
};
template <> struct FieldCodec<Vec2> {
    static void Read(const Json& j, Vec2& v, ReadContext& c);
};
template <> struct FieldCodec<Vec3> {
    static void Read(const Json& j, Vec3& v, ReadContext& c);
};
// Rotations in files are Euler degrees.
template <> struct FieldCodec<Quat> {
    static void Read(const Json& j, Quat& v, ReadContext& c);
};
// [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <> struct FieldCodec<Color> {
    static void Read(const Json& j, Color& v, ReadContext& c);
};

template <NamedEnum E> struct FieldCodec<E> {
    static void Read(const Json& j, E& v, ReadContext& c) {
        if (!j.is_string()) c.Expected("enum name", j);
        auto e = EnumFromName<E>(j.get<std::string>());
        if (!e) {
            std::string names;
            for (const auto& [n, _] : EnumNames<E>::values) names += (names.empty() ? "" : ", ") + std::string(n);
            c.Fail("unknown value '" + j.get<std::string>() + "', expected one of " + names);
        }
        v = *e;
    }
};

template <class T> struct FieldCodec<std::vector<T>> {
    static void Read(const Json& j, std::vector<T>& v, ReadContext& c) {
        if (!j.is_array()) c.Expected("array", j);
        // Read in place: deferred references keep pointers to the elements.
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            auto scope = c.Index(i);
            FieldCodec<T>::Read(j[i], v[i], c);
        }
    }
    static void Copy(const std::vector<T>& s, std::vector<T>& d, const CopyContext& ctx) {
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i) CopyValue(s[i], d[i], ctx);
    }
};

// Nested records.
template <class T>
    requires(Describable<T> && !std::is_base_of_v<Component, T>)
struct FieldCodec<T> {
    static void Read(const Json& j, T& v, ReadContext& c) {
        if (!j.is_object()) c.Expected("object", j);
        TypeInfoOf<T>().ReadFields(&v, j, c);
    }
    static void Copy(const T& s, T& d, const CopyContext& ctx) { TypeInfoOf<T>().CopyFields(&s, &d, ctx); }
};

// Object references: null, a path ("/Root/Child" in scenes, "." or "./Child" in prefabs) or
// {"prefab": "Name"} for a prefab asset's template.
SceneObject* ReadObjectReference(const Json& j, ReadContext& c);
bool IsDeferredReference(const Json& j);

template <> struct FieldCodec<Ref<SceneObject>> {
    static void Read(const Json& j, Ref<SceneObject>& v, ReadContext& c) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!IsDeferredReference(j)) {
            v = ReadObjectReference(j, c);
            return;
        }
        Json copy = j;
        c.Defer([&v, copy](ReadContext& ctx) { v = ReadObjectReference(copy, ctx); });
    }
    static void Copy(const Ref<SceneObject>& s, Ref<SceneObject>& d, const CopyContext& ctx) {
        d = s ? Ref<SceneObject>(ctx.Remap(s.get())) : Ref<SceneObject>();
    }
};

// Component references: null, {"object": path, "component": "Type"}, or a bare object path
// meaning that object's component of the field's type.
Component* ReadComponentReference(const Json& j, ReadContext& c, const std::function<Component*(SceneObject&)>& pick);

template <class T>
    requires std::is_base_of_v<Component, T>
struct FieldCodec<Ref<T>> {
    static void Read(const Json& j, Ref<T>& v, ReadContext& c) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_string() && !j.is_object()) c.Expected("component reference", j);
        Json copy = j;
        auto resolve = [&v, copy](ReadContext& ctx) {
            Component* comp = ReadComponentReference(copy, ctx, [](SceneObject& o) -> Component* {
                return o.GetComponent<T>();
            });
            T* t = dynamic_cast<T*>(comp);
            if (!t) ctx.Fail("component is not of the field's type");
            v = t;
        };
        if (IsDeferredReference(j)) c.Defer(resolve);
        else resolve(c);
    }
    static void Copy(const Ref<T>& s, Ref<T>& d, const CopyContext& ctx) {
        d = s ? Ref<T>(ctx.Remap(s.get())) : Ref<T>();
    }
};

template <class C>
template <class M, class B>
    requires std::is_base_of_v<B, C>
Fields<C>& Fields<C>::Field(std::string name, M B::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.read = [member](void* o, const Json& j, ReadContext& c) {
        FieldCodec<M>::Read(j, static_cast<C*>(o)->*member, c);
    };
    f.copy = [member](const void* s, void* d, const CopyContext& c) {
        CopyValue(static_cast<const C*>(s)->*member, static_cast<C*>(d)->*member, c);
    };
    info_.fields.push_back(std::move(f));
    return *this;
}

template <class C>
template <class G, class S, class B>
    requires std::is_base_of_v<B, C>
Fields<C>& Fields<C>::Property(std::string name, G (B::*get)() const, void (B::*set)(S)) {
    using V = std::remove_cvref_t<G>;
    FieldInfo f;
    f.name = std::move(name);
    f.read = [get, set](void* o, const Json& j, ReadContext& c) {
        C* owner = static_cast<C*>(o);
        V v = (owner->*get)();
        FieldCodec<V>::Read(j, v, c);
        (owner->*set)(std::move(v));
    };
    f.copy = [get, set](const void* s, void* d, const CopyContext& c) {
        C* dst = static_cast<C*>(d);
        V v = (dst->*get)();
        CopyValue<V>((static_cast<const C*>(s)->*get)(), v, c);
        (dst->*set)(std::move(v));
    };
    info_.fields.push_back(std::move(f));
    return *this;
}

// Calls a registered method on a component by name; false when it has none by that name.
bool CallMethod(Component& c, std::string_view method, const MethodArg& arg = {});
// The field list of a component's dynamic type (empty when it is not registered).
const TypeInfo* ComponentTypeInfo(const Component& c);

}  // namespace eng
