/*
 * Turns asset names into JSON files under a root folder, and those files into object trees.
 * ReadJson checks size and nesting before it parses, and on failure leaves a message naming the
 * file. BuildScene and PrefabTemplate run an ObjectBuilder over the parsed JSON, then the
 * context's fixups, and give the tree away only after both succeed. Prefab trees stay cached here
 * as templates, and a prefab used inside another re-enters PrefabTemplate while the outer one is
 * still being built.
 */
#include "engine/assets/asset_database.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>

#include "engine/assets/object_builder.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace eng {

namespace {
constexpr size_t kMaxAssetBytes = 64u << 20;
// Far deeper than any asset needs; copying a JSON value recurses once per level, so a deeper file
// would overflow the stack instead of failing to load.
constexpr int kMaxJsonDepth = 256;

// True when brackets nest deeper than `limit` (strings skipped; the parser judges the rest).
bool NestedDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string and brackets behind it stay uncounted.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Follows the JSON path while the parser reads, so that a failure the parser only reports by byte
// (a number beyond a double's range) can name the value in the same terms as every other load error.
class PathTracker final : public nlohmann::json_sax<Json> {
public:
    std::string path = "$";  // of the failure, once parse_error was called
    std::string token;       // the text the parser stopped at
    int errorId = 0;         // the library's exception id (406: number overflow)

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Open(false); }
    bool key(string_t& k) override {
        levels_.back().key = k;
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(true); }
    bool end_array() override { return Close(); }
    // Builds the path from the open levels. In {"a": [1, 2, 1e999]} the object level holds key "a"
    // and the array level has counted two finished elements, giving "$.a[2]". An object whose
    // first key has not been read adds nothing.
    bool parse_error(std::size_t, const std::string& lastToken, const Json::exception& ex) override {
        path = "$";
        for (const Level& l : levels_) {
            if (l.array) path += "[" + std::to_string(l.index) + "]";
            else if (l.key) path += "." + *l.key;
        }
        token = lastToken;
        errorId = ex.id;
        return false;
    }

private:
    struct Level {
        bool array = false;
        size_t index = 0;                // arrays: the element being read
        std::optional<std::string> key;  // objects: the member being read
    };
    std::vector<Level> levels_;

    // Counts an element once it is finished, so during a read the index names the element in
    // progress.
    bool Value() {
        if (!levels_.empty() && levels_.back().array) ++levels_.back().index;
        return true;
    }
    bool Open(bool array) {
        levels_.push_back({array, 0, std::nullopt});
        return true;
    }
    // A closed container is itself a value of the level around it, so the pop must come before
    // Value() advances that level's index.
    bool Close() {
        levels_.pop_back();
        return Value();
    }
};

// The message for text that does not parse, with the path of the value at fault when there is one.
std::string ParseFailure(const std::string& file, const std::string& text, const std::exception& e) {
    // Parses the text a second time, only to learn where it failed. If this pass succeeds, the
    // exception was not about syntax, and the first message says so.
    PathTracker tracker;
    if (Json::sax_parse(text, &tracker)) return file + ": $: cannot be read (" + e.what() + ")";
    if (tracker.errorId == 406) return file + ": " + tracker.path + ": number out of range (" + tracker.token + ")";
    return file + ": $: not valid JSON (" + e.what() + ")";
}

bool NamePartOk(std::string_view part) {
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
        // isalnum is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes.
        auto u = static_cast<unsigned char>(c);
        if (!(std::isalnum(u) || c == '_' || c == '-' || c == '.' || c == ' ')) return false;
    }
    return true;
}
}  // namespace

AssetDatabase* AssetDatabase::Current() {
    Engine* e = Engine::Current();
    // The cast yields null when the engine's scenes come from another kind of source.
    return e ? dynamic_cast<AssetDatabase*>(e->GetSceneSource()) : nullptr;
}

AssetDatabase::AssetDatabase(std::string root) : root_(std::move(root)) {
    if (root_.empty()) return;
    Json j;
    std::string error;
    struct stat st {};
    // Checked separately so that a missing project file is only a warning with defaults, while one
    // that exists but cannot be read or parsed is an error.
    if (stat((root_ + "/project.json").c_str(), &st) != 0) {
        Log::Warning("assets: ", root_, "/project.json not found; using defaults");
        return;
    }
    if (!ReadJson("project.json", j, error) || !project_.Parse(j, PathOf("", "project"), error)) Log::Error(error);
}

AssetDatabase::~AssetDatabase() = default;

bool AssetDatabase::ValidName(std::string_view name) {
    if (name.empty() || name.size() > 200) return false;
    size_t pos = 0;
    // The bound includes name.size() so that a trailing slash is caught: for "a/" the second round
    // starts at 2, sees an empty part and rejects the name. For "a" the position moves to 2, past
    // the size of 1, and the loop ends.
    while (pos <= name.size()) {
        size_t end = name.find('/', pos);
        if (end == std::string_view::npos) end = name.size();
        if (!NamePartOk(name.substr(pos, end - pos))) return false;
        pos = end + 1;
    }
    return true;
}

