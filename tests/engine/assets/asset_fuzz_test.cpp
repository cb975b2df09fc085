// Damaged asset files: every one must either load or fail with a logged error that names a file,
// never crash, never throw out of the loader, and never change the world when it fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/instantiate.h"
#include "engine/assets/reflect.h"
#include "engine/core/engine.h"
#include "support/harness.h"

namespace fs = std::filesystem;
using eng::Json;

namespace {
// Loads damaged copies of four fixture files through the real loader, using components and records
// whose fields cover scalars, optionals, vectors, nested structs, references and a shared asset.
// The fixture copies the assets to a temp folder and keeps one engine running over it. Feed
// overwrites one file there, clears the asset caches, loads, and checks the result. The damage
// comes from truncation, from MutateBytes on the raw text and from MutateTree on the parsed JSON.
// World and files carry over between inputs, so the looping tests call Restore before they move to
// the next file.
enum class AssetsFuzzKind { Walker, Flyer, Turret };
}  // namespace

// Invoked at global scope, between two blocks of the unnamed namespace. Names from the first block
// stay visible here, so the enum has to be declared there, ahead of the structs that use it.
ENG_ENUM(AssetsFuzzKind, {"Walker", AssetsFuzzKind::Walker}, {"Flyer", AssetsFuzzKind::Flyer},
         {"Turret", AssetsFuzzKind::Turret});

