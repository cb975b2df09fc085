// The asset-file layer: scene and prefab files, field binding, references, resources and the
// errors a broken file produces.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <limits>
#include <optional>
#include <stdexcept>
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
// Drives the asset loader through folders on disk and JSON held in memory, and checks both what
// gets built and the error text when something is wrong. Small component and record types list
// their members in Describe, and the loader binds JSON keys to those members. Tests that need a
// whole engine start an app::Runtime on a fixture folder or a temporary one, load scenes, prefabs
// or records by name, and compare the resulting fields and references. AssetsProbe writes its
// hooks into static lists shared by the whole process, so the test fixture clears them around each
// test, while a log capture gathers the error lines. Broken files sit in one table that feeds a
// parameterized test, which loads a good scene first and checks that the failed load leaves it in
// place.
enum class AssetsMood { Calm, Angry, Sleepy };
}  // namespace

// Matching is by exact string, so "angry" is refused where "Angry" is accepted. The error for an
// unknown value lists the names in this order, so renaming or reordering an entry changes messages
// that the tests below compare.
ENG_ENUM(AssetsMood, {"Calm", AssetsMood::Calm}, {"Angry", AssetsMood::Angry}, {"Sleepy", AssetsMood::Sleepy});

namespace {

// ---------------------------------------------------------------- test types

struct AssetsStats {
    // The defaults are part of the tests. A file that holds only {"perks": ["a"]} must leave hp at
    // 10 and armor at 0.5, which shows that a nested record is filled key by key and not reset.
    int hp = 10;
    float armor = 0.5f;
    std::vector<std::string> perks;
    static void Describe(eng::Fields<AssetsStats>& f) {
        f.Field("hp", &AssetsStats::hp).Field("armor", &AssetsStats::armor).Field("perks", &AssetsStats::perks);
    }
};

// Element type for arrays of records. A new element starts from these defaults before its keys are
// read, so [{}] gives one wave with enemy "Grunt" and count 1.
struct AssetsWave {
    std::string enemy = "Grunt";
    int count = 1;
    // No value and an empty string are different results: an absent key leaves this empty, while
    // "" gives it a value that is the empty string.
    std::optional<std::string> note;
    static void Describe(eng::Fields<AssetsWave>& f) {
        f.Field("enemy", &AssetsWave::enemy).Field("count", &AssetsWave::count).Field("note", &AssetsWave::note);
    }
};

// An asset type with its own folder, shared by every field that names it.
struct AssetsPalette {
    // A field that holds a shared_ptr to this type is written as a plain name in the file, and the
    // loader looks in this folder: "Ghost" leads to palettes/Ghost.json.
    static constexpr const char* kAssetDir = "palettes";
    std::string name;
    std::vector<eng::Color> colors;
    static void Describe(eng::Fields<AssetsPalette>& f) {
        f.Field("name", &AssetsPalette::name).Field("colors", &AssetsPalette::colors);
    }
};

// A record from resources/.
struct AssetsTuning {
    // The expected values of gravity, lives, player.hp and mood for tuning.json differ from the
    // defaults here, so a key that was silently skipped shows up as a failed check.
    float gravity = 9.8f;
    int lives = 3;
    AssetsStats player;
    std::vector<AssetsWave> waves;
    AssetsMood mood = AssetsMood::Sleepy;
    static void Describe(eng::Fields<AssetsTuning>& f) {
        f.Field("gravity", &AssetsTuning::gravity)
            .Field("lives", &AssetsTuning::lives)
            .Field("player", &AssetsTuning::player)
            .Field("waves", &AssetsTuning::waves)
            .Field("mood", &AssetsTuning::mood);
    }
};

// Same file name, different record type: must not share a cache slot with AssetsTuning.
struct AssetsLivesOnly {
    // A key in the file that has no field here would fail the load as unknown. To read the same
    // tuning.json, this type therefore has to list the same five keys as AssetsTuning, whatever
    // types it gives them.
    int lives = 0;
    float gravity = 0;
    AssetsStats player;
    std::vector<AssetsWave> waves;
    // Plain text where AssetsTuning has an enum, so the same key arrives as the word "Calm" and
    // the two record types really differ in layout.
    std::string mood;
    static void Describe(eng::Fields<AssetsLivesOnly>& f) {
        f.Field("lives", &AssetsLivesOnly::lives)
            .Field("gravity", &AssetsLivesOnly::gravity)
            .Field("player", &AssetsLivesOnly::player)
            .Field("waves", &AssetsLivesOnly::waves)
            .Field("mood", &AssetsLivesOnly::mood);
    }
};

// A record that points at scene objects, which a resource file cannot do.
struct AssetsAimed {
    // "/Player" is a well-formed scene path, yet reading it from resources/ must fail: a record is
    // loaded on its own, with no scene in which to look the object up.
    eng::Ref<eng::SceneObject> target;
    static void Describe(eng::Fields<AssetsAimed>& f) { f.Field("target", &AssetsAimed::target); }
};

// Puts a reference inside a record inside an array, so resolving and copying have to reach into
// nested data. The weight beside it shows that plain values in the same record come through too.
struct AssetsLeg {
    eng::Ref<eng::SceneObject> node;
    int weight = 1;
    static void Describe(eng::Fields<AssetsLeg>& f) {
        f.Field("node", &AssetsLeg::node).Field("weight", &AssetsLeg::weight);
    }
};

// One field of every kind the loader binds, each with a non-zero default.
class AssetsBag : public eng::Component {
public:
    // These starting values serve as the expected result for keys a file leaves out. Changing one
    // can also weaken a check elsewhere, where the start value is chosen to differ from what the
    // JSON sets.
    bool flag = false;
    int count = 7;
    float speed = 1.5f;
    double precise = 0.25;
    std::string label = "default";
    // Starts with a value so that null in the JSON has something to clear. With an empty start, a
    // loader that ignored null would go unnoticed.
    std::optional<std::string> note = "preset";
    eng::Vec2 size{1, 2};
    eng::Vec3 offset{1, 2, 3};
    eng::Quat turn = eng::Quat::Euler(0, 45, 0);
    // Alpha starts at 0.4, so a colour of three numbers such as [1, 0, 0] has to set alpha to 1
    // itself. Keeping the old alpha would fail the comparison.
    eng::Color tint{0.1f, 0.2f, 0.3f, 0.4f};
    eng::Color glow = eng::Color::White();
    // Not the first enumerator, so a member that was never read differs from both Calm and Angry,
    // the values the tests ask for.
    AssetsMood mood = AssetsMood::Sleepy;
    // One element is already there, so reading [4, 5] must replace the content: the expected
    // result is {4, 5} and not {9, 4, 5}, and [] must leave it empty.
    std::vector<int> steps{9};
    std::vector<eng::Vec3> points;
    AssetsStats stats;
    std::vector<AssetsWave> waves;
    // Null until a file names a palette. Two bags that name the same palette are expected to hold
    // the same object, so tests compare the pointers and not the contents.
    std::shared_ptr<AssetsPalette> palette;

    // A member left out of this list cannot be set from a file, because its key would be reported
    // as an unknown field.
    static void Describe(eng::Fields<AssetsBag>& f) {
        f.Field("flag", &AssetsBag::flag)
            .Field("count", &AssetsBag::count)
            .Field("speed", &AssetsBag::speed)
            .Field("precise", &AssetsBag::precise)
            .Field("label", &AssetsBag::label)
            .Field("note", &AssetsBag::note)
            .Field("size", &AssetsBag::size)
            .Field("offset", &AssetsBag::offset)
            .Field("turn", &AssetsBag::turn)
            .Field("tint", &AssetsBag::tint)
            .Field("glow", &AssetsBag::glow)
            .Field("mood", &AssetsBag::mood)
            .Field("steps", &AssetsBag::steps)
            .Field("points", &AssetsBag::points)
            .Field("stats", &AssetsBag::stats)
            .Field("waves", &AssetsBag::waves)
            .Field("palette", &AssetsBag::palette);
    }
};
// Registers the type under its name, which the "type" key of a scene's component entry refers to.
// A name without registration, such as AssetsNope, ends the load with "unknown component type".
ENG_COMPONENT(AssetsBag);

// Base half of an inheritance pair. A Ref to this type must accept an AssetsUnit, and both team
// and Ping must be reachable through the derived type's description.
class AssetsUnitBase : public eng::Component {
public:
    int team = 0;
    // Left out of Describe on purpose of the tests: it counts Ping calls and is not something a
    // file can set.
    int pings = 0;
    void Ping() { ++pings; }
    static void Describe(eng::Fields<AssetsUnitBase>& f) {
        f.Field("team", &AssetsUnitBase::team).Method("Ping", &AssetsUnitBase::Ping);
    }
};
ENG_COMPONENT(AssetsUnitBase);

class AssetsUnit : public AssetsUnitBase {
public:
    std::string role = "scout";
    // Starts at -1 because Promote called with an argument of the wrong kind passes 0. A start of
    // 0 could not tell that call from no call at all.
    int rank = -1;
    float boost = -1;
    void Promote(int r) { rank = r; }
    void Boost(float b) { boost = b; }
    void Rename(const std::string& r) { role = r; }
    static void Describe(eng::Fields<AssetsUnit>& f) {
        // Pulls in what the base class describes. Without it "team" would be an unknown field on
        // AssetsUnit and a call to "Ping" by name would not be found.
        f.Base<AssetsUnitBase>()
            .Field("role", &AssetsUnit::role)
            .Method("Promote", &AssetsUnit::Promote)
            .Method("Boost", &AssetsUnit::Boost)
            .Method("Rename", &AssetsUnit::Rename);
    }
};
ENG_COMPONENT(AssetsUnit);

// Holds one reference of each shape the tests resolve: an object, a list of objects, a component,
// a component through its base class, a prefab, and references nested in records.
class AssetsLinks : public eng::Component {
public:
    eng::Ref<eng::SceneObject> target;
    eng::Ref<eng::SceneObject> spare;
    // Entries keep their position. A null in the middle stays as an empty reference, so the Refs
    // scene gives three elements with the second one empty, not a list of two.
    std::vector<eng::Ref<eng::SceneObject>> many;
    eng::Ref<AssetsBag> bag;
    eng::Ref<AssetsUnitBase> unit;
    // Same type as target, but used with a {"prefab": name} value, which points at the shared
    // template and not at an object in the scene.
    eng::Ref<eng::SceneObject> prefab;
    std::vector<AssetsLeg> legs;
    static void Describe(eng::Fields<AssetsLinks>& f) {
        f.Field("target", &AssetsLinks::target)
            .Field("spare", &AssetsLinks::spare)
            .Field("many", &AssetsLinks::many)
            .Field("bag", &AssetsLinks::bag)
            .Field("unit", &AssetsLinks::unit)
            .Field("prefab", &AssetsLinks::prefab)
            .Field("legs", &AssetsLinks::legs);
    }
};
ENG_COMPONENT(AssetsLinks);

// Setters that throw what the loader itself never does: a standard exception, and one of the
// JSON library's own from code that reads JSON on its own.
struct AssetsFussyEntry {
    int Slot() const { return slot_; }
    // The range check comes before the assignment, so a refused value leaves slot_ as it was. A
    // value of 9 throws "slot 9 is not 0, 1 or 2", the text the tests expect right after the JSON
    // path.
    void SetSlot(int s) {
        if (s < 0 || s > 2) throw std::out_of_range("slot " + std::to_string(s) + " is not 0, 1 or 2");
        slot_ = s;
    }
    std::string Code() const { return code_; }
    // Parses the string as JSON of its own, which gives two different library exceptions: "{"
    // fails in parse, while "[2]" parses but cannot be converted to int. The assignment to code_
    // comes last, so either throw leaves it unchanged.
    void SetCode(const std::string& c) {
        number_ = Json::parse(c).get<int>();
        code_ = c;
    }
    static void Describe(eng::Fields<AssetsFussyEntry>& f) {
        // Getter and setter pairs are bound here in place of member pointers, so the setters run
        // in the middle of a load and may throw from there.
        f.Property("slot", &AssetsFussyEntry::Slot, &AssetsFussyEntry::SetSlot)
            .Property("code", &AssetsFussyEntry::Code, &AssetsFussyEntry::SetCode);
    }

private:
    int slot_ = 0;
    std::string code_ = "0";
    int number_ = 0;
};

struct AssetsFussyList {
    // With a folder of its own, the type can be loaded both as a record from resources/ and as an
    // asset from fussy/, so one test can send the same text down both routes.
    static constexpr const char* kAssetDir = "fussy";
    AssetsFussyEntry main;
    std::vector<AssetsFussyEntry> entries;
    static void Describe(eng::Fields<AssetsFussyList>& f) {
        f.Field("main", &AssetsFussyList::main).Field("entries", &AssetsFussyList::entries);
    }
};

// Carries the list on a component, so the throwing setters are also reached from scene and prefab
// files, where the error path has to lead through the component's fields.
class AssetsFussy : public eng::Component {
public:
    AssetsFussyList list;
    static void Describe(eng::Fields<AssetsFussy>& f) { f.Field("list", &AssetsFussy::list); }
};
ENG_COMPONENT(AssetsFussy);

// Walks up the parents and puts each name in front, so Muzzle under Barrel under Turret gives
// "/Turret/Barrel/Muzzle". Null gives the word "null". Siblings with the same name give the same
// path, so the text alone does not identify an object.
std::string PathOf(const eng::SceneObject* o) {
    if (!o) return "null";
    std::string p;
    for (; o; o = o->Parent()) p = "/" + o->Name() + p;
    return p;
}

// Writes its hooks into a journal; OnCreate also notes what `watch` points at by then.
class AssetsProbe : public eng::Component {
public:
    std::string label;
    eng::Ref<eng::SceneObject> watch;
    static void Describe(eng::Fields<AssetsProbe>& f) {
        f.Field("label", &AssetsProbe::label).Field("watch", &AssetsProbe::watch);
    }

