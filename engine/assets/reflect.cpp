/*
 * Binds JSON values to C++ members and keeps the registry through which types are found by name.
 * TypeInfo::ReadFields matches each key to a field, whose reader calls a codec; the codecs check
 * the value and report errors through the ReadContext, which throws with the file and JSON path.
 * References into the object tree are queued with Defer and settled by RunFixups, so the tree must
 * be built and a resolver set before that call. CallMethod uses the same type information to run a
 * method by name.
 */
#include "engine/assets/reflect.h"

#include <cmath>
#include <limits>

#include "engine/assets/asset_database.h"
#include "engine/core/narrow.h"

namespace eng {

// Both integer kinds share one name and floats are called "number", so giving 2.5 to an int field
// reads "expected integer, found number".
const char* JsonKindName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "integer";
        case Json::value_t::number_float: return "number";
        case Json::value_t::string: return "string";
        case Json::value_t::array: return "array";
        case Json::value_t::object: return "object";
        case Json::value_t::binary: return "binary";
        case Json::value_t::discarded: return "nothing";
    }
    return "?";
}

// ---------------------------------------------------------------- context

std::string ReadContext::Path() const {
    // Segments carry their own punctuation, so "$", ".items" and "[3]" join to "$.items[3]".
    std::string p;
    for (const auto& s : path_) p += s;
    return p;
}

void ReadContext::Fail(const std::string& what) const { throw LoadError(file_ + ": " + Path() + ": " + what); }

void ReadContext::Expected(const std::string& expected, const Json& found) const {
    Fail("expected " + expected + ", found " + JsonKindName(found));
}

std::string ReadContext::Describe(const std::exception& e) const {
    return file_ + ": " + (thrownAt_.empty() ? Path() : thrownAt_) + ": " + e.what();
}

void ReadContext::Defer(std::function<void(ReadContext&)> fixup) {
    // The scopes will have been popped by the time the fixup runs, so the path is copied now to
    // let a late error still name the place of the reference.
    fixups_.push_back({path_, std::move(fixup)});
}

void ReadContext::RunFixups() {
    // Moved out first so that a fixup calling Defer cannot disturb the loop; such an addition
    // waits for the next RunFixups.
    auto list = std::move(fixups_);
    fixups_.clear();
    auto saved = path_;
    for (auto& f : list) {
        path_ = f.path;
        f.fn(*this);
    }
    path_ = saved;
}

SceneObject* ReadContext::Resolve(const std::string& path) const {
    if (!resolver_) Fail("object references are not allowed here");
    std::string error;
    SceneObject* o = resolver_(path, error);
    // Fail throws, so callers never receive null; the resolver's own message is preferred to the
    // general one.
    if (!o) Fail(error.empty() ? "unresolved reference '" + path + "'" : error);
    return o;
}

// ---------------------------------------------------------------- codecs

void FieldCodec<int>::Read(const Json& j, int& v, ReadContext& c) {
    constexpr int64_t kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    // Unsigned must be tested first because is_number_integer is true for it too. Read as int64_t,
    // 18446744073709551615 would become -1 and pass the range check below.
    if (j.is_number_unsigned()) {
        if (j.get<uint64_t>() > uint64_t(kMax)) c.Fail("integer out of range");
        v = int(j.get<uint64_t>());
        return;
    }
    if (j.is_number_integer()) {
        const auto i = j.get<int64_t>();
        if (i < kMin || i > kMax) c.Fail("integer out of range");
        v = int(i);
        return;
    }
    // Written with a point or an exponent: a whole number inside int's range is that int.
    int64_t whole = 0;
    if (j.is_number_float() && NarrowToWhole(j.get<double>(), kMin, kMax, whole) == WholeFit::Fits) {
        v = int(whole);
        return;
    }
    c.Expected("integer", j);
}

void FieldCodec<float>::Read(const Json& j, float& v, ReadContext& c) {
    if (!j.is_number()) c.Expected("number", j);
    const std::optional<float> f = NarrowToFloat(j.get<double>());
    if (!f) c.Fail("number out of range");
    v = *f;
}

void FieldCodec<double>::Read(const Json& j, double& v, ReadContext& c) {
    if (!j.is_number()) c.Expected("number", j);
    const double d = j.get<double>();
    if (!std::isfinite(d)) c.Fail("number out of range");
    v = d;
}

