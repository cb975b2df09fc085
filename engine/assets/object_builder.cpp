/*
 * Builds scene objects from JSON and copies existing hierarchies, in both cases into an ObjectTree
 * that owns the objects as a flat list while their transforms hold the parent links. Build picks a
 * plain object or a prefab instance, and both come back to it through ReadChildren. An instance
 * starts as a Copy of the template and then takes its common values, overrides and extra children.
 * References are text paths that ResolvePath looks up in the tree, so InstallResolver has to run
 * before the context's fixups. Code after a Fail or Expected call relies on that call not
 * returning.
 */
#include "engine/assets/object_builder.h"

#include <set>

#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "engine/core/object_path.h"

namespace eng {

namespace {
// Counted per file: PrefabTemplate starts Build without passing a depth, so a prefab's own levels
// are not added to those of the scene using it.
constexpr int kMaxDepth = 64;

void AttachBuilt(SceneObject& child, SceneObject* parent) {
    if (parent) child.transform().SetParent(&parent->transform(), false);
}

// at() throws for a missing key, whereas operator[] on a const value is undefined there.
const Json& Member(const Json& j, const char* key) { return j.at(key); }

// Makes a misspelt key fail the load instead of being ignored. `j` must already be known to be an
// object.
void CheckKeys(const Json& j, ReadContext& c, std::initializer_list<const char*> allowed) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (const char* a : allowed)
            if (it.key() == a) ok = true;
        if (!ok) {
            auto scope = c.Key(it.key());
            c.Fail("unknown key");
        }
    }
}

// Children with exactly this name; a referenced path must be unambiguous.
SceneObject* UniqueChild(const SceneObject& parent, std::string_view name, int& count) {
    // Returns the first match but keeps counting, so the caller can tell a missing child (0) from
    // an ambiguous name (2 or more).
    SceneObject* found = nullptr;
    count = 0;
    for (Transform* t : parent.transform().Children())
        if (t->object().Name() == name) {
            if (!found) found = &t->object();
            ++count;
        }
    return found;
}

// Goes down one child per path part. `rest` is what remains to be walked, while `path` is the full
// text and serves only the messages: "./Arm/Hand" arrives with `rest` as "Arm/Hand" and leads from
// the start object to Arm, then Hand.
SceneObject* WalkRelative(SceneObject* from, std::string_view rest, const std::string& path, std::string& error) {
    // "./" and "./A/" name the same objects as "." and "./A".
    if (rest.empty()) return from;
    if (rest.back() == '/') rest.remove_suffix(1);
    SceneObject* current = from;
    const bool found = ForEachPathPart(rest, [&](std::string_view part) {
        if (part.empty()) {
            error = "malformed path '" + path + "'";
            return false;
        }
        int count = 0;
        SceneObject* next = UniqueChild(*current, part, count);
        if (!next) {
            error = "unresolved reference '" + path + "': no child '" + std::string(part) + "' under '" + current->Name() + "'";
            return false;
        }
        if (count > 1) {
            error = "ambiguous reference '" + path + "': " + std::to_string(count) + " children named '" + std::string(part) + "'";
            return false;
        }
        current = next;
        return true;
    });
    return found ? current : nullptr;
}
}  // namespace

ObjectBuilder::ObjectBuilder(AssetDatabase& assets, ReadContext& ctx, ObjectTree& tree, Mode mode)
    : assets_(assets), ctx_(ctx), tree_(tree), mode_(mode) {}

void ObjectBuilder::InstallResolver() {
    // The lambda holds `this`, so the builder must stay alive until the fixups have run; the
    // loaders keep both in one try block.
    ctx_.SetResolver([this](const std::string& path, std::string& error) { return ResolvePath(path, error); });
}