namespace {

// ---------------------------------------------------------------- types used by the fuzz assets

struct AssetsFuzzStats {
    int hp = 10;
    float armor = 0;
    std::vector<std::string> perks;
    static void Describe(eng::Fields<AssetsFuzzStats>& f) {
        f.Field("hp", &AssetsFuzzStats::hp).Field("armor", &AssetsFuzzStats::armor).Field("perks", &AssetsFuzzStats::perks);
    }
};

struct AssetsFuzzWave {
    std::string enemy = "Grunt";
    int count = 1;
    std::optional<std::string> note;
    static void Describe(eng::Fields<AssetsFuzzWave>& f) {
        f.Field("enemy", &AssetsFuzzWave::enemy).Field("count", &AssetsFuzzWave::count).Field("note", &AssetsFuzzWave::note);
    }
};

struct AssetsFuzzPalette {
    static constexpr const char* kAssetDir = "palettes";
    std::vector<eng::Color> colors;
    static void Describe(eng::Fields<AssetsFuzzPalette>& f) { f.Field("colors", &AssetsFuzzPalette::colors); }
};

// Puts a reference inside a struct that itself sits in a vector, so filling AssetsFuzzLinks::legs
// has to reach a Ref through an array element and then a field.
struct AssetsFuzzLeg {
    eng::Ref<eng::SceneObject> node;
    int weight = 1;
    static void Describe(eng::Fields<AssetsFuzzLeg>& f) {
        f.Field("node", &AssetsFuzzLeg::node).Field("weight", &AssetsFuzzLeg::weight);
    }
};

struct AssetsFuzzTuning {
    int lives = 1;
    double gravity = 0;
    std::optional<std::string> banner;
    eng::Color tint;
    AssetsFuzzKind kind = AssetsFuzzKind::Walker;
    AssetsFuzzStats stats;
    std::vector<AssetsFuzzWave> waves;
    static void Describe(eng::Fields<AssetsFuzzTuning>& f) {
        f.Field("lives", &AssetsFuzzTuning::lives)
            .Field("gravity", &AssetsFuzzTuning::gravity)
            .Field("banner", &AssetsFuzzTuning::banner)
            .Field("tint", &AssetsFuzzTuning::tint)
            .Field("kind", &AssetsFuzzTuning::kind)
            .Field("stats", &AssetsFuzzTuning::stats)
            .Field("waves", &AssetsFuzzTuning::waves);
    }
};

// Holds plain values only, apart from palette, which may be null and is checked before use in
// TouchBag.
class AssetsFuzzBag : public eng::Component {
public:
    bool flag = false;
    int count = 0;
    float speed = 1;
    double precise = 0;
    std::string label;
    std::optional<std::string> note;
    eng::Vec2 size;
    eng::Vec3 offset;
    eng::Quat turn;
    eng::Color tint;
    AssetsFuzzKind kind = AssetsFuzzKind::Walker;
    std::vector<int> steps;
    std::vector<eng::Vec3> points;
    AssetsFuzzStats stats;
    std::vector<AssetsFuzzWave> waves;
    std::shared_ptr<AssetsFuzzPalette> palette;
    static void Describe(eng::Fields<AssetsFuzzBag>& f) {
        f.Field("flag", &AssetsFuzzBag::flag)
            .Field("count", &AssetsFuzzBag::count)
            .Field("speed", &AssetsFuzzBag::speed)
            .Field("precise", &AssetsFuzzBag::precise)
            .Field("label", &AssetsFuzzBag::label)
            .Field("note", &AssetsFuzzBag::note)
            .Field("size", &AssetsFuzzBag::size)
            .Field("offset", &AssetsFuzzBag::offset)
            .Field("turn", &AssetsFuzzBag::turn)
            .Field("tint", &AssetsFuzzBag::tint)
            .Field("kind", &AssetsFuzzBag::kind)
            .Field("steps", &AssetsFuzzBag::steps)
            .Field("points", &AssetsFuzzBag::points)
            .Field("stats", &AssetsFuzzBag::stats)
            .Field("waves", &AssetsFuzzBag::waves)
            .Field("palette", &AssetsFuzzBag::palette);
    }
};
ENG_COMPONENT(AssetsFuzzBag);

// Links and probe refer to each other: links holds a Ref to the probe, and the probe's Touch reads
// the members of links. The forward declaration breaks that circle.
class AssetsFuzzProbe;

class AssetsFuzzLinks : public eng::Component {
public:
    eng::Ref<eng::SceneObject> target;
    std::vector<eng::Ref<eng::SceneObject>> many;
    eng::Ref<AssetsFuzzBag> bag;
    eng::Ref<AssetsFuzzProbe> probe;
    eng::Ref<eng::SceneObject> prefab;
    eng::Ref<AssetsFuzzBag> shellBag;
    std::vector<AssetsFuzzLeg> legs;
    static void Describe(eng::Fields<AssetsFuzzLinks>& f) {
        f.Field("target", &AssetsFuzzLinks::target)
            .Field("many", &AssetsFuzzLinks::many)
            .Field("bag", &AssetsFuzzLinks::bag)
            .Field("probe", &AssetsFuzzLinks::probe)
            .Field("prefab", &AssetsFuzzLinks::prefab)
            .Field("shellBag", &AssetsFuzzLinks::shellBag)
            .Field("legs", &AssetsFuzzLinks::legs);
    }
};
ENG_COMPONENT(AssetsFuzzLinks);

size_t gTouched = 0;  // keeps the reads below from being optimised away

// Null counts as an unset reference and is skipped. Anything else is read through its name, child
// count and component list, so a pointer to a freed object leads to a real read of freed memory.
void TouchObject(const eng::SceneObject* o) {
    if (!o) return;
    gTouched += o->Name().size() + size_t(o->ChildCount()) + o->Components().size();
}

// Ends in the owning object as well, so a bag that outlived its object would show up even if its
// own fields still read well.
void TouchBag(const AssetsFuzzBag* b) {
    if (!b) return;
    gTouched += b->label.size() + b->waves.size() + b->stats.perks.size();
    if (b->palette) gTouched += b->palette->colors.size();
    TouchObject(&b->object());
}

// Follows every reference of its object in each hook, so a dangling one shows up under ASan.
class AssetsFuzzProbe : public eng::Component {
public:
    eng::Ref<eng::SceneObject> watch;
    static void Describe(eng::Fields<AssetsFuzzProbe>& f) { f.Field("watch", &AssetsFuzzProbe::watch); }