namespace {
// The length must match exactly. Callers pass a local array and assign from it afterwards, so a
// bad element leaves the target member unchanged.
void ReadFloats(const Json& j, float* out, size_t n, ReadContext& c, const char* what) {
    if (!j.is_array() || j.size() != n) c.Expected(what, j);
    for (size_t i = 0; i < n; ++i) {
        auto scope = c.Index(i);
        FieldCodec<float>::Read(j[i], out[i], c);
    }
}

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}
}  // namespace

void FieldCodec<Vec2>::Read(const Json& j, Vec2& v, ReadContext& c) {
    float f[2];
    ReadFloats(j, f, 2, c, "array of 2 numbers");
    v = {f[0], f[1]};
}

void FieldCodec<Vec3>::Read(const Json& j, Vec3& v, ReadContext& c) {
    float f[3];
    ReadFloats(j, f, 3, c, "array of 3 numbers");
    v = {f[0], f[1], f[2]};
}

void FieldCodec<Quat>::Read(const Json& j, Quat& v, ReadContext& c) {
    float f[3];
    ReadFloats(j, f, 3, c, "array of 3 Euler angles");
    v = Quat::Euler(f[0], f[1], f[2]);
}

void FieldCodec<Color>::Read(const Json& j, Color& v, ReadContext& c) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float ch[4] = {1, 1, 1, 1};
            bool ok = true;
            // The length check keeps i + 2 inside the string. For "#FF8000", i runs 0, 2, 4 and
            // gives 255/255 = 1, 128/255 = about 0.502 and 0, while alpha stays 1.
            for (size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
                if (hi < 0 || lo < 0) ok = false;
                else ch[i / 2] = float(hi * 16 + lo) / 255.0f;
            }
            if (ok) {
                v = {ch[0], ch[1], ch[2], ch[3]};
                return;
            }
        }
        c.Fail("expected colour \"#RRGGBB\" or \"#RRGGBBAA\", found '" + s + "'");
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) c.Expected("colour [r, g, b(, a)]", j);
    float f[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        auto scope = c.Index(i);
        FieldCodec<float>::Read(j[i], f[i], c);
    }
    v = {f[0], f[1], f[2], f[3]};
}

// Paths and "object" forms need the finished tree; a {"prefab": name} reference is answered by the
// asset database and can be read at once.
bool IsDeferredReference(const Json& j) {
    if (j.is_string()) return true;
    if (j.is_object()) return j.contains("object");
    return false;
}

SceneObject* ReadObjectReference(const Json& j, ReadContext& c) {
    if (j.is_string()) return c.Resolve(j.get<std::string>());
    if (j.is_object() && j.size() == 1 && j.contains("prefab")) {
        const Json& name = j["prefab"];
        auto scope = c.Key("prefab");
        if (!name.is_string()) c.Expected("prefab name", name);
        if (!c.Assets()) c.Fail("prefab references are not allowed here");
        SceneObject* root = c.Assets()->PrefabTemplate(name.get<std::string>(), &c);
        if (!root) c.Fail("prefab '" + name.get<std::string>() + "' could not be loaded");
        return root;
    }
    // The field codec deals with null before calling, so null is not handled here.
    c.Expected("object path, {\"prefab\": name} or null", j);
}