SceneObject* ObjectBuilder::ResolvePath(const std::string& path, std::string& error) const {
    if (mode_ == Mode::Prefab) {
        // The prefab's root is the first object in the list, because BuildPlain and Copy both add
        // a parent before its children.
        SceneObject* root = tree_.objects.empty() ? nullptr : tree_.objects.front().get();
        if (!root) return nullptr;
        if (path == ".") return root;
        if (path.rfind("./", 0) != 0) {
            error = "reference '" + path + "' inside a prefab must be relative (\".\" or \"./Child\")";
            return nullptr;
        }
        return WalkRelative(root, std::string_view(path).substr(2), path, error);
    }
    if (path.size() < 2 || path[0] != '/') {
        error = "reference '" + path + "' inside a scene must be an absolute path (\"/Root/Child\")";
        return nullptr;
    }
    // For "/Town/Gate/Lamp" `rest` becomes "Town/Gate/Lamp", the slash is at 4, `first` is "Town",
    // and "Gate/Lamp" is left for WalkRelative. Without a second slash `first` is the whole
    // remainder and the root itself is the answer.
    std::string_view rest(path);
    rest.remove_prefix(1);
    size_t end = rest.find('/');
    std::string_view first = rest.substr(0, end);
    SceneObject* root = nullptr;
    int count = 0;
    for (SceneObject* r : tree_.Roots())
        if (r->Name() == first) {
            if (!root) root = r;
            ++count;
        }
    if (!root) {
        error = "unresolved reference '" + path + "': no root object '" + std::string(first) + "'";
        return nullptr;
    }
    if (count > 1) {
        error = "ambiguous reference '" + path + "': " + std::to_string(count) + " root objects named '" + std::string(first) + "'";
        return nullptr;
    }
    if (end == std::string_view::npos) return root;
    return WalkRelative(root, rest.substr(end + 1), path, error);
}

SceneObject* ObjectBuilder::Build(const Json& j, SceneObject* parent, int depth) {
    if (depth > kMaxDepth) ctx_.Fail("hierarchy nested deeper than " + std::to_string(kMaxDepth) + " levels");
    if (!j.is_object()) ctx_.Expected("object", j);
    if (j.contains("prefab")) return BuildInstance(j, parent, depth);
    return BuildPlain(j, parent, depth);
}

// A missing key leaves the value alone, so an instance keeps what its template had. Only the name
// has a default, and only for plain objects.
void ObjectBuilder::ReadCommon(const Json& j, SceneObject& o, bool isInstance) {
    if (j.contains("name")) {
        auto s = ctx_.Key("name");
        std::string name;
        FieldCodec<std::string>::Read(Member(j, "name"), name, ctx_);
        o.SetName(std::move(name));
    } else if (!isInstance) {
        o.SetName("Object");
    }
    if (j.contains("tag")) {
        auto s = ctx_.Key("tag");
        std::string tag;
        FieldCodec<std::string>::Read(Member(j, "tag"), tag, ctx_);
        o.SetTag(std::move(tag));
    }
    if (j.contains("layer")) {
        auto s = ctx_.Key("layer");
        std::string layer;
        FieldCodec<std::string>::Read(Member(j, "layer"), layer, ctx_);
        int index = assets_.project().LayerIndex(layer);
        if (index < 0) ctx_.Fail("unknown layer '" + layer + "'");
        o.SetLayer(index);
    }
    if (j.contains("active")) {
        auto s = ctx_.Key("active");
        bool active = true;
        FieldCodec<bool>::Read(Member(j, "active"), active, ctx_);
        o.SetActive(active);
    }
    if (j.contains("transform")) ReadTransform(Member(j, "transform"), o);
}

// Position, rotation and scale are set independently: an instance that gives only a position keeps
// the template's rotation and scale.
void ObjectBuilder::ReadTransform(const Json& j, SceneObject& o) {
    auto s = ctx_.Key("transform");
    if (!j.is_object()) ctx_.Expected("object", j);
    CheckKeys(j, ctx_, {"position", "rotation", "scale"});
    Transform& t = o.transform();
    if (j.contains("position")) {
        auto k = ctx_.Key("position");
        Vec3 p;
        FieldCodec<Vec3>::Read(j["position"], p, ctx_);
        t.SetLocalPosition(p);
    }
    if (j.contains("rotation")) {
        auto k = ctx_.Key("rotation");
        Quat q;
        FieldCodec<Quat>::Read(j["rotation"], q, ctx_);
        t.SetLocalRotation(q);
    }
    if (j.contains("scale")) {
        auto k = ctx_.Key("scale");
        Vec3 sc;
        FieldCodec<Vec3>::Read(j["scale"], sc, ctx_);
        t.SetLocalScale(sc);
    }
}