    // Kept for identity checks, because a copy and its original can have the same path. The tests
    // compare these pointers without following them, and they mean nothing once the objects are
    // gone.
    struct Created {
        const eng::SceneObject* self;
        const eng::SceneObject* watch;
    };
    // A function-local static, so probes from all scenes and prefabs append to one list in the
    // order their hooks run. It outlives the engine and has to be cleared between tests.
    static std::vector<std::string>& Journal() {
        static std::vector<std::string> j;
        return j;
    }
    // Grows by one entry for each OnCreate, in step with the "create" lines of the journal, but
    // holds pointers where the journal holds text.
    static std::vector<Created>& Creates() {
        static std::vector<Created> c;
        return c;
    }
    static void Reset() {
        Journal().clear();
        Creates().clear();
    }

    // Reads the reference and the watched probe's label at the moment the hook runs, so a load
    // that bound them later would write a shorter line. A probe on /A watching /C, whose probe is
    // labelled c, gives "create /A -> /C:c". A target without a probe adds no colon part, as in
    // "create /TurretB/Flag -> /TurretB/Barrel".
    void OnCreate() override {
        std::string line = "create " + PathOf(&object());
        if (watch) {
            line += " -> " + PathOf(watch.get());
            if (auto* p = watch->GetComponent<AssetsProbe>()) line += ":" + p->label;
        }
        Journal().push_back(line);
        Creates().push_back({&object(), watch.get()});
    }
    void OnEnable() override { Journal().push_back("enable " + PathOf(&object())); }
    void OnStart() override { Journal().push_back("start " + PathOf(&object())); }
    void OnDisable() override { Journal().push_back("disable " + PathOf(&object())); }
    void OnDestroy() override { Journal().push_back("destroy " + PathOf(&object())); }
};
ENG_COMPONENT(AssetsProbe);

// ---------------------------------------------------------------- helpers

std::string FixtureDir(const std::string& name) { return std::string(ARENA_TEST_DIR) + "/fixtures/assets/" + name; }

// An assets folder written by the test, removed afterwards.
class TempAssets {
public:
    // The name joins the process id with a counter, so test processes running side by side and
    // several folders within one test do not collide. A leftover with the same name, for example
    // from an earlier process that had the same id, is deleted first.
    TempAssets() {
        static int counter = 0;
        root_ = fs::temp_directory_path() /
                ("arena-assets-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    // Uses the overload that reports through an error code. The other one may throw, and an
    // exception leaving a destructor would end the process.
    ~TempAssets() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Two objects with the same root_ would both delete the folder, the first while the other
    // still needed it.
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    // Creates missing parent folders and replaces an existing file, so a test can mend a broken
    // file by writing it again. The stream closes on return, which puts the text on disk before
    // the next load reads it.
    void Write(const std::string& relative, const std::string& text) const {
        fs::path p = root_ / relative;
        fs::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // A file that is not there is no error: fs::remove then just returns false.
    void Remove(const std::string& relative) const { fs::remove(root_ / relative); }
    // Error messages are expected to begin with this text, so tests build the full file path they
    // look for from it.
    std::string Root() const { return root_.string(); }

private:
    fs::path root_;
};

// Written before the runtime starts wherever the project file is not the subject of the test, so
// the errors that get counted belong to the file under test.
constexpr const char* kProject = R"({"layers": ["Default", "Arena"]})";

// Gives null when the path has no object or when it has too few components of type T, so callers
// can assert on the result. The index counts components of that type only, from 0, and must not be
// negative: Get<AssetsLinks>(engine, "/Holder", 2) is the third links component on the holder.
template <class T> T* Get(eng::Engine& e, const std::string& path, int index = 0) {
    eng::SceneObject* o = e.FindByPath(path);
    if (!o) return nullptr;
    auto all = o->GetComponents<T>();
    return index < int(all.size()) ? all[size_t(index)] : nullptr;
}

// The path starts below the root, without a leading slash and without the root's own name, as in
// "Barrel/Muzzle". It also works on prefab templates, which are not in the world and so cannot be
// found with FindByPath. The root must not be null.
eng::SceneObject* ChildByPath(eng::SceneObject* root, const std::string& relative) {
    return root->FindDescendant(relative);
}

// Binds a JSON object of fields onto an owner the way a component entry does; the error text or "".
std::string Bind(const eng::TypeInfo& info, void* owner, const std::string& fields) {
    // The name is only a label that becomes the prefix of error texts. No file is opened, since
    // the JSON comes from the argument.
    eng::ReadContext ctx("mem.json", nullptr);
    try {
        info.ReadFields(owner, Json::parse(fields), ctx);
        // Runs inside the same try block, so an error raised in this second step comes back as
        // text in the same way as one from reading the fields.
        ctx.RunFixups();
    } catch (const eng::LoadError& e) {
        // Only LoadError is turned into text. Anything else, such as a parse exception from a
        // mistyped test string, leaves the function and fails the test.
        return e.what();
    }
    return "";
}

// Clears the probe lists before and after each test, since they are static and would otherwise
// carry lines and stale pointers from one test into the next.
class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override { AssetsProbe::Reset(); }
    // The runtime is a local of the test body, so it is already gone here, and anything its
    // shutdown wrote to the journal is cleared as well.
    void TearDown() override { AssetsProbe::Reset(); }

    // Filters by level, so warnings and plain messages do not disturb the exact counts. The order
    // is that of the log, which tests use when they look at the first and second error. The result
    // is a copy, so log.lines has to be cleared to start a new count.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& l : log.lines)
            if (l.level == eng::LogLevel::Error) out.push_back(l.text);
        return out;
    }
    // Joins the errors into one string for searches where count and order do not matter, and for
    // failure messages. It is empty when nothing went wrong.
    std::string AllErrors() const {
        std::string all;
        for (const auto& e : Errors()) all += e + "\n";
        return all;
    }

    // A member of the fixture, so it exists before the test body builds its runtime. Errors raised
    // while the engine starts, such as those for a bad project file, are captured too.
    test::LogCapture log;
};

using AssetsFields = AssetsTest;
using AssetsRefs = AssetsTest;
using AssetsPrefabs = AssetsTest;
using AssetsInstantiate = AssetsTest;
using AssetsResources = AssetsTest;
using AssetsScenes = AssetsTest;
using AssetsProject = AssetsTest;

// ---------------------------------------------------------------- field binding

TEST_F(AssetsFields, SceneBindsEveryFieldKind) {
    // The engine reference and the object pointers used below come from this runtime, so it has to
    // stay alive to the end of the test.
    app::Runtime runtime(FixtureDir("arena"));
    eng::Engine& engine = runtime.engine();
    // Without a scene there is nothing to inspect, so the test stops here and prints the loader's
    // own messages as the reason.
    ASSERT_TRUE(engine.LoadSceneNow("AllFields")) << AllErrors();
    EXPECT_TRUE(Errors().empty()) << AllErrors();

    eng::SceneObject* o = engine.FindByPath("/Bag");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Tag(), "Loot");
    // Scene files give layers by name, and an unknown name is an error. The object reports the
    // layer's index in the project's list.
    EXPECT_EQ(o->Layer(), 1);
    EXPECT_EQ(o->transform().LocalPosition(), eng::Vec3(1, 2, 3));
    EXPECT_TRUE(o->transform().LocalRotation() == eng::Quat::Euler(0, 90, 0));
    EXPECT_EQ(o->transform().LocalScale(), eng::Vec3(2, 2, 2));