Component* ReadComponentReference(const Json& j, ReadContext& c,
                                  const std::function<Component*(SceneObject&)>& pick) {
    SceneObject* object = nullptr;
    std::string typeName;
    if (j.is_string()) {
        object = c.Resolve(j.get<std::string>());
    } else if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "object" && it.key() != "component" && it.key() != "prefab") {
                auto scope = c.Key(it.key());
                c.Fail("unknown key in component reference");
            }
        if (j.contains("component")) {
            auto scope = c.Key("component");
            if (!j["component"].is_string()) c.Expected("component type name", j["component"]);
            typeName = j["component"].get<std::string>();
        }
        if (j.contains("object")) {
            auto scope = c.Key("object");
            if (!j["object"].is_string()) c.Expected("object path", j["object"]);
            object = c.Resolve(j["object"].get<std::string>());
        } else if (j.contains("prefab")) {
            // Rewrapped on its own because ReadObjectReference accepts only a one-key object, and
            // this one may also hold "component".
            Json p = Json::object();
            p["prefab"] = j["prefab"];
            object = ReadObjectReference(p, c);
        } else {
            c.Fail("component reference needs \"object\" or \"prefab\"");
        }
    } else {
        c.Expected("component reference", j);
    }
    Component* found = nullptr;
    if (typeName.empty()) {
        // No type was named, so the caller's pick chooses; for a Ref<T> field that is
        // GetComponent<T>.
        found = pick(*object);
    } else {
        const auto* type = TypeRegistry::Instance().Component(typeName);
        if (!type) c.Fail("unknown component type '" + typeName + "'");
        // isA also accepts derived types, so this takes the first component in list order that is
        // of the named type or derives from it. The field codec then checks that it fits the
        // field.
        for (const auto& comp : object->Components())
            if (type->isA(*comp)) {
                found = comp.get();
                break;
            }
    }
    if (!found) c.Fail("'" + object->Name() + "' has no " + (typeName.empty() ? std::string("matching") : typeName) + " component");
    return found;
}

// ---------------------------------------------------------------- type info

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    // The first entry wins if a name occurs twice, as when a type lists a field before including a
    // base that has the same one.
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
    for (const auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

void TypeInfo::ReadFields(void* owner, const Json& object, ReadContext& ctx) const {
    if (!object.is_object()) ctx.Expected("object of fields", object);
    // Driven by the JSON keys: fields the object leaves out keep their present values, and the
    // order is that of the sorted keys, not of Describe.
    for (auto it = object.begin(); it != object.end(); ++it) {
        auto scope = ctx.Key(it.key());
        const FieldInfo* f = FindField(it.key());
        if (!f) ctx.Fail("unknown field" + (name.empty() ? std::string() : " of " + name));
        f->read(owner, it.value(), ctx);
    }
}

void TypeInfo::CopyFields(const void* src, void* dst, const CopyContext& ctx) const {
    // Members that Describe does not list keep the values dst already has.
    for (const auto& f : fields) f.copy(src, dst, ctx);
}

// ---------------------------------------------------------------- registry

TypeRegistry& TypeRegistry::Instance() {
    // Built on the first call, so static registrations in other source files can use it whatever
    // order they run in.
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::AddComponent(ComponentType t) {
    // Lookup by type goes through the name, so a later registration under the same name replaces
    // the entry that both lookups return.
    componentNames_[t.type] = t.name;
    std::string name = t.name;
    components_[name] = std::move(t);
}

void TypeRegistry::AddRecord(RecordType t) {
    std::string name = t.name;
    records_[name] = std::move(t);
}

const TypeRegistry::ComponentType* TypeRegistry::Component(std::string_view name) const {
    auto it = components_.find(name);
    return it == components_.end() ? nullptr : &it->second;
}

const TypeRegistry::ComponentType* TypeRegistry::Component(std::type_index type) const {
    auto it = componentNames_.find(type);
    return it == componentNames_.end() ? nullptr : Component(it->second);
}

const TypeRegistry::RecordType* TypeRegistry::Record(std::string_view name) const {
    auto it = records_.find(name);
    return it == records_.end() ? nullptr : &it->second;
}

std::string TypeRegistry::NameOf(const eng::Component& c) const {
    // Matches the exact dynamic type: an unregistered class derived from a registered one gives an
    // empty name, not its base's.
    auto it = componentNames_.find(std::type_index(typeid(c)));
    return it == componentNames_.end() ? std::string() : it->second;
}

const TypeInfo* ComponentTypeInfo(const Component& c) {
    const auto* t = TypeRegistry::Instance().Component(std::type_index(typeid(c)));
    return t ? &t->info() : nullptr;
}

// True means a method of that name was called. The wrappers made by Fields::Method use the
// argument only when it holds their own type: an int 3 given to a float method arrives as 0.0f.
bool CallMethod(Component& c, std::string_view method, const MethodArg& arg) {
    const TypeInfo* info = ComponentTypeInfo(c);
    if (!info) return false;
    const MethodInfo* m = info->FindMethod(method);
    if (!m) return false;
    m->call(&c, arg);
    return true;
}

}  // namespace eng