void ObjectBuilder::ReadComponent(const Json& j, SceneObject& o) {
    if (!j.is_object()) ctx_.Expected("component object", j);
    CheckKeys(j, ctx_, {"type", "enabled", "fields"});
    if (!j.contains("type")) ctx_.Fail("component needs a \"type\"");
    std::string typeName;
    {
        auto k = ctx_.Key("type");
        FieldCodec<std::string>::Read(j["type"], typeName, ctx_);
    }
    const auto* type = TypeRegistry::Instance().Component(typeName);
    if (!type) {
        // The scope used for reading the type has closed, so it is opened again to place this
        // error at "type".
        auto k = ctx_.Key("type");
        ctx_.Fail("unknown component type '" + typeName + "'");
    }
    std::unique_ptr<Component> c = type->create();
    if (j.contains("enabled")) {
        auto k = ctx_.Key("enabled");
        bool enabled = true;
        FieldCodec<bool>::Read(j["enabled"], enabled, ctx_);
        c->SetEnabled(enabled);
    }
    // Ownership passes to the object here and `c` is empty afterwards; the fields are read through
    // the returned pointer.
    Component* attached = o.Attach(std::move(c), type->hooks);
    if (j.contains("fields")) {
        auto k = ctx_.Key("fields");
        type->info().ReadFields(attached, j["fields"], ctx_);
    }
}

void ObjectBuilder::ReadChildren(const Json& j, SceneObject& o, int depth) {
    auto s = ctx_.Key("children");
    if (!j.is_array()) ctx_.Expected("array", j);
    for (size_t i = 0; i < j.size(); ++i) {
        auto k = ctx_.Index(i);
        Build(j[i], &o, depth + 1);
    }
}

SceneObject* ObjectBuilder::BuildPlain(const Json& j, SceneObject* parent, int depth) {
    CheckKeys(j, ctx_, {"name", "tag", "layer", "active", "transform", "components", "children"});
    tree_.objects.push_back(std::make_unique<SceneObject>());
    // Points to the object and not to its slot in the list, so it stays valid when building the
    // children makes the list grow.
    SceneObject* o = tree_.objects.back().get();
    AttachBuilt(*o, parent);
    ReadCommon(j, *o, false);
    if (j.contains("components")) {
        auto s = ctx_.Key("components");
        const Json& list = j["components"];
        if (!list.is_array()) ctx_.Expected("array", list);
        for (size_t i = 0; i < list.size(); ++i) {
            auto k = ctx_.Index(i);
            ReadComponent(list[i], *o);
        }
    }
    if (j.contains("children")) ReadChildren(j["children"], *o, depth);
    return o;
}

SceneObject* ObjectBuilder::BuildInstance(const Json& j, SceneObject* parent, int depth) {
    CheckKeys(j, ctx_, {"prefab", "name", "tag", "layer", "active", "transform", "overrides", "children"});
    std::string prefab;
    {
        auto k = ctx_.Key("prefab");
        FieldCodec<std::string>::Read(j["prefab"], prefab, ctx_);
    }
    SceneObject* tmpl = nullptr;
    {
        auto k = ctx_.Key("prefab");
        // Passing the context makes a broken prefab fail this load, with the error reported at the
        // "prefab" key.
        tmpl = assets_.PrefabTemplate(prefab, &ctx_);
        if (!tmpl) ctx_.Fail("prefab '" + prefab + "' could not be loaded");
    }
    CopyContext map;
    ObjectTree copy = Copy(*tmpl, map);
    // Taken before the loop below, which moves the objects into the builder's tree and leaves null
    // pointers in `copy`.
    SceneObject* root = copy.objects.front().get();
    for (auto& o : copy.objects) tree_.objects.push_back(std::move(o));
    AttachBuilt(*root, parent);
    ReadCommon(j, *root, true);
    // Overrides come before the extra children, so their paths see only the template's objects,
    // and an added child with the same name cannot make a path ambiguous.
    if (j.contains("overrides")) ApplyOverrides(j["overrides"], *root);
    if (j.contains("children")) ReadChildren(j["children"], *root, depth);
    return root;
}