    void OnCreate() override { Touch(); }
    void OnStart() override { Touch(); }
    void OnFrame() override { Touch(); }
    void OnDestroy() override { Touch(); }

private:
    // Covers watch, then the links and bags on the same object. A linked probe is followed one
    // hop, to its watch, without calling its Touch, so two probes that point at each other cannot
    // recurse.
    void Touch() {
        TouchObject(watch.get());
        for (auto* links : object().GetComponents<AssetsFuzzLinks>()) {
            TouchObject(links->target.get());
            for (const auto& m : links->many) TouchObject(m.get());
            TouchBag(links->bag.get());
            TouchBag(links->shellBag.get());
            if (auto* p = links->probe.get()) TouchObject(p->watch.get());
            TouchObject(links->prefab.get());
            for (const auto& leg : links->legs) TouchObject(leg.node.get());
        }
        for (auto* bag : object().GetComponents<AssetsFuzzBag>()) TouchBag(bag);
    }
};
ENG_COMPONENT(AssetsFuzzProbe);

// ---------------------------------------------------------------- workspace

std::string ReadText(const fs::path& p) {
    // A file that cannot be opened comes back as an empty string. Binary mode keeps the bytes as
    // they are on disk, so cut offsets and mutations apply to the exact content.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Truncation matters because a mutated text is often shorter than the one before it, and the old
// tail must not remain. The stream closes on return, so the loader called next sees the full
// content.
void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Selects the path in Feed: Scene loads the scene, Prefab loads the scene and then also
// instantiates a prefab directly, Record goes through LoadRecord.
enum class Kind { Scene, Prefab, Record };

struct Target {
    const char* file;
    Kind kind;
};

// The scene must stay first, because the deep nesting test takes element 0 as the scene. The order
// also decides which random numbers each file gets, since the mutation tests share one generator
// across all targets.
const std::vector<Target>& Targets() {
    static const std::vector<Target> t = {
        {"scenes/FuzzArena.json", Kind::Scene},
        {"prefabs/FuzzTurret.json", Kind::Prefab},
        {"prefabs/FuzzSquad.json", Kind::Prefab},
        {"resources/fuzz_tuning.json", Kind::Record},
    };
    return t;
}

// A private copy of the fuzz assets, one engine over it, and the checks made after each input.
class AssetsFuzz : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        // The process id separates test processes running side by side, and the counter separates
        // tests within one process: process 4321 uses ...-4321-0, then ...-4321-1. A folder left
        // over under the same name is removed before the copy.
        root_ = fs::temp_directory_path() /
                ("arena-assets-fuzz-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(root_);
        fs::copy(std::string(ARENA_TEST_DIR) + "/fixtures/assets/fuzz", root_, fs::copy_options::recursive);
        // Thousands of expected errors: the capture sees them, stderr does not.
        logWasEnabled_ = eng::Log::Enabled();
        eng::Log::SetEnabled(false);
        runtime_ = std::make_unique<app::Runtime>(root_.string());
        engine_ = &runtime_->engine();
        // The undamaged scene has to load without errors first. It provides the world that a later
        // failed load must leave unchanged.
        ASSERT_TRUE(engine_->LoadSceneNow("FuzzArena")) << Errors();
        ASSERT_EQ(log_.Count(eng::LogLevel::Error), 0) << Errors();
    }
    void TearDown() override {
        // engine_ only points into runtime_, so it is cleared before its owner goes. The runtime
        // is destroyed while logging is still off and its folder still exists. The error_code
        // overload keeps a failed removal from throwing out of TearDown.
        engine_ = nullptr;
        runtime_.reset();
        eng::Log::SetEnabled(logWasEnabled_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Reads from the source fixtures and not from root_, so the text is intact no matter what Feed
    // has written.
    std::string Original(const Target& t) const { return ReadText(fs::path(std::string(ARENA_TEST_DIR) + "/fixtures/assets/fuzz") / t.file); }

    // Feed clears the captured lines at its start, so this returns the errors of the current input
    // only.
    std::string Errors() const {
        std::string all;
        for (const auto& l : log_.lines)
            if (l.level == eng::LogLevel::Error) all += l.text + "\n";
        return all;
    }

    // Writes `text` over the target, loads it, and checks the outcome. True when it loaded.
    bool Feed(const Target& t, const std::string& text, const std::string& what) {
        WriteText(root_ / t.file, text);
        eng::Engine& e = *engine_;
        // From here index 0 is the first line logged for this input, which is why CheckLogged can
        // be called with 0 below.
        log_.lines.clear();
        // Taken before the load; a refused load must leave both the object count and the active
        // scene name equal to these.
        const size_t objects = e.ObjectCount();
        const std::string scene = e.ActiveSceneName();
        bool ok = false;
        try {
            // The same file names are loaded again and again with new content, so nothing cached
            // from the previous input may answer for this one.
            test::AssetsOf(e).ClearCaches();
            if (t.kind == Kind::Record) {
                ok = test::AssetsOf(e).LoadRecord<AssetsFuzzTuning>("fuzz_tuning") != nullptr;
            } else {
                // Prefab targets come through here too, and for them Feed returns the result of
                // this scene load. The later InstantiatePrefab call affects only the checks.
                ok = e.LoadSceneNow("FuzzArena");
                if (ok) {
                    Exercise();
                } else {
                    CheckLogged(0, what);
                    if (e.ObjectCount() != objects || e.ActiveSceneName() != scene)
                        Fail(what + ": a failed load changed the world");
                }
                if (t.kind == Kind::Prefab) {
                    // Outside a scene load the prefab path logs its own error.
                    test::AssetsOf(e).ClearCaches();
                    // Errors already logged by the scene load must not count for the direct
                    // instantiation, so the search starts after them.
                    const size_t before = log_.lines.size();
                    // FuzzSquad is instantiated whichever of the two prefab files was damaged.
                    if (!eng::InstantiatePrefab("FuzzSquad")) CheckLogged(before, what + " (InstantiatePrefab)");
                }
            }
        } catch (const std::exception& ex) {
            Fail(what + ": exception escaped the loader: " + ex.what());
            return false;
        } catch (...) {
            Fail(what + ": unknown exception escaped the loader");
            return false;
        }
        // Scene and prefab failures were checked inside the try block; only a record that came
        // back null is left.
        if (!ok && t.kind == Kind::Record) CheckLogged(0, what);
        return ok;
    }

    void Restore(const Target& t) { WriteText(root_ / t.file, Original(t)); }

    // Counts every broken rule, including those past the reporting limit, so the tests compare
    // this with 0 at the end.
    int failures = 0;

private:
    // A loaded scene runs a couple of frames and gets a root copied.
    void Exercise() {
        eng::Engine& e = *engine_;
        // Frames run the OnFrame hooks, where probes follow their references. The copies below are
        // made from objects that have already been through a frame, and the second frame then runs
        // the copies as well.
        e.RunFrameSeconds(1.0 / 60);
        auto roots = e.Roots();
        // Takes the middle root, for example index 2 of 5. The check for an empty list is needed
        // because index 0 would not exist then.
        if (!roots.empty()) eng::Instantiate(roots[roots.size() / 2]);
        if (auto* links = e.FindFirst<AssetsFuzzLinks>()) eng::Instantiate(links);
        e.RunFrameSeconds(0.02);
    }
    // One line has to satisfy both conditions: error level and a text containing the temp folder's
    // path. An error without a path followed by an info line with one does not pass.
    void CheckLogged(size_t from, const std::string& what) {
        for (size_t i = from; i < log_.lines.size(); ++i)
            if (log_.lines[i].level == eng::LogLevel::Error && log_.lines[i].text.find(root_.string()) != std::string::npos)
                return;
        Fail(what + ": failed without an error naming a file");
    }
    void Fail(const std::string& message) {
        // A handful of reports is enough to see the pattern.
        if (++failures <= 5) ADD_FAILURE() << message << "\n" << Errors();
    }

    fs::path root_;
    bool logWasEnabled_ = true;
    test::LogCapture log_;
    std::unique_ptr<app::Runtime> runtime_;
    eng::Engine* engine_ = nullptr;
};

// ---------------------------------------------------------------- mutations

const char kPunctuation[] = "{}[]:,\"\\ 0-e.ntf/";

// Works on its own copy and makes 1 to 4 edits, each applied to the result of the one before, so
// the text may shrink or grow between edits.
std::string MutateBytes(std::string s, std::mt19937& rng) {
    // Returns an index in [0, n), or 0 when n is 0, which avoids a modulo by zero once the text is
    // empty.
    auto pick = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
    const int edits = 1 + int(rng() % 4);
    for (int k = 0; k < edits; ++k) {
        switch (rng() % 6) {
            case 0:  // flip one bit
                if (!s.empty()) s[pick(s.size())] ^= char(1u << (rng() % 8));
                break;
            case 1: {  // delete a short span
                size_t at = pick(s.size());
                // Needs no check for an empty string: erasing at position 0 is valid there and
                // removes nothing. A length running past the end is cut to what is left.
                s.erase(at, 1 + pick(8));
                break;
            }
            case 2:  // insert JSON punctuation
                // The size() + 1 allows insertion after the last byte. The - 1 leaves out the
                // array's terminating zero.
                s.insert(pick(s.size() + 1), 1, kPunctuation[pick(sizeof(kPunctuation) - 1)]);
                break;
            case 3: {  // duplicate a span somewhere else
                if (s.empty()) break;
                size_t from = pick(s.size());
                // Copied out before the insert, which shifts the bytes. Near the end of the text
                // the span is shorter than asked for.
                std::string span = s.substr(from, 1 + pick(64));
                s.insert(pick(s.size() + 1), span);
                break;
            }
            case 4:  // any byte at all
                if (!s.empty()) s[pick(s.size())] = char(rng() & 0xFF);
                break;
            case 5: {  // swap two bytes
                if (s.size() < 2) break;
                // Both picks may hit the same index, in which case this edit changes nothing.
                std::swap(s[pick(s.size())], s[pick(s.size())]);
                break;
            }
        }
    }
    return s;
}

// Nodes to edit; the inside of an earlier deep nest is not worth walking into again.
void CollectPointers(const Json& j, const Json::json_pointer& at, std::vector<Json::json_pointer>& out, int depth = 0) {
    // A node is added before its children, so the root comes first and the list is never empty.
    // MutateTree relies on this when it takes a random number modulo the size.
    out.push_back(at);
    if (depth >= 24) return;
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) CollectPointers(it.value(), at / it.key(), out, depth + 1);
    } else if (j.is_array()) {
        for (size_t i = 0; i < j.size(); ++i) CollectPointers(j[i], at / i, out, depth + 1);
    }
}

// Wraps the value depth times: 7 with depth 2 becomes {"object":{"object":7}} or [[7]]. Moving
// inner at each step avoids copying the whole nest for every level.
Json Nest(Json inner, int depth, bool objects) {
    for (int i = 0; i < depth; ++i) {
        if (objects) inner = Json{{"object", std::move(inner)}};
        else inner = Json::array({std::move(inner)});
    }
    return inner;
}

const std::vector<Json>& Replacements() {
    static const std::vector<Json> pool = [] {
        // Mixes wrong kinds of value with near misses: integers one past either end of the 32-bit
        // range, malformed colours and paths, references to objects and components, and prefab
        // entries that can place a prefab inside itself.
        std::vector<Json> v = {
            nullptr, true, false, 0, -1, 7, 2147483648LL, -2147483649LL, uint64_t(18446744073709551615ULL), 1.5, -0.0,
            1e300, 1e-300, "", "x", ".", "/", "./", "/Arena", "/Arena/Crate", "./Barrel", "./Barrel/Muzzle", "/Arena//Crate",
            "/Lone/Barrel", "#FFFFFF", "#GGGGGG", "#12345678", "Walker", "FuzzTurret", "FuzzSquad", "FuzzShell", "Dusk",
            "../scenes/FuzzArena", "AssetsFuzzBag", "AssetsFuzzProbe", "Enemy", Json::array(), Json::object(),
            Json::array({1, 2, 3}), Json::array({Json::array({1, 2, 3})}), Json::array({"/Arena", nullptr}),
            Json{{"prefab", "FuzzShell"}}, Json{{"prefab", "FuzzSquad"}}, Json{{"prefab", "FuzzTurret"}},
            Json{{"prefab", 3}}, Json{{"object", "/Arena"}}, Json{{"object", "./Barrel"}, {"component", "AssetsFuzzBag"}},
            Json{{"object", "/Director"}, {"component", "AssetsFuzzLinks"}}, Json{{"type", "AssetsFuzzBag"}},
            Json{{"type", "AssetsFuzzLinks"}, {"fields", {{"target", "."}}}},
            Json{{"name", "X"}, {"children", Json::array({Json{{"prefab", "FuzzShell"}}})}},
            Json{{"prefab", "FuzzTurret"}, {"overrides", {{"Barrel", {{"active", false}}}}}},
            std::string(5000, 'a'),
        };
        return v;
    }();
    return pool;
}

// Edits in the parsed tree: other kinds of value, removed or renamed keys, duplicated elements,
// values moved elsewhere, and deep nesting.
std::string MutateTree(const Json& original, std::mt19937& rng, int maxDepth) {
    Json j = original;
    bool deep = false;
    const int edits = 1 + int(rng() % 3);
    for (int k = 0; k < edits; ++k) {
        // Collected again for each edit, because the previous one may have removed or moved the
        // nodes the old pointers named.
        std::vector<Json::json_pointer> nodes;
        CollectPointers(j, Json::json_pointer(), nodes);
        const Json::json_pointer& at = nodes[rng() % nodes.size()];
        try {
            switch (rng() % 6) {
                // Two of the six cases lead here, so replacing a value is twice as likely as any
                // other edit.
                case 0:
                case 1:
                    j[at] = Replacements()[rng() % Replacements().size()];
                    break;
                case 2: {  // remove it from its parent
                    // An empty pointer is the root, which has no parent to be removed from.
                    if (at.empty()) break;
                    Json& parent = j[at.parent_pointer()];
                    if (parent.is_object()) parent.erase(at.back());
                    else if (parent.is_array()) parent.erase(size_t(std::stoul(at.back())));
                    break;
                }
                case 3: {  // rename a key, or duplicate an array element
                    if (at.empty()) break;
                    Json& parent = j[at.parent_pointer()];
                    if (parent.is_object()) {
                        // A copy, because the erase on the next line destroys the value it is read
                        // from.
                        Json v = parent[at.back()];
                        parent.erase(at.back());
                        // Half the time "hp" becomes "hpx"; otherwise the value returns under its
                        // old key and the object is unchanged unless "extra" is added.
                        parent[at.back() + (rng() % 2 ? "x" : "")] = std::move(v);
                        if (rng() % 2) parent["extra"] = 1;
                    } else if (parent.is_array()) {
                        Json v = parent[size_t(std::stoul(at.back()))];
                        // An array of 3 has 4 possible positions, the end included. The value was
                        // copied first because inserting may move the elements.
                        parent.insert(parent.begin() + long(rng() % (parent.size() + 1)), std::move(v));
                    }
                    break;
                }
                case 4: {  // a copy of another node goes here
                    if (deep) break;  // copies of a deep nest would stack the depth up
                    // The source may contain the target or lie inside it, so it is copied in full
                    // before anything is assigned.
                    Json v = j[nodes[rng() % nodes.size()]];
                    j[at] = std::move(v);
                    break;
                }
                case 5: {  // deep nesting, one deep nest at most: the dump below recurses per level
                    const int depths[] = {2, 8, 64, 65, 300, maxDepth};
                    // With a deep nest already present the depth is fixed at 8. Only depths above
                    // 64 set the flag, so a nest of 64 still allows a deeper one in a later edit.
                    const int depth = deep ? 8 : depths[rng() % 6];
                    deep = deep || depth > 64;
                    j[at] = Nest(j[at], depth, rng() % 2 == 0);
                    break;
                }
            }
        } catch (const Json::exception&) {
            // The edit did not apply to this node; the tree stays as it was.
        }
    }
    // Indented output too, but not for deep nests, where the indentation alone runs to megabytes.
    if (rng() % 2 && !deep) return j.dump(2);
    return j.dump();
}

// ---------------------------------------------------------------- tests

TEST_F(AssetsFuzz, TruncatedFiles) {
    for (const Target& t : Targets()) {
        const std::string text = Original(t);
        // Every offset for the prefabs and the record; the larger scene every other byte.
        const size_t stride = text.size() > 2000 ? 2 : 1;
        // Starts with an empty file and stops short of the full length. The result is ignored,
        // since a cut that loses only trailing whitespace may still load.
        for (size_t n = 0; n < text.size(); n += stride)
            Feed(t, text.substr(0, n), std::string(t.file) + " cut at " + std::to_string(n));
        // The intact file must load again after all the cuts, which shows that the failures left
        // the engine usable.
        EXPECT_TRUE(Feed(t, text, std::string(t.file) + " whole")) << Errors();
        Restore(t);
    }
    EXPECT_EQ(failures, 0);
}

TEST_F(AssetsFuzz, ByteMutations) {
    // A fixed seed gives the same sequence on each run, so the index in a failure message
    // identifies one input.
    std::mt19937 rng(20240611);
    int loaded = 0;
    for (const Target& t : Targets()) {
        const std::string text = Original(t);
        for (int i = 0; i < 700; ++i) {
            const std::string mutated = MutateBytes(text, rng);
            if (Feed(t, mutated, std::string(t.file) + " byte mutation " + std::to_string(i))) ++loaded;
        }
        Restore(t);
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(loaded, 0);  // some mutations land in values and still load
}

TEST_F(AssetsFuzz, TreeMutations) {
    std::mt19937 rng(777);
    int loaded = 0, refused = 0;
    for (const Target& t : Targets()) {
        const Json original = Json::parse(Original(t));
        for (int i = 0; i < 600; ++i) {
            const std::string mutated = MutateTree(original, rng, 2000);
            // The label carries up to 2000 characters of the mutated JSON, so a report shows the
            // input itself and not just its number.
            if (Feed(t, mutated, std::string(t.file) + " tree mutation " + std::to_string(i) + ": " + mutated.substr(0, 2000)))
                ++loaded;
            else
                ++refused;
        }
        Restore(t);
    }
    EXPECT_EQ(failures, 0);
    // Both counts must be above zero; otherwise the mutations would be testing only the success
    // path or only the failure path.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

// A reference value is copied before it is resolved, and a JSON copy recurses once per level of
// nesting: a reference object with a very deep array inside overflows the stack instead of
// failing the load. The same depth in a plain field is refused cleanly. Runs in a child process
// so that the crash only fails this test.
TEST_F(AssetsFuzz, VeryDeepNestingInsideAReferenceFailsCleanly) {
    const Target& scene = Targets()[0];
    const std::string original = Original(scene);
    const std::string bagRef = R"("bag": { "object": "/Arena/Crate", "component": "AssetsFuzzBag" })";
    // The reference is matched character by character, so reformatting that line of the fixture
    // stops the test here.
    ASSERT_NE(original.find(bagRef), std::string::npos);
    const int depth = 100000;
    std::string text = original;
    // Puts 100000 opening and as many closing brackets under "deep", in place of the "component"
    // key. The JSON stays well formed, so only its depth is unusual.
    text.replace(text.find(bagRef), bagRef.size(),
                 R"("bag": {"object": "/Arena/Crate", "deep": )" + std::string(depth, '[') + std::string(depth, ']') + "}");
    // Failures recorded in the child do not reach the parent, so the outcome travels as an exit
    // code: 0 when the load was refused and no check failed, 3 otherwise. Death by a signal does
    // not match either.
    EXPECT_EXIT(
        {
            const bool loaded = Feed(scene, text, "deep reference");
            std::exit(!loaded && failures == 0 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