    auto* b = o->GetComponent<AssetsBag>();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->flag);
    EXPECT_EQ(b->count, -42);
    EXPECT_FLOAT_EQ(b->speed, 2.5f);
    // Also checks precision. A value that had passed through a float would come out as about
    // 0.1000000015, which is outside the few rounding steps that EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(b->precise, 0.1);
    EXPECT_EQ(b->label, "crate");
    ASSERT_TRUE(b->note.has_value());
    // The start value "preset" must be replaced by an empty string, not by no value.
    EXPECT_EQ(*b->note, "");
    EXPECT_EQ(b->size, eng::Vec2(3, 4));
    EXPECT_EQ(b->offset, eng::Vec3(5, 6, 7));
    EXPECT_TRUE(b->turn == eng::Quat::Euler(90, 0, 0));
    // Channels are bytes divided by 255, as a hex colour gives them: "80" is 128, and 128 / 255 is
    // about 0.502, which is not the same as 0.5.
    EXPECT_TRUE(b->tint == eng::Color(1, 128 / 255.0f, 0, 128 / 255.0f));
    EXPECT_TRUE(b->glow == eng::Color(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(b->mood, AssetsMood::Angry);
    EXPECT_EQ(b->steps, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(b->points.size(), 2u);
    EXPECT_EQ(b->points[1], eng::Vec3(0, 1, 0));
    EXPECT_EQ(b->stats.hp, 50);
    EXPECT_FLOAT_EQ(b->stats.armor, 0.5f);  // absent inside the nested record: default kept
    EXPECT_EQ(b->stats.perks, (std::vector<std::string>{"dash", "shield"}));
    ASSERT_EQ(b->waves.size(), 2u);
    EXPECT_EQ(b->waves[0].enemy, "Bat");
    EXPECT_EQ(b->waves[0].count, 3);
    EXPECT_FALSE(b->waves[0].note.has_value());
    EXPECT_EQ(b->waves[1].enemy, "Grunt");  // element defaults
    EXPECT_EQ(b->waves[1].count, 1);
    EXPECT_EQ(b->waves[1].note, std::optional<std::string>("boss next"));
    ASSERT_NE(b->palette, nullptr);
    EXPECT_EQ(b->palette->name, "warm");
    ASSERT_EQ(b->palette->colors.size(), 2u);
    EXPECT_TRUE(b->palette->colors[1] == eng::Color(1, 0.5f, 0, 1));
}

TEST_F(AssetsFields, AbsentFieldsKeepTheirDefaults) {
    app::Runtime runtime(FixtureDir("arena"));
    eng::Engine& engine = runtime.engine();
    ASSERT_TRUE(engine.LoadSceneNow("AllFields")) << AllErrors();
    eng::SceneObject* plain = engine.FindByPath("/Plain");
    ASSERT_NE(plain, nullptr);
    // The object is switched off, yet it is found by path and its components are there with their
    // fields bound. Being inactive holds back hooks, not construction.
    EXPECT_FALSE(plain->ActiveSelf());
    auto bags = plain->GetComponents<AssetsBag>();
    ASSERT_EQ(bags.size(), 2u);
    EXPECT_TRUE(bags[0]->Enabled());
    EXPECT_FALSE(bags[1]->Enabled());
    EXPECT_EQ(bags[1]->count, 3);

    // A bag fresh from its constructor supplies the expected values, so a changed default in
    // AssetsBag needs no edit here.
    const AssetsBag fresh;
    for (const AssetsBag* b : bags) {
        EXPECT_EQ(b->flag, fresh.flag);
        // The second bag gets a count of 3 from the file, so only the first can be compared with
        // the default.
        if (b == bags[0]) {
            EXPECT_EQ(b->count, fresh.count);
        }
        EXPECT_EQ(b->speed, fresh.speed);
        EXPECT_EQ(b->precise, fresh.precise);
        EXPECT_EQ(b->label, fresh.label);
        EXPECT_EQ(b->note, fresh.note);
        EXPECT_EQ(b->size, fresh.size);
        EXPECT_EQ(b->offset, fresh.offset);
        EXPECT_TRUE(b->turn == fresh.turn);
        EXPECT_TRUE(b->tint == fresh.tint);
        EXPECT_EQ(b->mood, fresh.mood);
        EXPECT_EQ(b->steps, fresh.steps);
        EXPECT_EQ(b->stats.hp, fresh.stats.hp);
        EXPECT_TRUE(b->waves.empty());
    }
    EXPECT_EQ(bags[0]->palette, nullptr);
    // Every field naming the same asset shares one loaded copy.
    auto* loot = Get<AssetsBag>(engine, "/Bag");
    ASSERT_NE(loot, nullptr);
    EXPECT_EQ(bags[1]->palette, loot->palette);
    // A direct load by name must give the same object as the fields did, so fields and callers
    // share one cache.
    EXPECT_EQ(test::AssetsOf(engine).LoadAsset<AssetsPalette>("Warm"), loot->palette);
}

TEST_F(AssetsFields, AcceptedValues) {
    struct Case {
        const char* fields;
        std::function<void(const AssetsBag&)> check;
    };
    // The rows sit on the edges of each kind. 3.0 counts as an integer because it has no fraction,
    // and -2147483648.0 still fits an int. 1e-45 is closer to the smallest positive float, about
    // 1.4e-45, than to 0, so it must not vanish, and -0.0 must keep its sign bit.
    const std::vector<Case> cases = {
        {R"({"count": 3.0})", [](const AssetsBag& b) { EXPECT_EQ(b.count, 3); }},
        {R"({"count": -2147483648})", [](const AssetsBag& b) { EXPECT_EQ(b.count, INT_MIN); }},
        {R"({"count": 2147483647})", [](const AssetsBag& b) { EXPECT_EQ(b.count, INT_MAX); }},
        {R"({"speed": 7})", [](const AssetsBag& b) { EXPECT_EQ(b.speed, 7.0f); }},
        {R"({"count": -2147483648.0})", [](const AssetsBag& b) { EXPECT_EQ(b.count, INT_MIN); }},
        // The largest float as float precision writes it lies just above FLT_MAX and rounds to it.
        {R"({"speed": 3.4028235e38})", [](const AssetsBag& b) { EXPECT_EQ(b.speed, FLT_MAX); }},
        {R"({"speed": -3.4028235e38})", [](const AssetsBag& b) { EXPECT_EQ(b.speed, -FLT_MAX); }},
        {R"({"speed": 1e-45})",
         [](const AssetsBag& b) { EXPECT_EQ(b.speed, std::numeric_limits<float>::denorm_min()); }},
        {R"({"speed": -0.0})", [](const AssetsBag& b) { EXPECT_TRUE(b.speed == 0.0f && std::signbit(b.speed)); }},
        {R"({"precise": 1e300})", [](const AssetsBag& b) { EXPECT_EQ(b.precise, 1e300); }},
        {R"({"note": null})", [](const AssetsBag& b) { EXPECT_FALSE(b.note.has_value()); }},
        {R"({"note": ""})", [](const AssetsBag& b) { EXPECT_EQ(b.note, std::optional<std::string>("")); }},
        {R"({"note": "x"})", [](const AssetsBag& b) { EXPECT_EQ(b.note, std::optional<std::string>("x")); }},
        {R"({"label": ""})", [](const AssetsBag& b) { EXPECT_EQ(b.label, ""); }},
        {R"({"tint": [1, 0, 0]})", [](const AssetsBag& b) { EXPECT_TRUE(b.tint == eng::Color(1, 0, 0, 1)); }},
        {R"({"tint": [0, 1, 0, 0.5]})", [](const AssetsBag& b) { EXPECT_TRUE(b.tint == eng::Color(0, 1, 0, 0.5f)); }},
        {R"({"tint": "#00FF00"})", [](const AssetsBag& b) { EXPECT_TRUE(b.tint == eng::Color(0, 1, 0, 1)); }},
        {R"({"tint": "#ff000080"})",
         [](const AssetsBag& b) { EXPECT_TRUE(b.tint == eng::Color(1, 0, 0, 128 / 255.0f)); }},
        {R"({"tint": "#1A2b3C"})",
         [](const AssetsBag& b) { EXPECT_TRUE(b.tint == eng::Color(26 / 255.0f, 43 / 255.0f, 60 / 255.0f, 1)); }},
        {R"({"mood": "Calm"})", [](const AssetsBag& b) { EXPECT_EQ(b.mood, AssetsMood::Calm); }},
        {R"({"steps": []})", [](const AssetsBag& b) { EXPECT_TRUE(b.steps.empty()); }},
        {R"({"steps": [4, 5]})", [](const AssetsBag& b) { EXPECT_EQ(b.steps, (std::vector<int>{4, 5})); }},
        {R"({"waves": [{}]})",
         [](const AssetsBag& b) {
             // ASSERT returns from the lambda only, which is enough to keep waves[0] from being
             // read when the list is empty.
             ASSERT_EQ(b.waves.size(), 1u);
             EXPECT_EQ(b.waves[0].enemy, "Grunt");
         }},
        {R"({"stats": {"perks": ["a"]}})",
         [](const AssetsBag& b) {
             EXPECT_EQ(b.stats.hp, 10);
             EXPECT_EQ(b.stats.perks, std::vector<std::string>{"a"});
         }},
        {R"({"turn": [0, 90, 0]})",
         [](const AssetsBag& b) { EXPECT_EQ(b.turn * eng::Vec3::Forward(), eng::Vec3(1, 0, 0)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        // A new bag for each row, so a value set by one row cannot satisfy the check of the next.
        AssetsBag bag;
        // An empty result means the bind succeeded. Checking it first puts the loader's message in
        // the output when a value is refused, and not just a wrong field.
        EXPECT_EQ(Bind(eng::TypeInfoOf<AssetsBag>(), &bag, c.fields), "");
        c.check(bag);
    }
}

TEST_F(AssetsFields, RejectedValuesNameThePathAndTheExpectedKind) {
    struct Case {
        const char* fields;
        // Looked for as a part of the message. A row may therefore give only the beginning, such
        // as "expected colour", and leave the rest of the wording open.
        const char* error;
    };
    // Paths start at $ and add .key for objects and [index] for arrays, so a bad count in the
    // second wave is $.waves[1].count. An integer one past INT_MAX is "out of range", while 1e12,
    // written as a floating-point number, is "expected integer, found number". For floats,
    // 3.4028235e38 still rounds to FLT_MAX, but 3.4028236e38 lies past the halfway point and is
    // refused.
    const std::vector<Case> cases = {
        {R"({"count": 3.5})", "mem.json: $.count: expected integer, found number"},
        {R"({"count": "3"})", "mem.json: $.count: expected integer, found string"},
        {R"({"count": 2147483648})", "mem.json: $.count: integer out of range"},
        {R"({"count": -2147483649})", "mem.json: $.count: integer out of range"},
        {R"({"count": 1e12})", "mem.json: $.count: expected integer, found number"},
        {R"({"speed": 1e39})", "mem.json: $.speed: number out of range"},
        {R"({"speed": 3.4028236e38})", "mem.json: $.speed: number out of range"},
        {R"({"offset": [0, -1e39, 0]})", "mem.json: $.offset[1]: number out of range"},
        {R"({"count": -2147483649.0})", "mem.json: $.count: expected integer, found number"},
        {R"({"speed": true})", "mem.json: $.speed: expected number, found boolean"},
        {R"({"flag": 1})", "mem.json: $.flag: expected boolean, found integer"},
        {R"({"label": null})", "mem.json: $.label: expected string, found null"},
        {R"({"note": 5})", "mem.json: $.note: expected string or null, found integer"},
        {R"({"size": [1]})", "mem.json: $.size: expected array of 2 numbers, found array"},
        {R"({"offset": [1, "2", 3]})", "mem.json: $.offset[1]: expected number, found string"},
        {R"({"turn": {"y": 90}})", "mem.json: $.turn: expected array of 3 Euler angles, found object"},
        {R"({"tint": "#FF00"})", "mem.json: $.tint: expected colour \"#RRGGBB\" or \"#RRGGBBAA\", found '#FF00'"},
        {R"({"tint": "#GG0000"})", "mem.json: $.tint: expected colour"},
        {R"({"tint": "FF000000"})", "mem.json: $.tint: expected colour"},
        {R"({"tint": [1, 0]})", "mem.json: $.tint: expected colour [r, g, b(, a)], found array"},
        {R"({"tint": [1, 0, 0, 1, 1]})", "mem.json: $.tint: expected colour [r, g, b(, a)], found array"},
        {R"({"tint": [1, 0, "x"]})", "mem.json: $.tint[2]: expected number, found string"},
        {R"({"mood": "angry"})", "mem.json: $.mood: unknown value 'angry', expected one of Calm, Angry, Sleepy"},
        {R"({"mood": 1})", "mem.json: $.mood: expected enum name, found integer"},
        {R"({"steps": 3})", "mem.json: $.steps: expected array, found integer"},
        {R"({"steps": [1, "two"]})", "mem.json: $.steps[1]: expected integer, found string"},
        {R"({"points": [[0, 0, 0], [0, 0]]})", "mem.json: $.points[1]: expected array of 3 numbers, found array"},
        {R"({"stats": []})", "mem.json: $.stats: expected object, found array"},
        {R"({"stats": {"mana": 3}})", "mem.json: $.stats.mana: unknown field"},
        {R"({"waves": [{}, {"count": "x"}]})", "mem.json: $.waves[1].count: expected integer, found string"},
        {R"({"colour": 1})", "mem.json: $.colour: unknown field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        AssetsBag bag;
        // The second Bind runs only when the check fails, because gtest builds the streamed
        // message only then. It is there to print the text that was actually produced.
        EXPECT_NE(Bind(eng::TypeInfoOf<AssetsBag>(), &bag, c.fields).find(c.error), std::string::npos)
            << Bind(eng::TypeInfoOf<AssetsBag>(), &bag, c.fields);
    }
}

TEST_F(AssetsFields, BaseClassFieldsAndMethodsAreInherited) {
    AssetsUnit unit;
    // team is described by the base class and role by the derived one, so one object of fields
    // reaches both levels.
    EXPECT_EQ(Bind(eng::TypeInfoOf<AssetsUnit>(), &unit, R"({"team": 4, "role": "tank"})"), "");
    EXPECT_EQ(unit.team, 4);
    EXPECT_EQ(unit.role, "tank");

    struct Case {
        const char* method;
        // {} means no argument. A method that takes one is still called and gets an empty value,
        // so Rename without an argument sets role to "".
        eng::MethodArg arg;
        // Tells whether the name was found, not whether the argument fits. Promote with a string
        // still counts as found, and rank becomes 0.
        bool found;
        std::function<void(const AssetsUnit&)> check;
    };
    // Names are case-sensitive: "ping" is not found and leaves the counter at 0. Each row runs on
    // a new unit, so the start values of -1 and "scout" are in place again.
    const std::vector<Case> cases = {
        {"Ping", {}, true, [](const AssetsUnit& u) { EXPECT_EQ(u.pings, 1); }},
        {"Promote", 3, true, [](const AssetsUnit& u) { EXPECT_EQ(u.rank, 3); }},
        {"Promote", std::string("x"), true, [](const AssetsUnit& u) { EXPECT_EQ(u.rank, 0); }},  // wrong kind: 0
        {"Boost", 1.5f, true, [](const AssetsUnit& u) { EXPECT_EQ(u.boost, 1.5f); }},
        {"Rename", std::string("ace"), true, [](const AssetsUnit& u) { EXPECT_EQ(u.role, "ace"); }},
        {"Rename", {}, true, [](const AssetsUnit& u) { EXPECT_EQ(u.role, ""); }},
        {"Missing", {}, false, [](const AssetsUnit&) {}},
        {"ping", {}, false, [](const AssetsUnit& u) { EXPECT_EQ(u.pings, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        AssetsUnit u;
        EXPECT_EQ(eng::CallMethod(u, c.method, c.arg), c.found);
        c.check(u);
    }
    // A local type without ENG_COMPONENT, so nothing is described for it. The call by name has to
    // answer false instead of relying on a description being there.
    struct Unregistered : eng::Component {};
    Unregistered plain;
    EXPECT_FALSE(eng::CallMethod(plain, "Ping"));
}

// ---------------------------------------------------------------- references

TEST_F(AssetsRefs, SceneReferencesResolveAbsolutePathsAndPrefabAssets) {
    app::Runtime runtime(FixtureDir("arena"));
    eng::Engine& engine = runtime.engine();
    ASSERT_TRUE(engine.LoadSceneNow("Refs")) << AllErrors();
    eng::SceneObject* arena = engine.FindByPath("/Arena");
    eng::SceneObject* spawn = engine.FindByPath("/Arena/Spawn");
    eng::SceneObject* guard = engine.FindByPath("/Arena/Guard");
    ASSERT_TRUE(arena && spawn && guard);

    // The holder comes first in the file: its references point forward.
    auto* l0 = Get<AssetsLinks>(engine, "/Holder", 0);
    ASSERT_NE(l0, nullptr);
    EXPECT_EQ(l0->target.get(), spawn);
    EXPECT_EQ(l0->spare.get(), arena);
    ASSERT_EQ(l0->many.size(), 3u);
    EXPECT_EQ(l0->many[0].get(), arena);
    EXPECT_EQ(l0->many[1].get(), nullptr);
    EXPECT_EQ(l0->many[2].get(), guard);
    EXPECT_EQ(l0->bag.get(), spawn->GetComponent<AssetsBag>());
    EXPECT_EQ(l0->unit.get(), guard->GetComponent<AssetsUnit>());
    ASSERT_EQ(l0->legs.size(), 2u);
    EXPECT_EQ(l0->legs[0].node.get(), guard);
    EXPECT_EQ(l0->legs[0].weight, 3);
    EXPECT_EQ(l0->legs[1].node.get(), nullptr);
    EXPECT_EQ(l0->legs[1].weight, 4);
    // A prefab asset reference is the template, which never joins the world.
    ASSERT_NE(l0->prefab.get(), nullptr);
    EXPECT_EQ(l0->prefab.get(), test::AssetsOf(engine).PrefabTemplate("Crate"));
    EXPECT_FALSE(l0->prefab->InWorld());
    EXPECT_EQ(engine.FindByPath("/Crate"), nullptr);

    // "component" picks the first component of that type; a bare path finds the field's type,
    // derived types included.
    auto* l1 = Get<AssetsLinks>(engine, "/Holder", 1);
    ASSERT_NE(l1, nullptr);
    ASSERT_NE(l1->bag.get(), nullptr);
    EXPECT_EQ(l1->bag->label, "guard-first");
    EXPECT_EQ(l1->unit.get(), guard->GetComponent<AssetsUnit>());
    EXPECT_EQ(l1->spare.get(), nullptr);
    EXPECT_EQ(l1->target.get(), nullptr);

    auto* l2 = Get<AssetsLinks>(engine, "/Holder", 2);
    ASSERT_NE(l2, nullptr);
    ASSERT_NE(l2->bag.get(), nullptr);
    EXPECT_EQ(l2->bag->label, "crate");
    // A component reference can name a prefab in place of an object. It then points at the
    // component on the template, which is why this bag's object is not in the world.
    EXPECT_FALSE(l2->bag->object().InWorld());
    EXPECT_EQ(l2->unit.get(), guard->GetComponent<AssetsUnit>());  // base type name matches the derived one
}

TEST_F(AssetsRefs, ReferencesAndFieldsAreBoundBeforeAnyOnCreate) {
    app::Runtime runtime(FixtureDir("arena"));
    eng::Engine& engine = runtime.engine();
    ASSERT_TRUE(engine.LoadSceneNow("Lifecycle")) << AllErrors();
    // Objects come parent first and in file order, with create and enable side by side for each.
    // /A is created first and yet sees the label of /C, which is created last, so fields and
    // references of the whole scene must be bound before the first hook runs.
    const std::vector<std::string> created = {
        "create /A -> /C:c", "enable /A", "create /A/A1", "enable /A/A1", "create /B", "enable /B",
        "create /B",  // the disabled one is created but not enabled
        "create /C -> /A/A1:a1", "enable /C",
    };
    EXPECT_EQ(AssetsProbe::Journal(), created);
    // Dropped so that the next comparison holds only what the frame adds. OnStart is expected in
    // the first frame and not during the load.
    AssetsProbe::Journal().clear();
    engine.RunFrameSeconds(1.0 / 60);
    // /B has two probes but only one line here, because the disabled one does not start.
    const std::vector<std::string> started = {"start /A", "start /A/A1", "start /B", "start /C"};
    EXPECT_EQ(AssetsProbe::Journal(), started);
    // Inactive objects are built and bound all the same.
    auto* sleeper = Get<AssetsProbe>(engine, "/A/A2/A2x");
    ASSERT_NE(sleeper, nullptr);
    EXPECT_EQ(sleeper->label, "a2x");
    // Bound but not created: the label is in place, while OnCreate has not run for an object that
    // is not active in its hierarchy.
    EXPECT_FALSE(sleeper->IsCreated());
}

// ---------------------------------------------------------------- prefabs

TEST_F(AssetsPrefabs, EachInstanceReferencesItsOwnCopy) {
    app::Runtime runtime(FixtureDir("arena"));
    eng::Engine& engine = runtime.engine();
    ASSERT_TRUE(engine.LoadSceneNow("Instances")) << AllErrors();
    // The same prefab three times in one scene, and each reference must land inside the instance
    // being checked. If instances kept pointing at the template or at a sibling, the pointers
    // would not match these lookups by path.
    for (const char* root : {"/TurretA", "/TurretB", "/Turret"}) {
        SCOPED_TRACE(root);
        const std::string r = root;
        eng::SceneObject* o = engine.FindByPath(r);
        eng::SceneObject* barrel = engine.FindByPath(r + "/Barrel");
        eng::SceneObject* muzzle = engine.FindByPath(r + "/Barrel/Muzzle");
        ASSERT_TRUE(o && barrel && muzzle);
        auto* links = o->GetComponent<AssetsLinks>();
        ASSERT_NE(links, nullptr);
        EXPECT_EQ(links->target.get(), muzzle);
        EXPECT_EQ(links->bag.get(), barrel->GetComponent<AssetsBag>());
        ASSERT_EQ(links->many.size(), 3u);
        EXPECT_EQ(links->many[0].get(), o);
        EXPECT_EQ(links->many[1].get(), barrel);
        EXPECT_EQ(links->many[2].get(), muzzle);
        ASSERT_EQ(links->legs.size(), 2u);
        EXPECT_EQ(links->legs[0].node.get(), barrel);
        EXPECT_EQ(links->legs[1].node.get(), muzzle);
        // The prefab asset reference stays on the shared template.
        EXPECT_EQ(links->prefab.get(), test::AssetsOf(engine).PrefabTemplate("Crate"));
        // Only /TurretB carries a different tag. The other two inherit the one from the prefab
        // file.
        EXPECT_EQ(o->Tag(), r == "/TurretB" ? "Boss" : "Turret");
    }
    // An instance with no name keeps the prefab's; one with no transform keeps the prefab's pose.
    EXPECT_EQ(engine.FindByPath("/TurretA")->transform().LocalPosition(), eng::Vec3(0, 1, 0));
    EXPECT_EQ(engine.FindByPath("/Turret")->transform().LocalPosition(), eng::Vec3(0, 1, 0));
    EXPECT_EQ(engine.FindByPath("/TurretA")->Layer(), 2);
}

TEST_F(AssetsPrefabs, OverridesChangeOnlyTheInstance) {
    app::Runtime runtime(FixtureDir("arena"));
    eng::Engine& engine = runtime.engine();
    ASSERT_TRUE(engine.LoadSceneNow("Instances")) << AllErrors();
    eng::SceneObject* b = engine.FindByPath("/TurretB");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Layer(), 1);
    EXPECT_EQ(b->transform().LocalPosition(), eng::Vec3(5, 0, 0));
    EXPECT_TRUE(b->transform().LocalRotation() == eng::Quat::Euler(0, 180, 0));
    // Root override with a scene path.
    EXPECT_EQ(b->GetComponent<AssetsLinks>()->spare.get(), engine.FindByPath("/TurretA"));
    // Child override: listed fields change, nested record merges, the rest stays as in the prefab.
    auto* bag = Get<AssetsBag>(engine, "/TurretB/Barrel");
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(bag->count, 5);
    EXPECT_EQ(bag->label, "hot");
    // Neither this value nor the armor of 2.0 below is a class default, which would be 1.5 and
    // 0.5. Rebuilding the component from its defaults, instead of changing a few fields on top of
    // the prefab's values, would fail here.
    EXPECT_EQ(bag->speed, 4.0f);
    EXPECT_EQ(bag->stats.hp, 99);
    EXPECT_EQ(bag->stats.armor, 2.0f);
    // "active" override on a nested child.
    eng::SceneObject* muzzle = engine.FindByPath("/TurretB/Barrel/Muzzle");
    ASSERT_NE(muzzle, nullptr);
    EXPECT_FALSE(muzzle->ActiveSelf());
    // The override has to be in force before any hook runs. Applied later, it would find a probe
    // that had already been created.
    EXPECT_FALSE(muzzle->GetComponent<AssetsProbe>()->IsCreated());
    // Extra children come after the prefab's own.
    ASSERT_EQ(b->ChildCount(), 2);
    EXPECT_EQ(b->Child(0)->Name(), "Barrel");
    // An added child belongs to this instance alone, so the template is checked below to have a
    // single child still.
    EXPECT_EQ(b->Child(1)->Name(), "Flag");
    EXPECT_EQ(Get<AssetsProbe>(engine, "/TurretB/Flag")->watch.get(), engine.FindByPath("/TurretB/Barrel"));

    // Neither the sibling instance nor the template saw any of it.
    auto* a = Get<AssetsBag>(engine, "/TurretA/Barrel");
    EXPECT_EQ(a->count, 1);
    EXPECT_EQ(a->label, "barrel");
    EXPECT_EQ(a->stats.hp, 50);
    EXPECT_TRUE(engine.FindByPath("/TurretA/Barrel/Muzzle")->ActiveSelf());
    // Looks at the template itself, since a change that leaked into it would otherwise show only
    // in instances made later.
    eng::SceneObject* tmpl = test::AssetsOf(engine).PrefabTemplate("Turret");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_EQ(ChildByPath(tmpl, "Barrel")->GetComponent<AssetsBag>()->count, 1);
    EXPECT_TRUE(ChildByPath(tmpl, "Barrel/Muzzle")->ActiveSelf());
    // In the prefab this reference points at its own root. The override above redirected it to
    // /TurretA for one instance, and the template must still point at itself.
    EXPECT_EQ(tmpl->GetComponent<AssetsLinks>()->spare.get(), tmpl);
    EXPECT_EQ(tmpl->ChildCount(), 1);
}

TEST_F(AssetsPrefabs, InstancesAreCreatedInFileOrder) {
    app::Runtime runtime(FixtureDir("arena"));
    eng::Engine& engine = runtime.engine();
    ASSERT_TRUE(engine.LoadSceneNow("Instances")) << AllErrors();
    std::vector<std::string> creates;
    // Calling rfind with position 0 matches only at the start of the line, so this is a prefix
    // test that drops the enable lines and keeps the order of the rest.
    for (const auto& line : AssetsProbe::Journal())
        if (line.rfind("create ", 0) == 0) creates.push_back(line);
    // A parent comes before its children, and one instance is complete before the next begins. The
    // nested prefabs inside /Squad follow the same order. Objects without a probe, such as Barrel,
    // leave no line.
    const std::vector<std::string> expected = {
        "create /TurretA -> /TurretA/Barrel/Muzzle:muzzle",
        "create /TurretA/Barrel/Muzzle",
        "create /TurretB -> /TurretB/Barrel/Muzzle:muzzle",  // its muzzle is switched off
        "create /TurretB/Flag -> /TurretB/Barrel",
        "create /Turret -> /Turret/Barrel/Muzzle:muzzle",
        "create /Turret/Barrel/Muzzle",
        "create /Squad/Left -> /Squad/Left/Barrel/Muzzle:muzzle",
        "create /Squad/Left/Barrel/Muzzle",
        "create /Squad/Right -> /Squad/Right/Barrel/Muzzle:muzzle",
        "create /Squad/Right/Barrel/Muzzle",
    };
    EXPECT_EQ(creates, expected);
}

TEST_F(AssetsPrefabs, PrefabInsidePrefabUsesPathsOfTheOuterFile) {
    app::Runtime runtime(FixtureDir("arena"));
    eng::Engine& engine = runtime.engine();
    ASSERT_TRUE(engine.LoadSceneNow("Instances")) << AllErrors();
    auto* squad = Get<AssetsLinks>(engine, "/Squad");
    ASSERT_NE(squad, nullptr);
    // A path written in the outer prefab reaches down into one of its nested instances, so the
    // objects of the nested prefab must exist by the time the outer file's references are
    // resolved.
    EXPECT_EQ(squad->target.get(), engine.FindByPath("/Squad/Right/Barrel/Muzzle"));
    EXPECT_EQ(squad->bag.get(), Get<AssetsBag>(engine, "/Squad/Left/Barrel"));
    auto* right = Get<AssetsLinks>(engine, "/Squad/Right");
    ASSERT_NE(right, nullptr);
    // Right's spare points at its barrel, while Left's, checked below, points at its own root. A
    // change made for one nested instance must not reach its sibling, and the same goes for the
    // counts of 2 and 1.
    EXPECT_EQ(right->spare.get(), engine.FindByPath("/Squad/Right/Barrel"));
    EXPECT_EQ(right->target.get(), engine.FindByPath("/Squad/Right/Barrel/Muzzle"));
    EXPECT_EQ(Get<AssetsBag>(engine, "/Squad/Right/Barrel")->count, 2);
    auto* left = Get<AssetsLinks>(engine, "/Squad/Left");
    EXPECT_EQ(left->spare.get(), engine.FindByPath("/Squad/Left"));
    EXPECT_EQ(left->target.get(), engine.FindByPath("/Squad/Left/Barrel/Muzzle"));
    EXPECT_EQ(Get<AssetsBag>(engine, "/Squad/Left/Barrel")->count, 1);
    // The instance's position replaces the prefab root's (0, 1, 0).
    EXPECT_EQ(engine.FindByPath("/Squad/Left")->transform().Position(), eng::Vec3(-2, 0, 0));
}

// ---------------------------------------------------------------- instantiate

TEST_F(AssetsInstantiate, CopyRemapsReferencesInsideAndKeepsOutside) {
    app::Runtime runtime(FixtureDir("arena"));
    eng::Engine& engine = runtime.engine();
    ASSERT_TRUE(engine.LoadSceneNow("Copies")) << AllErrors();
    eng::SceneObject* holder = engine.FindByPath("/Holder");
    eng::SceneObject* outside = engine.FindByPath("/Outside");
    ASSERT_TRUE(holder && outside);
    // Loading the scene has already filled the lists. Clearing them here makes the single entry
    // expected below belong to the copy.
    AssetsProbe::Reset();

    eng::SceneObject* copy = eng::Instantiate(holder);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, holder);
    // Searched from the copy and not by path, because the original in the same world has a child
    // of that name too.
    eng::SceneObject* kid = copy->FindChild("Kid");
    ASSERT_NE(kid, nullptr);
    ASSERT_NE(kid, holder->FindChild("Kid"));

    auto* links = copy->GetComponent<AssetsLinks>();
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links->target.get(), kid);
    // The target lies outside the copied tree, so there is no copy to switch to and the reference
    // stays on the same object. Only targets inside the tree are replaced by their counterparts.
    EXPECT_EQ(links->spare.get(), outside);
    ASSERT_EQ(links->many.size(), 3u);
    // The holder refers to itself here, so the copy must refer to itself and not back to the
    // original.
    EXPECT_EQ(links->many[0].get(), copy);
    EXPECT_EQ(links->many[1].get(), outside);
    EXPECT_EQ(links->many[2].get(), kid);
    EXPECT_EQ(links->bag.get(), kid->GetComponent<AssetsBag>());
    EXPECT_EQ(links->unit.get(), outside->GetComponent<AssetsUnit>());
    ASSERT_EQ(links->legs.size(), 2u);
    EXPECT_EQ(links->legs[0].node.get(), kid);
    // A plain value next to a remapped reference in the same record, which shows that the record
    // was copied as a whole.
    EXPECT_EQ(links->legs[0].weight, 2);
    EXPECT_EQ(links->legs[1].node.get(), outside);
    // Field values come along.
    EXPECT_EQ(kid->GetComponents<AssetsBag>()[1]->label, "kid-second");
    // The copy's OnCreate ran inside the call and already saw the remapped reference.
    ASSERT_EQ(AssetsProbe::Creates().size(), 1u);
    EXPECT_EQ(AssetsProbe::Creates()[0].self, copy);
    EXPECT_EQ(AssetsProbe::Creates()[0].watch, kid);
    // The original is untouched.
    EXPECT_EQ(holder->GetComponent<AssetsLinks>()->target.get(), holder->FindChild("Kid"));
    EXPECT_EQ(holder->GetComponent<AssetsLinks>()->many[0].get(), holder);
}

TEST_F(AssetsInstantiate, PrefabCopiesReferenceTheirOwnChildren) {
    app::Runtime runtime(FixtureDir("arena"));
    eng::Engine& engine = runtime.engine();
    // No scene is loaded in this test. The prefab is found by its name alone, and the copies go
    // straight into the world.
    eng::SceneObject* first = eng::InstantiatePrefab("Turret");
    eng::SceneObject* second = eng::InstantiatePrefab("Turret");
    ASSERT_TRUE(first && second);
    eng::SceneObject* tmpl = test::AssetsOf(engine).PrefabTemplate("Turret");
    for (eng::SceneObject* copy : {first, second}) {
        ASSERT_TRUE(copy->InWorld());
        eng::SceneObject* muzzle = ChildByPath(copy, "Barrel/Muzzle");
        ASSERT_NE(muzzle, nullptr);
        auto* links = copy->GetComponent<AssetsLinks>();
        EXPECT_EQ(links->target.get(), muzzle);
        EXPECT_EQ(links->spare.get(), copy);
        EXPECT_EQ(links->legs[0].node.get(), ChildByPath(copy, "Barrel"));
        EXPECT_EQ(links->prefab.get(), test::AssetsOf(engine).PrefabTemplate("Crate"));
        EXPECT_EQ(copy->transform().Position(), eng::Vec3(0, 1, 0));
    }
    // Each copy could pass the checks above and still share children with the other, so the two
    // muzzles are compared directly.
    EXPECT_NE(ChildByPath(first, "Barrel/Muzzle"), ChildByPath(second, "Barrel/Muzzle"));
    EXPECT_EQ(tmpl->GetComponent<AssetsLinks>()->target.get(), ChildByPath(tmpl, "Barrel/Muzzle"));
    EXPECT_FALSE(tmpl->InWorld());
    // Only the copies were created: templates never run hooks.
    ASSERT_EQ(AssetsProbe::Creates().size(), 4u);
    // The four entries are two copies with two probes each, root before muzzle, so index 0 is the
    // root of the first copy.
    EXPECT_EQ(AssetsProbe::Creates()[0].self, first);
    EXPECT_EQ(AssetsProbe::Creates()[0].watch, ChildByPath(first, "Barrel/Muzzle"));

    // A prefab holding prefab instances remaps through both levels.
    eng::SceneObject* squad = eng::InstantiatePrefab("Squad");
    ASSERT_NE(squad, nullptr);
    EXPECT_EQ(squad->GetComponent<AssetsLinks>()->target.get(), ChildByPath(squad, "Right/Barrel/Muzzle"));
    EXPECT_EQ(ChildByPath(squad, "Right")->GetComponent<AssetsLinks>()->spare.get(), ChildByPath(squad, "Right/Barrel"));
    EXPECT_EQ(ChildByPath(squad, "Left")->GetComponent<AssetsLinks>()->target.get(),
              ChildByPath(squad, "Left/Barrel/Muzzle"));

    // A failed call shows as a null return and a log line with the file that was tried, so callers
    // have to check the pointer.
    EXPECT_EQ(eng::InstantiatePrefab("NoSuchPrefab"), nullptr);
    EXPECT_NE(AllErrors().find("prefabs/NoSuchPrefab.json: cannot be opened"), std::string::npos) << AllErrors();
}

TEST_F(AssetsInstantiate, ComponentOverloadReturnsTheMatchingCopy) {
    app::Runtime runtime(FixtureDir("arena"));
    eng::Engine& engine = runtime.engine();
    ASSERT_TRUE(engine.LoadSceneNow("Copies")) << AllErrors();
    auto* second = Get<AssetsBag>(engine, "/Holder/Kid", 1);
    ASSERT_NE(second, nullptr);
    // Passing a component copies its whole object and returns the component at the same position.
    // The second bag of the kid therefore gives the second bag of the copy, which matters when an
    // object has several of one type.
    AssetsBag* copy = eng::Instantiate(second);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, second);
    EXPECT_EQ(copy->label, "kid-second");
    EXPECT_EQ(copy->object().GetComponents<AssetsBag>()[1], copy);
    EXPECT_TRUE(copy->object().InWorld());
    // The original sits under /Holder, but the copy is a root object because no parent was given.
    EXPECT_EQ(copy->object().Parent(), nullptr);
}

TEST_F(AssetsInstantiate, CopyKeepsActiveAndEnabledFlags) {
    app::Runtime runtime(FixtureDir("arena"));
    eng::Engine& engine = runtime.engine();
    ASSERT_TRUE(engine.LoadSceneNow("AllFields")) << AllErrors();
    eng::SceneObject* plain = engine.FindByPath("/Plain");
    ASSERT_NE(plain, nullptr);
    eng::SceneObject* copy = eng::Instantiate(plain);
    ASSERT_NE(copy, nullptr);
    // The flags are copied as they stand: the object stays switched off and the second bag stays
    // disabled, while the first remains enabled.
    EXPECT_FALSE(copy->ActiveSelf());
    auto bags = copy->GetComponents<AssetsBag>();
    ASSERT_EQ(bags.size(), 2u);
    EXPECT_TRUE(bags[0]->Enabled());
    EXPECT_FALSE(bags[1]->Enabled());
    EXPECT_FALSE(bags[0]->IsCreated());  // an inactive copy is not created
    EXPECT_EQ(bags[1]->count, 3);
    // The copy points at the same palette object as /Bag. An asset is shared between components
    // and is not duplicated with them.
    EXPECT_EQ(bags[1]->palette, Get<AssetsBag>(engine, "/Bag")->palette);
    // Switching the copy on creates both bags. A disabled component is held back from being
    // enabled, not from being created, as the second probe on /B shows in the Lifecycle scene.
    copy->SetActive(true);
    EXPECT_TRUE(bags[0]->IsCreated());
    EXPECT_TRUE(bags[1]->IsCreated());
}

TEST_F(AssetsInstantiate, PlacementOfTheCopy) {
    app::Runtime runtime(FixtureDir("arena"));
    eng::Engine& engine = runtime.engine();
    ASSERT_TRUE(engine.LoadSceneNow("Copies")) << AllErrors();
    eng::SceneObject* kid = engine.FindByPath("/Holder/Kid");
    eng::SceneObject* parent = engine.FindByPath("/Parent");
    ASSERT_TRUE(kid && parent);
    const eng::Vec3 kidWorld = kid->transform().Position();  // (1,0,0) + 90° about Y of (0,0,2)
    EXPECT_EQ(kidWorld, eng::Vec3(3, 0, 0));

    eng::SceneObject* keep = eng::Instantiate(kid);
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->Parent(), nullptr);
    // The copy has lost its parent but stays where the original is in the world, at (3, 0, 0).
    // Carrying over the local position would have put it at (0, 0, 2).
    EXPECT_EQ(keep->transform().Position(), kidWorld);
    EXPECT_TRUE(keep->transform().Rotation() == kid->transform().Rotation());

    eng::SceneObject* at = eng::Instantiate(kid, eng::Vec3(0, 5, 0), eng::Quat::Euler(0, 0, 90));
    ASSERT_NE(at, nullptr);
    // The given pose replaces both position and rotation of the original, and with no parent it is
    // the world pose.
    EXPECT_EQ(at->transform().Position(), eng::Vec3(0, 5, 0));
    EXPECT_TRUE(at->transform().Rotation() == eng::Quat::Euler(0, 0, 90));

    eng::SceneObject* under = eng::Instantiate(kid, parent);
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->Parent(), parent);
    // With a parent given, the local position is kept and the world position follows from it: (0,
    // 0, 2) becomes (10, 0, 2), which fits a parent at (10, 0, 0).
    EXPECT_EQ(under->transform().LocalPosition(), eng::Vec3(0, 0, 2));
    EXPECT_EQ(under->transform().Position(), eng::Vec3(10, 0, 2));
}

// ---------------------------------------------------------------- resources

TEST_F(AssetsResources, RecordLoadsOnceAndIsShared) {
    app::Runtime runtime(FixtureDir("arena"));
    eng::Engine& engine = runtime.engine();
    auto first = test::AssetsOf(engine).LoadRecord<AssetsTuning>("tuning");
    ASSERT_NE(first, nullptr) << AllErrors();
    EXPECT_EQ(first->gravity, 20.0f);
    EXPECT_EQ(first->lives, 5);
    EXPECT_EQ(first->player.hp, 80);
    EXPECT_EQ(first->player.armor, 0.5f);
    ASSERT_EQ(first->waves.size(), 2u);
    EXPECT_EQ(first->waves[0].count, 6);
    EXPECT_EQ(first->waves[1].note, std::optional<std::string>(""));
    EXPECT_EQ(first->mood, AssetsMood::Calm);
    // The same pointer, so the record is one object shared by all who ask for this type and name.
    // A change made through one pointer would be visible to the others.
    EXPECT_EQ(test::AssetsOf(engine).LoadRecord<AssetsTuning>("tuning"), first);
    // The static call takes no engine, yet it has to reach the same cached object.
    EXPECT_EQ(eng::Resources::Load<AssetsTuning>("tuning"), first);
    // Another record type reading the same file gets its own object.
    auto other = test::AssetsOf(engine).LoadRecord<AssetsLivesOnly>("tuning");
    ASSERT_NE(other, nullptr) << AllErrors();
    // The two pointers have different types, so their addresses are compared as void pointers. A
    // cache keyed by file name alone would hand out an object of the wrong type.
    EXPECT_NE(static_cast<void*>(other.get()), static_cast<void*>(first.get()));
    EXPECT_EQ(other->mood, "Calm");
    EXPECT_TRUE(Errors().empty()) << AllErrors();
}

TEST_F(AssetsResources, MissingRecordIsRetriedOnceTheFileAppears) {
    TempAssets dir;
    dir.Write("project.json", kProject);
    app::Runtime runtime(dir.Root());
    // The miss gives null and one error, and it must not be remembered. Otherwise the file written
    // further down would never be noticed.
    EXPECT_EQ(eng::Resources::Load<AssetsTuning>("later"), nullptr);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find(dir.Root() + "/resources/later.json: cannot be opened"), std::string::npos)
        << Errors()[0];

    dir.Write("resources/later.json", R"({"lives": 9})");
    auto loaded = eng::Resources::Load<AssetsTuning>("later");
    ASSERT_NE(loaded, nullptr) << AllErrors();
    EXPECT_EQ(loaded->lives, 9);
    // Now cached: deleting the file changes nothing.
    dir.Remove("resources/later.json");
    EXPECT_EQ(eng::Resources::Load<AssetsTuning>("later"), loaded);
}

TEST_F(AssetsResources, BrokenRecordIsNotCached) {
    TempAssets dir;
    dir.Write("project.json", kProject);
    dir.Write("resources/tuning.json", R"({"lives": "many"})");
    app::Runtime runtime(dir.Root());
    eng::Engine& engine = runtime.engine();
    EXPECT_EQ(test::AssetsOf(engine).LoadRecord<AssetsTuning>("tuning"), nullptr);
    EXPECT_NE(AllErrors().find("resources/tuning.json: $.lives: expected integer, found string"), std::string::npos)
        << AllErrors();
    // Overwrites the broken file under the same name. The next load succeeds only if the failure
    // left no entry behind, neither an empty one nor a half-filled record.
    dir.Write("resources/tuning.json", R"({"lives": 2})");
    auto fixed = test::AssetsOf(engine).LoadRecord<AssetsTuning>("tuning");
    ASSERT_NE(fixed, nullptr) << AllErrors();
    EXPECT_EQ(fixed->lives, 2);
}

TEST_F(AssetsResources, BrokenRecordErrors) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The root of a record has to be an object, so [1, 2] is valid JSON and still fails at $
    // itself. An empty file is a JSON error and not a record full of defaults.
    const std::vector<Case> cases = {
        {R"([1, 2])", "resources/r.json: $: expected object, found array"},
        {R"({"lives": 1,})", "resources/r.json: $: not valid JSON"},
        {R"({"player": {"hp": 1.5}})", "resources/r.json: $.player.hp: expected integer, found number"},
        {R"({"waves": [{"enemy": 3}]})", "resources/r.json: $.waves[0].enemy: expected string, found integer"},
        {R"({"speed": 3})", "resources/r.json: $.speed: unknown field"},
        {R"({"mood": "Happy"})", "resources/r.json: $.mood: unknown value 'Happy'"},
        {"", "resources/r.json: $: not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Folder and runtime are new for each row, so an earlier result for the same name "r"
        // cannot answer.
        TempAssets dir;
        dir.Write("project.json", kProject);
        dir.Write("resources/r.json", c.text);
        app::Runtime runtime(dir.Root());
        eng::Engine& engine = runtime.engine();
        // Lines from starting the engine are dropped, so the one error counted below comes from
        // the load alone.
        log.lines.clear();
        EXPECT_EQ(test::AssetsOf(engine).LoadRecord<AssetsTuning>("r"), nullptr);
        ASSERT_EQ(Errors().size(), 1u) << AllErrors();
        EXPECT_NE(Errors()[0].find(c.error), std::string::npos) << Errors()[0];
    }
    // Object references have nothing to point at in a resource.
    TempAssets dir;
    dir.Write("project.json", kProject);
    dir.Write("resources/aim.json", R"({"target": "/Player"})");
    app::Runtime runtime(dir.Root());
    eng::Engine& engine = runtime.engine();
    log.lines.clear();
    EXPECT_EQ(test::AssetsOf(engine).LoadRecord<AssetsAimed>("aim"), nullptr);
    EXPECT_NE(AllErrors().find("resources/aim.json: $.target: object references are not allowed here"),
              std::string::npos)
        << AllErrors();
}

// Whatever ends a load, a number beyond what a double holds or an exception of any kind from
// code the load calls, is one error naming the file and the JSON path, and nothing is kept.
TEST_F(AssetsResources, NumbersBeyondADoubleAndThrowingSettersFailWithTheFileAndPath) {
    struct Case {
        const char* text;
        const char* error;  // after the file name
    };
    // 1e309 is past the largest double, which is about 1.8e308, and the message quotes the number
    // as it stands in the file. In the setter rows the thrown text knows nothing about JSON, so
    // the path in front of it has to come from the loader.
    const Case cases[] = {
        {"1e309", ": $: number out of range (1e309)"},
        {R"({"entries": [{}, {"slot": -1e309}]})", ": $.entries[1].slot: number out of range (-1e309)"},
        {R"({"main": {"slot": 9}})", ": $.main.slot: slot 9 is not 0, 1 or 2"},
        {R"({"entries": [{"code": "1"}, {"code": "[2]"}]})", ": $.entries[1].code: [json.exception.type_error.302]"},
        {R"({"entries": [{"code": "{"}]})", ": $.entries[0].code: [json.exception.parse_error.101]"},
    };
    TempAssets dir;
    dir.Write("project.json", kProject);
    dir.Write("resources/good.json", R"({"main": {"slot": 2}})");
    app::Runtime runtime(dir.Root());
    eng::AssetDatabase& assets = test::AssetsOf(runtime.engine());
    // Loaded before the failures as a witness: afterwards the same name must still give the same
    // object, with slot at 2.
    auto kept = assets.LoadRecord<AssetsFussyList>("good");
    ASSERT_NE(kept, nullptr) << AllErrors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The same broken text goes into both folders, so the record route and the asset route are
        // held to the same message.
        dir.Write("resources/bad.json", c.text);
        dir.Write("fussy/bad.json", c.text);
        log.lines.clear();
        EXPECT_EQ(assets.LoadRecord<AssetsFussyList>("bad"), nullptr);
        EXPECT_EQ(assets.LoadAsset<AssetsFussyList>("bad"), nullptr);
        // One error from each of the two calls, in the order they were made: resources first, then
        // fussy.
        ASSERT_EQ(Errors().size(), 2u) << AllErrors();
        // A result of 0 means the message begins with this text: the full file path, then the JSON
        // path, then the cause, with nothing in front. What follows is left open, since library
        // messages go on after the part compared here.
        EXPECT_EQ(Errors()[0].rfind(dir.Root() + "/resources/bad.json" + c.error, 0), 0u) << Errors()[0];
        EXPECT_EQ(Errors()[1].rfind(dir.Root() + "/fussy/bad.json" + c.error, 0), 0u) << Errors()[1];
    }
    EXPECT_EQ(assets.LoadRecord<AssetsFussyList>("good"), kept);
    EXPECT_EQ(kept->main.Slot(), 2);
    // Nothing of a failed load was kept: the mended files load.
    dir.Write("resources/bad.json", R"({"main": {"slot": 1}})");
    dir.Write("fussy/bad.json", R"({"main": {"slot": 1}})");
    auto record = assets.LoadRecord<AssetsFussyList>("bad");
    auto asset = assets.LoadAsset<AssetsFussyList>("bad");
    ASSERT_NE(record, nullptr) << AllErrors();
    ASSERT_NE(asset, nullptr) << AllErrors();
    EXPECT_EQ(record->main.Slot(), 1);
    EXPECT_EQ(asset->main.Slot(), 1);
}

TEST_F(AssetsResources, NamesThatLeaveTheFolderAreRefused) {
    TempAssets dir;
    dir.Write("project.json", kProject);
    dir.Write("resources/ok.json", R"({"lives": 1})");
    dir.Write("outside.json", R"({"lives": 1})");
    app::Runtime runtime(dir.Root());
    eng::Engine& engine = runtime.engine();
    // "../outside" leads out of resources/ to a file that was written above, so its refusal cannot
    // be put down to a missing file. The empty name, doubled or trailing slashes, dot steps and a
    // backslash are refused in the same way, and the error has to be about the name.
    for (const char* name : {"", "../outside", "/outside", "a//b", "./ok", "ok/", "a/../ok", "ok\\x", ".."}) {
        SCOPED_TRACE(name);
        log.lines.clear();
        EXPECT_EQ(test::AssetsOf(engine).LoadRecord<AssetsTuning>(name), nullptr);
        EXPECT_NE(AllErrors().find("not a valid asset name"), std::string::npos) << AllErrors();
    }
    // The plain name loads from the same folder, so the refusals above are due to the names and
    // not to the setup.
    EXPECT_NE(test::AssetsOf(engine).LoadRecord<AssetsTuning>("ok"), nullptr);
}

// ---------------------------------------------------------------- scene loading

TEST_F(AssetsScenes, DeferredLoadAppliesAfterTheFrameAndLastRequestWins) {
    app::Runtime runtime(FixtureDir("arena"));
    eng::Engine& engine = runtime.engine();
    ASSERT_TRUE(engine.LoadSceneNow("Lifecycle"));
    // A request changes nothing at once: the old name and /A are still there until a frame has
    // run. The second request replaces this one, so /Holder from the Refs scene must not appear
    // later.
    EXPECT_TRUE(engine.RequestSceneLoad("Refs"));
    EXPECT_TRUE(engine.RequestSceneLoad("AllFields"));
    EXPECT_FALSE(engine.RequestSceneLoad("NoSuchScene"));  // refused; the earlier request stands
    EXPECT_EQ(engine.ActiveSceneName(), "Lifecycle");
    EXPECT_NE(engine.FindByPath("/A"), nullptr);
    engine.RunFrameSeconds(1.0 / 60);
    EXPECT_EQ(engine.ActiveSceneName(), "AllFields");
    EXPECT_EQ(engine.FindByPath("/A"), nullptr);
    EXPECT_EQ(engine.FindByPath("/Holder"), nullptr);
    EXPECT_NE(engine.FindByPath("/Bag"), nullptr);
    EXPECT_NE(AllErrors().find("no scene named 'NoSuchScene'"), std::string::npos) << AllErrors();
}

TEST_F(AssetsScenes, DeferredLoadOfMissingSceneIsIgnored) {
    app::Runtime runtime(FixtureDir("arena"));
    eng::Engine& engine = runtime.engine();
    ASSERT_TRUE(engine.LoadSceneNow("Lifecycle"));
    eng::SceneObject* a = engine.FindByPath("/A");
    // A name without a scene file is turned down at the moment of the request, with its one error,
    // so no load is left waiting for the end of the frame.
    EXPECT_FALSE(engine.RequestSceneLoad("Missing"));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("no scene named 'Missing'"), std::string::npos) << Errors()[0];
    AssetsProbe::Journal().clear();
    engine.RunFrameSeconds(1.0 / 60);
    // A second frame, so that a load held over for one frame would be seen too.
    engine.RunFrameSeconds(1.0 / 60);
    EXPECT_EQ(engine.ActiveSceneName(), "Lifecycle");
    // Compares the pointer, because a scene that had been torn down and built again would also
    // have an /A.
    EXPECT_EQ(engine.FindByPath("/A"), a);
    for (const auto& line : AssetsProbe::Journal()) EXPECT_EQ(line.rfind("destroy", 0), std::string::npos) << line;
}

TEST_F(AssetsScenes, BadSceneNamesAreRefused) {
    app::Runtime runtime(FixtureDir("arena"));
    eng::Engine& engine = runtime.engine();
    ASSERT_TRUE(engine.LoadSceneNow("Lifecycle"));
    // None of these is the plain name of an existing scene: one is empty, one climbs out with
    // dots, one does not exist, one has a leading slash and one carries the file extension.
    for (const char* name : {"", "../arena/scenes/Refs", "Missing", "/Refs", "Refs.json"}) {
        SCOPED_TRACE(name);
        log.lines.clear();
        EXPECT_FALSE(engine.LoadSceneNow(name));
        EXPECT_FALSE(engine.RequestSceneLoad(name));
        // Two errors for each name, one from the immediate load and one from the request, so
        // neither route fails silently.
        EXPECT_EQ(Errors().size(), 2u) << AllErrors();
    }
    engine.RunFrameSeconds(1.0 / 60);
    EXPECT_EQ(engine.ActiveSceneName(), "Lifecycle");
}

TEST_F(AssetsScenes, DeferredLoadOfBrokenSceneKeepsTheCurrentOne) {
    TempAssets dir;
    dir.Write("project.json", kProject);
    dir.Write("scenes/Good.json",
              R"({"objects": [{"name": "Keeper", "components": [{"type": "AssetsProbe", "fields": {"label": "k"}}]}]})");
    dir.Write("scenes/Broken.json", R"({"objects": [{"name": "X", "components": [{"type": "AssetsNope"}]}]})");
    app::Runtime runtime(dir.Root());
    eng::Engine& engine = runtime.engine();
    ASSERT_TRUE(engine.LoadSceneNow("Good"));
    eng::SceneObject* keeper = engine.FindByPath("/Keeper");
    EXPECT_TRUE(engine.RequestSceneLoad("Broken"));  // the file exists; it fails when applied
    // Removes the create and enable lines from loading Good. What is left to compare is the frame
    // itself, in which Keeper starts and, although a switch was pending, nothing is destroyed.
    AssetsProbe::Journal().clear();
    engine.RunFrameSeconds(1.0 / 60);
    EXPECT_EQ(engine.ActiveSceneName(), "Good");
    EXPECT_EQ(engine.FindByPath("/Keeper"), keeper);
    EXPECT_EQ(engine.FindByPath("/X"), nullptr);
    EXPECT_EQ(AssetsProbe::Journal(), std::vector<std::string>{"start /Keeper"});
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("scenes/Broken.json: $.objects[0].components[0].type: unknown component type"),
              std::string::npos)
        << Errors()[0];
}

// A hierarchy as deep as the loader allows still loads.
std::string NestedScene(int levels) {
    // Builds from the inside out: each pass wraps the text so far as the only child of a new
    // object, so L0 ends up innermost and the highest number is the root. NestedScene(2) gives L2
    // holding L1 holding L0, which is one object more than the argument.
    std::string s = R"({"name": "L0"})";
    for (int i = 1; i <= levels; ++i) s = R"({"name": "L)" + std::to_string(i) + R"(", "children": [)" + s + "]}";
    return R"({"objects": [)" + s + "]}";
}

TEST_F(AssetsScenes, DeepHierarchyUpToTheLimitLoads) {
    TempAssets dir;
    dir.Write("project.json", kProject);
    dir.Write("scenes/Deep.json", NestedScene(64));
    app::Runtime runtime(dir.Root());
    eng::Engine& engine = runtime.engine();
    ASSERT_TRUE(engine.LoadSceneNow("Deep")) << AllErrors();
    // The root plus 64 levels below it. Going one level further, NestedScene(65) is the case in
    // the table of broken files that must fail.
    EXPECT_EQ(engine.ObjectCount(), 65u);
}

// ---------------------------------------------------------------- broken files

struct BrokenCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits and
    // underscores only.
    std::string name;
    std::map<std::string, std::string> files;  // besides project.json and scenes/Good.json
    // All of the parts must be found in the same message, and their order is not checked.
    std::vector<std::string> expected;          // substrings of the one logged error
};

// The fields are pasted in as raw JSON, so they can be of the wrong kind altogether, such as "[]".
// In the expected errors they sit under $.objects[0].components[0].fields.
std::string OneObject(const std::string& componentType, const std::string& fields) {
    return R"({"objects": [{"name": "A", "components": [{"type": ")" + componentType + R"(", "fields": )" + fields +
           "}]}]}";
}

// Links on A plus a few objects to point at.
std::string LinksScene(const std::string& fields, const std::string& more = "") {
    // A comes first and has a child Kid, so /A and /A/Kid are there for the valid references. The
    // extra text lands after A inside the same array and so has to begin with a comma, as in ,
    // {"name": "Twin"}.
    return R"({"objects": [{"name": "A", "components": [{"type": "AssetsLinks", "fields": )" + fields +
           R"(}], "children": [{"name": "Kid"}]})" + more + "]}";
}

// The links component sits on the root and the bag on the child. An override can thus name a real
// component on the wrong object: "." has no AssetsBag, while Barrel has one.
constexpr const char* kBarrelPrefab =
    R"({"name": "Gun", "components": [{"type": "AssetsLinks"}],
        "children": [{"name": "Barrel", "components": [{"type": "AssetsBag"}]}]})";

// A scene with one instance of Gun, so the case also has to supply prefabs/Gun.json. The overrides
// map a path inside the prefab, with "." for the root, to "active" or to component types and their
// fields.
std::string GunInstance(const std::string& overrides) {
    return R"({"objects": [{"prefab": "Gun", "overrides": )" + overrides + "}]}";
}

const std::vector<BrokenCase>& BrokenCases() {
    // The number rows separate three limits: 3000000000 does not fit an int, -1e39 fits a double
    // but not a float, and 1e309 fits neither. Paths depend on the kind of file: a scene needs
    // absolute ones, so "./Kid" fails there, and a prefab needs relative ones, so "/Abs" fails
    // there. Keys outside a type's own fields are reported as "unknown key", those inside as
    // "unknown field".
    static const std::vector<BrokenCase> cases = {
        {"wrong_field_type",
         {{"scenes/Broken.json", OneObject("AssetsBag", R"({"speed": "fast"})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.speed: expected number, found string"}},
        {"unknown_field",
         {{"scenes/Broken.json", OneObject("AssetsBag", R"({"sped": 1})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.sped: unknown field"}},
        {"fields_not_an_object",
         {{"scenes/Broken.json", OneObject("AssetsBag", "[]")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields: expected object of fields, found array"}},
        {"unknown_component_type",
         {{"scenes/Broken.json", R"({"objects": [{"name": "A", "components": [{"type": "AssetsNope"}]}]})"}},
         {"scenes/Broken.json: $.objects[0].components[0].type: unknown component type 'AssetsNope'"}},
        {"component_without_type",
         {{"scenes/Broken.json", R"({"objects": [{"name": "A", "components": [{"fields": {}}]}]})"}},
         {"scenes/Broken.json: $.objects[0].components[0]: component needs a \"type\""}},
        {"unknown_layer",
         {{"scenes/Broken.json", R"({"objects": [{"name": "A"}, {"name": "B", "layer": "Water"}]})"}},
         {"scenes/Broken.json: $.objects[1].layer: unknown layer 'Water'"}},
        {"unknown_enum_value",
         {{"scenes/Broken.json", OneObject("AssetsBag", R"({"mood": "Furious"})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.mood: unknown value 'Furious', expected one of "
          "Calm, Angry, Sleepy"}},
        {"integer_out_of_range",
         {{"scenes/Broken.json", OneObject("AssetsBag", R"({"waves": [{}, {"count": 3000000000}]})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.waves[1].count: integer out of range"}},
        {"unknown_top_level_key",
         {{"scenes/Broken.json", R"({"objects": [], "objcts": []})"}},
         {"scenes/Broken.json: $.objcts: unknown key"}},
        {"unknown_object_key",
         {{"scenes/Broken.json", R"({"objects": [{"name": "A", "colour": "red"}]})"}},
         {"scenes/Broken.json: $.objects[0].colour: unknown key"}},
        {"unknown_transform_key",
         {{"scenes/Broken.json", R"({"objects": [{"name": "A", "transform": {"pos": [0, 0, 0]}}]})"}},
         {"scenes/Broken.json: $.objects[0].transform.pos: unknown key"}},
        {"unknown_component_key",
         {{"scenes/Broken.json", R"({"objects": [{"components": [{"type": "AssetsBag", "field": {}}]}]})"}},
         {"scenes/Broken.json: $.objects[0].components[0].field: unknown key"}},
        {"bad_transform_value",
         {{"scenes/Broken.json", R"({"objects": [{"name": "A", "transform": {"scale": [1, 1]}}]})"}},
         {"scenes/Broken.json: $.objects[0].transform.scale: expected array of 3 numbers, found array"}},
        {"children_not_an_array",
         {{"scenes/Broken.json", R"({"objects": [{"name": "A", "children": {"name": "B"}}]})"}},
         {"scenes/Broken.json: $.objects[0].children: expected array, found object"}},
        {"nested_child_error_path",
         {{"scenes/Broken.json",
           R"({"objects": [{"name": "A"}, {"name": "B", "children": [{"name": "C"}, {"name": "D", "active": "no"}]}]})"}},
         {"scenes/Broken.json: $.objects[1].children[1].active: expected boolean, found string"}},
        {"not_valid_json",
         {{"scenes/Broken.json", R"({"objects": [{"name": "A"})"}},
         {"scenes/Broken.json: $: not valid JSON"}},
        {"number_beyond_double_as_the_whole_file",
         {{"scenes/Broken.json", "1e309"}},
         {"scenes/Broken.json: $: number out of range (1e309)"}},
        {"number_beyond_double_in_transform",
         {{"scenes/Broken.json", R"({"objects": [{"name": "A"}, {"name": "B", "transform": {"position": [0, 1e309, 0]}}]})"}},
         {"scenes/Broken.json: $.objects[1].transform.position[1]: number out of range (1e309)"}},
        {"number_beyond_double_in_field",
         {{"scenes/Broken.json", OneObject("AssetsBag", R"({"waves": [{}, {"count": -1E+400}]})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.waves[1].count: number out of range (-1E+400)"}},
        {"number_beyond_float_in_transform",
         {{"scenes/Broken.json", R"({"objects": [{"name": "A", "transform": {"scale": [1, 1, -1e39]}}]})"}},
         {"scenes/Broken.json: $.objects[0].transform.scale[2]: number out of range"}},
        {"setter_throws_standard_exception",
         {{"scenes/Broken.json", OneObject("AssetsFussy", R"({"list": {"entries": [{}, {"slot": 5}]}})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.list.entries[1].slot: slot 5 is not 0, 1 or 2"}},
        {"setter_throws_json_type_error",
         {{"scenes/Broken.json", OneObject("AssetsFussy", R"({"list": {"main": {"code": "\"x\""}}})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.list.main.code: [json.exception.type_error.302]"}},
        {"top_level_not_an_object",
         {{"scenes/Broken.json", R"([{"name": "A"}])"}},
         {"scenes/Broken.json: $: expected object, found array"}},
        {"hierarchy_too_deep",
         {{"scenes/Broken.json", NestedScene(65)}},
         {"scenes/Broken.json: $.objects[0]", "nested deeper than 64 levels"}},

        // References in scenes.
        {"unresolved_root",
         {{"scenes/Broken.json", LinksScene(R"({"target": "/Missing"})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.target: unresolved reference '/Missing'"}},
        {"unresolved_child",
         {{"scenes/Broken.json", LinksScene(R"({"many": ["/A/Kid", "/A/Nope"]})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.many[1]: unresolved reference '/A/Nope': no child "
          "'Nope' under 'A'"}},
        {"unresolved_in_record",
         {{"scenes/Broken.json", LinksScene(R"({"legs": [{"node": "/A/Kid"}, {"node": "/A/Kid/Toy"}]})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.legs[1].node: unresolved reference '/A/Kid/Toy'"}},
        {"ambiguous_root",
         {{"scenes/Broken.json", LinksScene(R"({"target": "/Twin"})", R"(, {"name": "Twin"}, {"name": "Twin"})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.target: ambiguous reference '/Twin': 2 root "
          "objects named 'Twin'"}},
        {"ambiguous_child",
         {{"scenes/Broken.json",
           LinksScene(R"({"target": "/B/Kid"})", R"(, {"name": "B", "children": [{"name": "Kid"}, {"name": "Kid"}]})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.target: ambiguous reference '/B/Kid': 2 children "
          "named 'Kid'"}},
        {"relative_path_in_scene",
         {{"scenes/Broken.json", LinksScene(R"({"target": "./Kid"})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.target: reference './Kid' inside a scene must be an "
          "absolute path"}},
        {"bare_name_in_scene",
         {{"scenes/Broken.json", LinksScene(R"({"spare": "A"})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.spare: reference 'A' inside a scene must be an "
          "absolute path"}},
        {"malformed_path",
         {{"scenes/Broken.json", LinksScene(R"({"target": "/A//Kid"})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.target: malformed path '/A//Kid'"}},
        {"reference_of_wrong_kind",
         {{"scenes/Broken.json", LinksScene(R"({"target": 5})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.target: expected object path"}},
        {"component_missing_on_object",
         {{"scenes/Broken.json", LinksScene(R"({"bag": "/A/Kid"})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.bag: 'Kid' has no matching component"}},
        {"component_of_wrong_type",
         {{"scenes/Broken.json",
           LinksScene(R"({"bag": {"object": "/U", "component": "AssetsUnit"}})",
                      R"(, {"name": "U", "components": [{"type": "AssetsUnit"}]})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.bag: component is not of the field's type"}},
        {"component_type_unknown_in_reference",
         {{"scenes/Broken.json", LinksScene(R"({"bag": {"object": "/A", "component": "AssetsNope"}})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.bag: unknown component type 'AssetsNope'"}},
        {"component_reference_unknown_key",
         {{"scenes/Broken.json", LinksScene(R"({"bag": {"object": "/A", "kind": "AssetsBag"}})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.bag.kind: unknown key in component reference"}},
        {"component_reference_without_object",
         {{"scenes/Broken.json", LinksScene(R"({"bag": {"component": "AssetsBag"}})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.bag: component reference needs \"object\" or "
          "\"prefab\""}},

        // Prefabs.
        {"missing_prefab",
         {{"scenes/Broken.json", R"({"objects": [{"name": "A"}, {"prefab": "Ghost"}]})"}},
         {"scenes/Broken.json: $.objects[1].prefab: prefab 'Ghost'", "prefabs/Ghost.json: cannot be opened"}},
        {"missing_prefab_in_field",
         {{"scenes/Broken.json", LinksScene(R"({"prefab": {"prefab": "Ghost"}})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.prefab.prefab: prefab 'Ghost'",
          "prefabs/Ghost.json: cannot be opened"}},
        {"prefab_name_not_valid",
         {{"scenes/Broken.json", R"({"objects": [{"prefab": "../scenes/Good"}]})"}},
         {"scenes/Broken.json: $.objects[0].prefab: prefab '../scenes/Good': not a valid asset name"}},
        {"prefab_contains_itself",
         {{"scenes/Broken.json", R"({"objects": [{"prefab": "Loop"}]})"},
          {"prefabs/Loop.json", R"({"name": "Loop", "children": [{"name": "Inner"}, {"prefab": "Loop"}]})"}},
         {"scenes/Broken.json: $.objects[0].prefab: prefab 'Loop'", "prefabs/Loop.json: $.children[1].prefab",
          "prefab 'Loop' contains itself"}},
        {"prefab_contains_itself_through_another",
         {{"scenes/Broken.json", R"({"objects": [{"prefab": "Ping"}]})"},
          {"prefabs/Ping.json", R"({"name": "Ping", "children": [{"prefab": "Pong"}]})"},
          {"prefabs/Pong.json", R"({"name": "Pong", "children": [{"prefab": "Ping"}]})"}},
         {"scenes/Broken.json: $.objects[0].prefab", "prefabs/Ping.json: $.children[0].prefab",
          "prefabs/Pong.json: $.children[0].prefab", "prefab 'Ping' contains itself"}},
        {"nested_broken_prefab_names_both_files",
         {{"scenes/Broken.json", R"({"objects": [{"name": "A"}, {"prefab": "Outer"}]})"},
          {"prefabs/Outer.json", R"({"name": "Outer", "children": [{"prefab": "Inner"}]})"},
          {"prefabs/Inner.json", R"({"name": "Inner", "components": [{"type": "AssetsBag", "fields": {"count": "x"}}]})"}},
         {"scenes/Broken.json: $.objects[1].prefab: prefab 'Outer'", "prefabs/Outer.json: $.children[0].prefab",
          "prefabs/Inner.json: $.components[0].fields.count: expected integer, found string"}},
        {"absolute_path_in_prefab",
         {{"scenes/Broken.json", R"({"objects": [{"prefab": "Abs"}]})"},
          {"prefabs/Abs.json",
           R"({"name": "Abs", "components": [{"type": "AssetsLinks", "fields": {"target": "/Abs"}}]})"}},
         {"scenes/Broken.json: $.objects[0].prefab",
          "prefabs/Abs.json: $.components[0].fields.target: reference '/Abs' inside a prefab must be relative"}},
        {"unresolved_path_in_prefab",
         {{"scenes/Broken.json", R"({"objects": [{"prefab": "Gun"}]})"},
          {"prefabs/Gun.json",
           R"({"name": "Gun", "components": [{"type": "AssetsLinks", "fields": {"target": "./Barel"}}],
               "children": [{"name": "Barrel"}]})"}},
         {"prefabs/Gun.json: $.components[0].fields.target: unresolved reference './Barel': no child 'Barel' under "
          "'Gun'"}},
        {"broken_prefab_file",
         {{"scenes/Broken.json", R"({"objects": [{"prefab": "Gun"}]})"}, {"prefabs/Gun.json", R"({"name": "Gun",)"}},
         {"scenes/Broken.json: $.objects[0].prefab", "prefabs/Gun.json: $: not valid JSON"}},
        {"number_beyond_double_in_prefab",
         {{"scenes/Broken.json", R"({"objects": [{"prefab": "Gun"}]})"},
          {"prefabs/Gun.json", R"({"name": "Gun", "children": [{"name": "Barrel", "transform": {"rotation": [-1e309, 0, 0]}}]})"}},
         {"scenes/Broken.json: $.objects[0].prefab", "prefabs/Gun.json: $.children[0].transform.rotation[0]: number out of range (-1e309)"}},
        {"setter_throws_in_prefab",
         {{"scenes/Broken.json", R"({"objects": [{"prefab": "Fussy"}]})"},
          {"prefabs/Fussy.json", R"({"name": "Fussy", "components": [{"type": "AssetsFussy", "fields": {"list": {"main": {"slot": 3}}}}]})"}},
         {"scenes/Broken.json: $.objects[0].prefab", "prefabs/Fussy.json: $.components[0].fields.list.main.slot: slot 3 is not 0, 1 or 2"}},
        {"instance_unknown_key",
         {{"scenes/Broken.json", R"({"objects": [{"prefab": "Gun", "components": []}]})"},
          {"prefabs/Gun.json", kBarrelPrefab}},
         {"scenes/Broken.json: $.objects[0].components: unknown key"}},
        {"override_missing_child",
         {{"scenes/Broken.json", GunInstance(R"({"Barrel/Tip": {"active": false}})")},
          {"prefabs/Gun.json", kBarrelPrefab}},
         {"scenes/Broken.json: $.objects[0].overrides.Barrel/Tip: unresolved reference 'Barrel/Tip': no child 'Tip' "
          "under 'Barrel'"}},
        {"override_component_not_on_target",
         {{"scenes/Broken.json", GunInstance(R"({".": {"AssetsBag": {"count": 1}}})")},
          {"prefabs/Gun.json", kBarrelPrefab}},
         {"scenes/Broken.json: $.objects[0].overrides.", "'Gun' has no AssetsBag component to override"}},
        {"override_unknown_component_type",
         {{"scenes/Broken.json", GunInstance(R"({"Barrel": {"AssetsNope": {}}})")}, {"prefabs/Gun.json", kBarrelPrefab}},
         {"scenes/Broken.json: $.objects[0].overrides.Barrel.AssetsNope: unknown component type 'AssetsNope'"}},
        {"override_wrong_field_type",
         {{"scenes/Broken.json", GunInstance(R"({"Barrel": {"AssetsBag": {"waves": [{"count": "x"}]}}})")},
          {"prefabs/Gun.json", kBarrelPrefab}},
         {"scenes/Broken.json: $.objects[0].overrides.Barrel.AssetsBag.waves[0].count: expected integer, found "
          "string"}},
        {"override_unknown_field",
         {{"scenes/Broken.json", GunInstance(R"({"Barrel": {"AssetsBag": {"cnt": 1}}})")},
          {"prefabs/Gun.json", kBarrelPrefab}},
         {"scenes/Broken.json: $.objects[0].overrides.Barrel.AssetsBag.cnt: unknown field"}},
        {"override_active_not_boolean",
         {{"scenes/Broken.json", GunInstance(R"({"Barrel": {"active": 0}})")}, {"prefabs/Gun.json", kBarrelPrefab}},
         {"scenes/Broken.json: $.objects[0].overrides.Barrel.active: expected boolean, found integer"}},
        {"override_reference_unresolved",
         {{"scenes/Broken.json", GunInstance(R"({".": {"AssetsLinks": {"target": "/Gun/Stock"}}})")},
          {"prefabs/Gun.json", kBarrelPrefab}},
         {"scenes/Broken.json: $.objects[0].overrides.", "AssetsLinks.target: unresolved reference '/Gun/Stock'"}},

        // Assets named by fields.
        {"missing_asset",
         {{"scenes/Broken.json", OneObject("AssetsBag", R"({"palette": "Ghost"})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.palette", "palettes/Ghost.json: cannot be opened"}},
        {"broken_asset",
         {{"scenes/Broken.json", OneObject("AssetsBag", R"({"palette": "Bad"})")},
          {"palettes/Bad.json", R"({"colors": ["#FF0000", "red"]})"}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.palette",
          "palettes/Bad.json: $.colors[1]: expected colour"}},
        {"number_beyond_double_in_asset",
         {{"scenes/Broken.json", OneObject("AssetsBag", R"({"palette": "Hot"})")},
          {"palettes/Hot.json", R"({"colors": ["#FF0000", [1, 0, 1e400]]})"}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.palette",
          "palettes/Hot.json: $.colors[1][2]: number out of range (1e400)"}},
        {"asset_name_not_a_string",
         {{"scenes/Broken.json", OneObject("AssetsBag", R"({"palette": {"name": "Warm"}})")}},
         {"scenes/Broken.json: $.objects[0].components[0].fields.palette: expected asset name, found object"}},
    };
    return cases;
}

// Joins the shared fixture with a table row as parameter, so each row runs as a test of its own,
// with its own log and an empty journal.
class AssetsLoadErrors : public AssetsTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(AssetsLoadErrors, FailsWithOneErrorAndKeepsTheCurrentScene) {
    const BrokenCase& c = GetParam();
    TempAssets dir;
    dir.Write("project.json", kProject);
    dir.Write("scenes/Good.json",
              R"({"objects": [{"name": "Keeper", "components": [{"type": "AssetsProbe", "fields": {"label": "k"}}]}]})");
    // The files of the case go in beside the good scene and before the runtime starts, so both
    // scenes are on disk when loading begins.
    for (const auto& [path, text] : c.files) dir.Write(path, text);
    app::Runtime runtime(dir.Root());
    eng::Engine& engine = runtime.engine();
    ASSERT_TRUE(engine.LoadSceneNow("Good")) << AllErrors();
    eng::SceneObject* keeper = engine.FindByPath("/Keeper");
    // Taken before the failing load. An equal count afterwards shows that no part of the broken
    // scene stayed behind, not even an object that no lookup by path would find.
    const size_t objects = engine.ObjectCount();
    // Keeper has been created and enabled by now but not started, since no frame has run yet.
    AssetsProbe::Journal().clear();
    log.lines.clear();

    EXPECT_FALSE(engine.LoadSceneNow("Broken"));
    const auto errors = Errors();
    // Stops the test if the count is wrong, because errors[0] is read right after. A chain of
    // broken files must still give one error and not one for each file.
    ASSERT_EQ(errors.size(), 1u) << AllErrors();
    for (const auto& part : c.expected) EXPECT_NE(errors[0].find(part), std::string::npos) << part << "\nin: " << errors[0];
    EXPECT_EQ(errors[0].rfind(dir.Root(), 0), 0u) << "the message starts with the file: " << errors[0];

    // Nothing of the broken scene reached the world, and the current scene was not torn down.
    EXPECT_EQ(engine.ActiveSceneName(), "Good");
    // The same pointer as before, so the scene was left alone and not thrown away and rebuilt.
    EXPECT_EQ(engine.FindByPath("/Keeper"), keeper);
    EXPECT_EQ(engine.ObjectCount(), objects);
    EXPECT_TRUE(AssetsProbe::Journal().empty());
    // The frame shows that the old scene still works: Keeper gets its OnStart now, once, and no
    // other hook runs.
    engine.RunFrameSeconds(1.0 / 60);
    EXPECT_EQ(AssetsProbe::Journal(), std::vector<std::string>{"start /Keeper"});
}

// Runs the test body once for each row, and the lambda takes the row's own name for the test, so a
// failure names the case and not an index.
INSTANTIATE_TEST_SUITE_P(Assets, AssetsLoadErrors, ::testing::ValuesIn(BrokenCases()),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- project file

TEST_F(AssetsProject, ReadsLayersCollisionsAndSettings) {
    app::Runtime runtime(FixtureDir("arena"));
    eng::Engine& engine = runtime.engine();
    const eng::Project& p = test::AssetsOf(engine).project();
    EXPECT_EQ(p.AppId(), "assets-test");
    EXPECT_EQ(p.BootScene(), "AllFields");
    EXPECT_EQ(p.LayerCount(), 3);
    EXPECT_EQ(p.LayerIndex("Arena"), 2);
    // Layer names are case-sensitive, and an unknown one gives -1 instead of an error.
    EXPECT_EQ(p.LayerIndex("arena"), -1);
    EXPECT_TRUE(p.LayersCollide(1, 2));
    // The dotted name walks through nested objects of the settings. When the value is missing or
    // of another kind, the second argument comes back and nothing is logged, as the last check of
    // this test confirms.
    EXPECT_EQ(p.SettingString("audio.music", "none"), "calm.ogg");
    EXPECT_EQ(p.SettingString("audio.volume", "none"), "none");  // not a string
    // audio.music is a string, so there is nothing below it to walk into and the fallback is
    // returned.
    EXPECT_EQ(p.SettingString("audio.music.track", "none"), "none");
    EXPECT_EQ(p.SettingString("video.mode", "window"), "window");
    EXPECT_DOUBLE_EQ(p.SettingNumber("audio.volume", 1), 0.5);
    EXPECT_TRUE(p.SettingBool("debug", false));
    EXPECT_TRUE(Errors().empty()) << AllErrors();
}

// Object keys reach the parser in sorted order, so "ignoreCollisions" is read before "layers"
// and every pair naming a game layer is refused as unknown (the whole project then falls back
// to defaults, and every scene using a layer fails to load).
TEST_F(AssetsProject, IgnoreCollisionsNamesTheProjectsOwnLayers) {
    TempAssets dir;
    // The pair is given by name and checked below by index: Pickup is 1 and Arena is 2, from their
    // places in the layers array.
    dir.Write("project.json", R"({"layers": ["Default", "Pickup", "Arena"], "ignoreCollisions": [["Pickup", "Arena"]]})");
    app::Runtime runtime(dir.Root());
    eng::Engine& engine = runtime.engine();
    EXPECT_TRUE(Errors().empty()) << AllErrors();
    const eng::Project& p = test::AssetsOf(engine).project();
    EXPECT_EQ(p.LayerCount(), 3);
    EXPECT_FALSE(p.LayersCollide(1, 2));
    // An ignored pair holds in both orders. The checks after it show that a listed layer still
    // collides with itself and with layers it was not paired with.
    EXPECT_FALSE(p.LayersCollide(2, 1));
    EXPECT_TRUE(p.LayersCollide(1, 1));
    EXPECT_TRUE(p.LayersCollide(0, 2));
}

TEST_F(AssetsProject, BrokenProjectFileKeepsDefaults) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Each row is wrong in one place, and the path points at the exact entry: in ["A", "B", "A"]
    // the second A is the duplicate, so the error is at index 2. A name in ignoreCollisions has to
    // be among the file's own layers, which is why "C" is refused.
    const std::vector<Case> cases = {
        {R"({"appID": "x"})", "project.json: $.appID: unknown key"},
        {R"({"appId": "../evil"})", "project.json: $.appId: expected a name"},
        {R"({"appId": ""})", "project.json: $.appId: expected a name"},
        {R"({"bootScene": 3})", "project.json: $.bootScene: expected string"},
        {R"({"layers": "Default"})", "project.json: $.layers: expected an array of 1 to 32 names"},
        {R"({"layers": []})", "project.json: $.layers: expected an array of 1 to 32 names"},
        {R"({"layers": ["A", 2]})", "project.json: $.layers[1]: expected string"},
        {R"({"layers": ["A", "B", "A"]})", "project.json: $.layers[2]: duplicate layer 'A'"},
        {R"({"layers": ["A", "B"], "ignoreCollisions": [["A", "C"]]})",
         "project.json: $.ignoreCollisions[0]: unknown layer name"},
        {R"({"ignoreCollisions": [["Default"]]})", "project.json: $.ignoreCollisions[0]: expected [layer, layer]"},
        {R"({"settings": [1]})", "project.json: $.settings: expected object"},
        {R"({"layers": ["A"],)", "project.json: $: not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TempAssets dir;
        dir.Write("project.json", c.text);
        // Cleared before the runtime is built, unlike in the resource tests, because the project
        // file is read while the runtime starts and its error is the one to count.
        log.lines.clear();
        app::Runtime runtime(dir.Root());
        eng::Engine& engine = runtime.engine();
        ASSERT_EQ(Errors().size(), 1u) << AllErrors();
        EXPECT_NE(Errors()[0].find(c.error), std::string::npos) << Errors()[0];
        const eng::Project& p = test::AssetsOf(engine).project();
        EXPECT_EQ(p.AppId(), "stack-arena");
        // Nothing from the broken file is kept, not even its valid parts. In the row with layers A
        // and B and a bad pair, the count is still 1 and the only layer is Default, so the file
        // applies as a whole or not at all.
        EXPECT_EQ(p.LayerCount(), 1);
        EXPECT_EQ(p.LayerIndex("Default"), 0);
        EXPECT_TRUE(p.LayersCollide(0, 0));
    }
}

}  // namespace