void ObjectBuilder::ApplyOverrides(const Json& j, SceneObject& root) {
    auto s = ctx_.Key("overrides");
    if (!j.is_object()) ctx_.Expected("object of paths", j);
    for (auto it = j.begin(); it != j.end(); ++it) {
        auto k = ctx_.Key(it.key());
        std::string error;
        std::string rel = it.key();
        // An empty key or "." means the instance root. Other keys are walked as they stand, so a
        // child is written "Arm/Hand", without the "./" that references inside a prefab need.
        SceneObject* target = (rel.empty() || rel == ".") ? &root : WalkRelative(&root, rel, rel, error);
        if (!target) ctx_.Fail(error);
        const Json& body = it.value();
        if (!body.is_object()) ctx_.Expected("object of components", body);
        for (auto c = body.begin(); c != body.end(); ++c) {
            auto ck = ctx_.Key(c.key());
            // "active" is tested before the type lookup, so this key switches the object itself
            // and is never taken for a component.
            if (c.key() == "active") {
                bool active = true;
                FieldCodec<bool>::Read(c.value(), active, ctx_);
                target->SetActive(active);
                continue;
            }
            const auto* type = TypeRegistry::Instance().Component(c.key());
            if (!type) ctx_.Fail("unknown component type '" + c.key() + "'");
            Component* comp = nullptr;
            // The first match in component order is overridden; a second one of the same type
            // cannot be reached through this key.
            for (const auto& existing : target->Components())
                if (type->isA(*existing)) {
                    comp = existing.get();
                    break;
                }
            if (!comp) ctx_.Fail("'" + target->Name() + "' has no " + c.key() + " component to override");
            type->info().ReadFields(comp, c.value(), ctx_);
        }
    }
}

// Works in two passes: the first creates the objects and empty components and records each
// original with its copy, the second copies the field values. A field may refer to something later
// in the hierarchy, so the map has to be complete before the values are copied.
ObjectTree ObjectBuilder::Copy(const SceneObject& root, CopyContext& map) {
    ObjectTree out;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::vector<std::pair<const SceneObject*, SceneObject*>> stack{{&root, nullptr}};
    // Shared by all calls, so each unregistered type is reported once per run and not once per
    // copy.
    static std::set<std::string> warned;
    while (!stack.empty()) {
        auto [src, parent] = stack.back();
        stack.pop_back();
        auto owned = std::make_unique<SceneObject>(src->Name());
        SceneObject* o = owned.get();
        out.objects.push_back(std::move(owned));
        o->tag_ = src->tag_;
        o->layer_ = src->layer_;
        o->activeSelf_ = src->activeSelf_;
        o->transform_.SetLocalPosition(src->transform_.LocalPosition());
        o->transform_.SetLocalRotation(src->transform_.LocalRotation());
        o->transform_.SetLocalScale(src->transform_.LocalScale());
        if (parent) o->transform_.AttachRaw(&parent->transform_);
        map.map[src] = o;
        for (const auto& c : src->components_) {
            if (c->destroyed_) continue;
            // typeid on the object gives its most derived class, so the copy is created as that
            // class even though the list holds base pointers.
            const auto* type = TypeRegistry::Instance().Component(std::type_index(typeid(*c)));
            if (!type) {
                std::string name = c->TypeName();
                if (warned.insert(name).second)
                    Log::Warning("copy: component type ", name, " is not registered and is left out of copies");
                continue;
            }
            std::unique_ptr<Component> copy = type->create();
            copy->enabled_ = c->enabled_;
            Component* attached = o->Attach(std::move(copy), type->hooks);
            map.map[c.get()] = attached;
            pairs.emplace_back(c.get(), attached);
        }
        const auto& kids = src->transform_.Children();
        // Pushed last to first because the stack reverses the order: children A, B, C go in as C,
        // B, A, so A is taken and attached first and siblings keep their order. Testing before the
        // decrement also keeps the unsigned index right when there are no children.
        for (size_t i = kids.size(); i-- > 0;) stack.emplace_back(&kids[i]->object(), o);
    }
    for (auto& [src, dst] : pairs) {
        // Not checked for null, since only components whose type was found in the first pass are
        // in `pairs`.
        const auto* type = TypeRegistry::Instance().Component(std::type_index(typeid(*src)));
        type->info().CopyFields(src, dst, map);
    }
    // The copied root has no parent yet, so only its own flag counts: a copy can be active
    // although an inactive parent kept the original off. Once it is attached somewhere, this
    // result has to be worked out again.
    ComputeActive(*out.objects.front());
    return out;
}

// Reads the parent's stored result, so that must be current before the call. Going from parent to
// child, flags of on, off, on down a chain give active, inactive, inactive.
void ObjectBuilder::ComputeActive(SceneObject& root) {
    const SceneObject* p = root.Parent();
    root.activeInHierarchy_ = root.activeSelf_ && (p ? p->activeInHierarchy_ : true);
    for (Transform* c : root.transform_.Children()) ComputeActive(c->object());
}

}  // namespace eng