// With root "assets", directory "scenes" and name "Town" this gives "assets/scenes/Town.json"; an
// empty directory leaves out the middle part. The name is not validated here.
std::string AssetDatabase::PathOf(std::string_view dir, std::string_view name) const {
    std::string p = root_.empty() ? std::string("assets") : root_;
    if (!dir.empty()) {
        p += '/';
        p += dir;
    }
    p += '/';
    p += name;
    p += ".json";
    return p;
}

bool AssetDatabase::Exists(std::string_view dir, std::string_view name) const {
    if (root_.empty() || !ValidName(name)) return false;
    struct stat st {};
    return stat(PathOf(dir, name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool AssetDatabase::ReadJson(const std::string& relativePath, Json& out, std::string& error) const {
    std::string path = (root_.empty() ? std::string("assets") : root_) + "/" + relativePath;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    std::string text;
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    if (size < 0 || size_t(size) > kMaxAssetBytes) {
        error = path + ": larger than " + std::to_string(kMaxAssetBytes) + " bytes";
        return false;
    }
    text.resize(size_t(size));
    in.seekg(0);
    in.read(text.data(), size);
    if (!in) {
        error = path + ": read failed";
        return false;
    }
    if (NestedDeeperThan(text, kMaxJsonDepth)) {
        error = path + ": $: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }
    try {
        // The assignment happens only after a complete parse, so a syntax error leaves `out` as it
        // was.
        out = Json::parse(text);
    } catch (const std::exception& e) {
        error = ParseFailure(path, text, e);
        return false;
    }
    return true;
}

bool AssetDatabase::BuildScene(const std::string& name, ObjectTree& out) {
    out = ObjectTree{};
    if (!ValidName(name)) {
        Log::Error("scene '", name, "': not a valid asset name");
        return false;
    }
    Json j;
    std::string error;
    if (!ReadJson("scenes/" + name + ".json", j, error)) {
        Log::Error(error);
        return false;
    }
    ReadContext ctx(PathOf("scenes", name), this);
    // Built locally and moved to `out` at the very end, so a failure halfway drops the partial
    // objects.
    ObjectTree tree;
    try {
        if (!j.is_object()) ctx.Expected("object", j);
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "objects") {
                auto k = ctx.Key(it.key());
                ctx.Fail("unknown key");
            }
        ObjectBuilder builder(*this, ctx, tree, ObjectBuilder::Mode::Scene);
        builder.InstallResolver();
        if (j.contains("objects")) {
            auto k = ctx.Key("objects");
            const Json& list = j["objects"];
            if (!list.is_array()) ctx.Expected("array", list);
            for (size_t i = 0; i < list.size(); ++i) {
                auto s = ctx.Index(i);
                builder.Build(list[i], nullptr);
            }
        }
        // Waits until the whole list is built, because the resolver searches the tree by name and
        // a reference may point to an object further down the file.
        ctx.RunFixups();
    } catch (const LoadError& e) {
        Log::Error(e.what());
        return false;
    } catch (const std::exception& e) {
        Log::Error(ctx.Describe(e));
        return false;
    }
    // Activity in the hierarchy depends on the parents, so it is worked out from each root
    // downwards once the links and own flags are final.
    for (SceneObject* r : tree.Roots()) ObjectBuilder::ComputeActive(*r);
    out = std::move(tree);
    return true;
}

SceneObject* AssetDatabase::PrefabTemplate(const std::string& name, ReadContext* requester) {
    if (auto it = prefabs_.find(name); it != prefabs_.end()) return it->second.objects.front().get();
    // Passes the failure to the enclosing load when there is one; otherwise logs it and returns
    // null.
    auto fail = [&](const std::string& what) -> SceneObject* {
        if (requester) requester->Fail("prefab '" + name + "': " + what);
        Log::Error(what);
        return nullptr;
    };
    if (!ValidName(name)) return fail("not a valid asset name");
    // If A contains B and B contains A, the inner request for A finds it still in the loading set
    // and fails instead of recursing forever.
    if (prefabsLoading_.count(name)) return fail("prefab '" + name + "' contains itself");
    Json j;
    std::string error;
    if (!ReadJson("prefabs/" + name + ".json", j, error)) return fail(error);
    ReadContext ctx(PathOf("prefabs", name), this);
    ObjectTree tree;
    prefabsLoading_.insert(name);
    try {
        ObjectBuilder builder(*this, ctx, tree, ObjectBuilder::Mode::Prefab);
        builder.InstallResolver();
        builder.Build(j, nullptr);
        ctx.RunFixups();
    } catch (const LoadError& e) {
        // Must come before fail(), which can leave by exception; a name left in the set would make
        // the next attempt report a prefab that contains itself.
        prefabsLoading_.erase(name);
        return fail(e.what());
    } catch (const std::exception& e) {
        prefabsLoading_.erase(name);
        return fail(ctx.Describe(e));
    }
    prefabsLoading_.erase(name);
    ObjectBuilder::ComputeActive(*tree.objects.front());
    // Stored only on success, so a broken prefab is read again on the next request. Moving the
    // tree keeps the objects' addresses, since it holds them through pointers.
    auto& slot = prefabs_[name];
    slot = std::move(tree);
    return slot.objects.front().get();
}

// Destroys the prefab templates, so pointers obtained from PrefabTemplate dangle afterwards.
// Records and assets live on while someone still holds their shared_ptr.
void AssetDatabase::ClearCaches() {
    cache_.clear();
    prefabs_.clear();
}

}  // namespace eng
