// The saved profile over the real preference store: defaults of a first run, the keys as the
// game stores them, the last-levels list, the colour steps, the start-up dressing of the
// player's character and the rank derived from the won matches.
#include <cctype>
#include <climits>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/renderer.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/world_text_label.h"
#include "game/flow/config.h"
#include "game/flow/profile.h"
#include "platform/prefs/pref_store.h"
#include "support/game_player_world.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace {

using game::Profile;

// 32 bytes, standard base64.
const std::string kPrefsKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

// The cast matters because std::tolower has undefined behaviour for a negative char, which a byte
// above 127 can be where char is signed.
std::string Lower(std::string s) {
    for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// Flattens a list to text so that two lists compare as strings and a mismatch prints readably. {5,
// 12, 0} gives "5 12 0" and an empty list gives "". The separator is a space, while the store's
// own form uses commas, so the two forms are not interchangeable in the expectations.
std::string Joined(const std::list<int32_t>& levels) {
    std::string s;
    for (int32_t v : levels) s += (s.empty() ? "" : " ") + std::to_string(v);
    return s;
}

// Each pair is the first and last victory count of one level, in rising order. The position of a
// pair in `ranges` decides the level number that the rank test expects, starting from 1.
game::Rank MakeRank(const std::string& name, std::vector<std::pair<int, int>> ranges) {
    game::Rank r;
    r.name = name;
    for (auto [min, max] : ranges) {
        game::RankLevel l;
        l.minVictories = min;
        l.maxVictories = max;
        r.levels.push_back(l);
    }
    return r;
}

// A store in its own folder, installed for the game for the life of the test; the player's
// fighter with a colour renderer and a name label; a Config with `colours` materials
// "Colour<i>" and `skyColours` "Sky<i>".
class GameProfile : public ::testing::Test {
protected:
    GameProfile() {
        store = eng::PrefStore::Open(data.Path() + "/prefs", kPrefsKey);
        // The profile reaches the store through this installed pointer, which does not own it;
        // `store` does. It has to be in place before StartProfile runs a frame, because starting
        // already reads the name, colour and environment.
        eng::Prefs::Install(store.get());
        user = test::MakeFighter(w.E(), "User", true, {0, 0, 0}, eng::Vec3::Forward(), nullptr, false);
        label = user.name->object().AddComponent<eng::WorldTextLabel>();
        bag = w.E().CreateObject("Bag", user.root)->AddComponent<eng::MeshRenderer>();
        // Worn() reads the colour back from this renderer, so it has to be the one that the
        // character recolours.
        user.character->bag = bag;
        config = w.E().CreateObject("Config")->AddComponent<game::Config>();
        // Eight of each is the base that the colour tests count on: 7 is the last valid index and
        // 8 the first one past the end.
        SetColours(8, 8);
    }
    // Runs before any member is destroyed, so the installed pointer is gone by the time `store` is
    // deleted and no later test can reach a dead store through it.
    ~GameProfile() override { eng::Prefs::Install(nullptr); }

    // Changes the Config in place, so profiles that already hold it see the new lists too. The
    // material's name carries both list and index, which lets a test tell "Sky5" from "Colour5" by
    // the name alone.
    void SetColours(int colours, int skyColours) {
        config->characterColors.clear();
        config->characterSkyColors.clear();
        for (int i = 0; i < colours; ++i) config->characterColors.push_back(Material("Colour" + std::to_string(i)));
        for (int i = 0; i < skyColours; ++i) config->characterSkyColors.push_back(Material("Sky" + std::to_string(i)));
    }
    static std::shared_ptr<eng::Material> Material(const std::string& name) {
        auto m = std::make_shared<eng::Material>();
        m->name = name;
        return m;
    }
    // A profile as a scene sets it up, started by one frame.
    Profile* StartProfile(bool withCharacter = true) {
        auto* p = w.E().CreateObject("Profile")->AddComponent<Profile>();
        // Config and character are set before the frame below, since that frame is what starts the
        // profile and dresses the character from them. Each call adds one more Profile to the same
        // world; earlier ones stay, and all share the store, the Config and, where given, the one
        // fighter.
        p->config = config;
        if (withCharacter) p->userCharacter = user.user();
        w.Run();
        return p;
    }
    // The colour the player's character wears ("<none>" before any).
    std::string Worn() const {
        // Asks the renderer for the material it draws with in its first slot, so the answer is
        // what is shown and not what the profile believes it set.
        const eng::Material* m = bag->DrawMaterial(0);
        return m ? m->name : "<none>";
    }
    // Looks past the profile straight into the store. An absent key comes back as INT32_MIN, so it
    // cannot be mistaken for a stored 0.
    int32_t StoredInt(const std::string& key) const { return store->GetInt(key, INT32_MIN); }

    // The order of these members matters, as they are destroyed from last to first: the world goes
    // before the store, and the store goes before the folder that holds its file.
    test::TempDir data;
    std::unique_ptr<eng::PrefStore> store;
    test::GameWorld w;
    test::ControlFighter user;
    eng::WorldTextLabel* label = nullptr;
    eng::MeshRenderer* bag = nullptr;
    game::Config* config = nullptr;
};

// Every getter is called before the keys are checked at the end, so the test also catches a getter
// that writes its default back to the store.
TEST_F(GameProfile, AFirstRunReadsTheDefaultsAndWritesNothing) {
    Profile* p = StartProfile();
    struct IntCase {
        const char* what;
        std::function<int32_t()> read;
        int32_t expected;
    };
    // The lambdas run in the loop below, after the start-up frame. The loop counter is the one
    // number here whose default is not 0. No ranks are set up in the Config, hence rank level 0
    // here and the rank "Undefined" in the texts.
    const IntCase ints[] = {
        {"playerColor", [&] { return p->playerColor(); }, 0},
        {"previousRankLevel", [&] { return p->previousRankLevel(); }, 0},
        {"victoriesTotal", [&] { return p->victoriesTotal(); }, 0},
        {"maxLevelIndex", [&] { return p->maxLevelIndex(); }, 0},
        {"currentLevelIndex", [&] { return p->currentLevelIndex(); }, 0},
        {"completedLevelsTotal", [&] { return p->completedLevelsTotal(); }, 0},
        {"arenasLoop", [&] { return p->arenasLoop(); }, 1},
        {"GetLevelsTotalAt(CUBE)", [&] { return p->GetLevelsTotalAt("CUBE"); }, 0},
        {"rankLevel", [&] { return p->rankLevel(); }, 0},
    };
    for (const IntCase& c : ints) EXPECT_EQ(c.read(), c.expected) << c.what;
    struct TextCase {
        const char* what;
        std::function<std::string()> read;
        std::string expected;
    };
    const TextCase texts[] = {
        {"playerName", [&] { return p->playerName(); }, "Nickname"},
        {"previousRank", [&] { return p->previousRank(); }, ""},
        {"levelsPool", [&] { return p->levelsPool(); }, ""},
        {"activeEnvironment", [&] { return p->activeEnvironment(); }, "sky"},
        {"rank", [&] { return p->rank(); }, "Undefined"},
        {"GetLastLevels", [&] { return Joined(p->GetLastLevels()); }, ""},
    };
    for (const TextCase& c : texts) EXPECT_EQ(c.read(), c.expected) << c.what;

    // Dressed from the defaults, and still nothing stored.
    EXPECT_EQ(Worn(), "Sky0");
    EXPECT_EQ(label->text, "Nickname");
    EXPECT_EQ(user.stack->environment, "sky");
    // "CUBE_T" is the key behind GetLevelsTotalAt("CUBE"): the level's name with "_T" added.
    for (const char* key : {"NAME", "COLOR", "PREV_RANK", "PREV_RANK_LVL", "VICTORIES", "MAX_LEVEL", "CUR_LEVEL",
                            "COMP_LEVELS", "LEVELS_POOL", "ENV", "ARENAS_LOOP", "LAST_LEVELS", "CUBE_T"})
        EXPECT_FALSE(store->HasKey(key)) << key;
}

// Each row goes round in both directions: write through the profile and look in the store, then
// change the store directly and read through the profile. The second value differs from the first,
// so a profile that kept its own copy would return the old one and fail.
TEST_F(GameProfile, EveryValueLivesUnderItsExactKeyAndIsReadFromTheStoreEachTime) {
    Profile* p = StartProfile();
    struct Case {
        std::string key;
        // Chooses between the string and the integer calls of the store; for a number, `stored`,
        // `written` and `readBack` hold its decimal text.
        bool text;
        std::function<void()> write;
        std::string stored;                  // what the write leaves under the key
        std::function<std::string()> read;   // through the profile
        std::string written;                 // then put into the store directly...
        std::string readBack;                // ...and read back through the profile
    };
    auto str = [](int32_t v) { return std::to_string(v); };
    // Some second values are deliberately ones that a setter would not produce: 77 is far past the
    // eight colours, yet the getter must return it unchanged, so range checks belong to the write
    // and the start-up, not to the read. LAST_LEVELS is put in as "9,8" and compared as "9 8"
    // because Joined uses spaces.
    const Case cases[] = {
        {"NAME", true, [&] { p->SetPlayerName("Ann"); }, "Ann", [&] { return p->playerName(); }, "Bo", "Bo"},
        {"COLOR", false, [&] { p->SetPlayerColor(5); }, "5", [&] { return str(p->playerColor()); }, "77", "77"},
        {"PREV_RANK", true, [&] { p->SetPreviousRank("Gold"); }, "Gold", [&] { return p->previousRank(); }, "", ""},
        {"PREV_RANK_LVL", false, [&] { p->SetPreviousRankLevel(3); }, "3",
         [&] { return str(p->previousRankLevel()); }, "-4", "-4"},
        {"VICTORIES", false, [&] { p->SetVictoriesTotal(12); }, "12", [&] { return str(p->victoriesTotal()); },
         "2147483647", "2147483647"},
        {"MAX_LEVEL", false, [&] { p->SetMaxLevelIndex(9); }, "9", [&] { return str(p->maxLevelIndex()); }, "1", "1"},
        {"CUR_LEVEL", false, [&] { p->SetCurrentLevelIndex(-2); }, "-2", [&] { return str(p->currentLevelIndex()); },
         "6", "6"},
        {"COMP_LEVELS", false, [&] { p->SetCompletedLevelsTotal(40); }, "40",
         [&] { return str(p->completedLevelsTotal()); }, "0", "0"},
        {"LEVELS_POOL", true, [&] { p->SetLevelsPool("CUBE,S,PLUS"); }, "CUBE,S,PLUS", [&] { return p->levelsPool(); },
         "EIGHT", "EIGHT"},
        {"ENV", true, [&] { p->SetActiveEnvironment("water"); }, "water", [&] { return p->activeEnvironment(); },
         "Sky", "Sky"},
        {"ARENAS_LOOP", false, [&] { p->SetArenasLoop(3); }, "3", [&] { return str(p->arenasLoop()); }, "0", "0"},
        {"LAST_LEVELS", true, [&] { p->SetLastLevels({5, 12, 0}); }, "5,12,0",
         [&] { return Joined(p->GetLastLevels()); }, "9,8", "9 8"},
        {"BRIDGE_T", false, [&] { p->SetLevelsTotalAt("BRIDGE", 3); }, "3",
         [&] { return str(p->GetLevelsTotalAt("BRIDGE")); }, "8", "8"},
        {"City_T", false, [&] { p->SetLevelsTotalAt("City", 1); }, "1", [&] { return str(p->GetLevelsTotalAt("City")); },
         "2", "2"},
    };
    for (const Case& c : cases) {
        // A key that exists already would mean that the start or an earlier row wrote it, and then
        // the check after the write would prove nothing. This is why each key may appear in one
        // row only.
        ASSERT_FALSE(store->HasKey(c.key)) << c.key;
        c.write();
        EXPECT_EQ(c.text ? store->GetString(c.key, "<absent>") : std::to_string(StoredInt(c.key)), c.stored) << c.key;
        // Each key in the table has at least one capital, so its lower-case form is a different
        // key; a store that ignored case would find it here.
        EXPECT_FALSE(store->HasKey(Lower(c.key))) << c.key << ": keys are case-sensitive";
        if (c.text) store->SetString(c.key, c.written);
        else store->SetInt(c.key, std::stoi(c.written));
        EXPECT_EQ(c.read(), c.readBack) << c.key << ": read from the store, not from a copy";
    }
    // "BRIDGE_T" holds 8 by now, so a lookup that matched by prefix or ignored case would return 8
    // instead of the default 0.
    EXPECT_EQ(p->GetLevelsTotalAt("BRIDG"), 0) << "another level's counter";
    EXPECT_EQ(p->GetLevelsTotalAt("bridge"), 0);
}

TEST_F(GameProfile, LastLevelsKeepTheirOrderAndSkipPiecesThatAreNotNumbers) {
    Profile* p = StartProfile();
    struct RoundTrip {
        std::list<int32_t> levels;
        std::string text;
    };
    // The two extremes of int32_t must survive the trip through text, and repeated levels must
    // stay: six entries with three 4s come back as six, with nothing merged or cut off.
    const RoundTrip trips[] = {
        {{5, 12, 0}, "5,12,0"},
        {{}, ""},
        {{7}, "7"},
        {{-3, 0, 3}, "-3,0,3"},
        {{INT32_MAX, INT32_MIN}, "2147483647,-2147483648"},
        {{4, 4, 4, 1, 2, 3}, "4,4,4,1,2,3"},
    };
    for (const RoundTrip& t : trips) {
        p->SetLastLevels(t.levels);
        EXPECT_EQ(store->GetString("LAST_LEVELS", "<absent>"), t.text);
        EXPECT_EQ(Joined(p->GetLastLevels()), Joined(t.levels)) << t.text;
    }
    struct Parse {
        std::string text;
        std::list<int32_t> levels;
    };
    // Each piece between commas stands or falls alone: it counts only if the whole piece is a
    // decimal number that fits int32_t, with "-" as the one sign allowed. "12a,b12,1" therefore
    // gives just 1, and "2147483648", one past the largest value, is dropped and not clamped.
    // Leading zeros are fine, spaces are not.
    const Parse parses[] = {
        {"3,x,,4", {3, 4}},
        {",", {}},
        {",,7,", {7}},
        {"-0", {0}},
        {"007", {7}},
        {"2147483648", {}},
        {"-2147483649,1", {1}},
        {"99999999999999999999", {}},
        {"-", {}},
        {"+3", {}},
        {" 3", {}},
        {"3 ", {}},
        {"3.5", {}},
        {"0x1A", {}},
        {"12a,b12,1", {1}},
        {"--1", {}},
        {"\xE2\x88\x92" "1,2", {2}},  // a typographic minus is not "-"
    };
    for (const Parse& c : parses) {
        // Written directly to the store because SetLastLevels takes integers and so cannot produce
        // these malformed texts.
        store->SetString("LAST_LEVELS", c.text);
        EXPECT_EQ(Joined(p->GetLastLevels()), Joined(c.levels)) << '"' << c.text << '"';
    }

    // Each call hands out a list of its own.
    p->SetLastLevels({1, 2});
    std::list<int32_t> mine = p->GetLastLevels();
    mine.push_front(9);
    EXPECT_EQ(Joined(p->GetLastLevels()), "1 2");
    EXPECT_EQ(store->GetString("LAST_LEVELS", ""), "1,2");
}

// An index outside the list of the current environment is refused as a whole: neither the stored
// number nor the worn material changes. Only the exact text "sky" selects the sky list; "Sky" and
// "water" use the ordinary one.
TEST_F(GameProfile, ColourStepsStopAtBothEndsOfTheList) {
    Profile* p = StartProfile();
    const auto marker = Material("Marker");
    struct Case {
        const char* environment;
        int32_t write;
        int32_t stored;    // COLOR after the write (3 before it)
        std::string worn;  // "Marker": not recoloured
    };
    const Case cases[] = {
        {"sky", 7, 7, "Sky7"},      {"water", 7, 7, "Colour7"}, {"Sky", 7, 7, "Colour7"},
        {"water", 0, 0, "Colour0"}, {"sky", 3, 3, "Sky3"},      {"sky", 8, 3, "Marker"},
        {"water", 8, 3, "Marker"},  {"water", -1, 3, "Marker"}, {"sky", INT32_MAX, 3, "Marker"},
        {"sky", INT32_MIN, 3, "Marker"},
    };
    for (const Case& c : cases) {
        // Every row begins from the same known state, 3 stored and "Marker" worn, set without
        // SetPlayerColor. A refused write then shows as both being untouched, and writing 3 over 3
        // still shows as a recolouring, since the material becomes "Sky3".
        store->SetInt("COLOR", 3);
        store->SetString("ENV", c.environment);
        user.character->SetColor(marker);
        p->SetPlayerColor(c.write);
        EXPECT_EQ(StoredInt("COLOR"), c.stored) << c.environment << " " << c.write;
        EXPECT_EQ(Worn(), c.worn) << c.environment << " " << c.write;
    }

    // The home screen's buttons step by one and stop at both ends.
    store->SetString("ENV", "water");
    p->SetPlayerColor(0);
    // Asks for 0 - 1 = -1, which is refused, so 0 stays stored.
    p->SetPlayerColor(p->playerColor() - 1);
    EXPECT_EQ(StoredInt("COLOR"), 0);
    // Seven steps lead from 0 to 7. The eighth and ninth both ask for 8, because each step begins
    // from the stored value, and both are refused.
    for (int i = 1; i <= 9; ++i) p->SetPlayerColor(p->playerColor() + 1);
    EXPECT_EQ(StoredInt("COLOR"), 7);
    EXPECT_EQ(Worn(), "Colour7");

    // Without a character the choice is still stored.
    Profile* bare = StartProfile(false);
    bare->SetPlayerColor(2);
    EXPECT_EQ(StoredInt("COLOR"), 2);
    // The fighter still wears what the earlier profile gave it, as `bare` was given no character
    // to dress.
    EXPECT_EQ(Worn(), "Colour7");
}

// Unlike SetPlayerColor, which leaves the old value when an index is out of range, the start falls
// back to colour 0 and stores it. The length that counts is that of the list in use: with four sky
// colours, 6 becomes 0 in "sky" but is kept in "water", whose list has eight.
TEST_F(GameProfile, StartUpDressesTheCharacterAndMendsAStoredColourTheListsLack) {
    struct Case {
        const char* what;
        int32_t color;
        const char* environment;
        int skyColours;
        std::string worn;
        int32_t stored;  // COLOR after the start
    };
    const Case cases[] = {
        {"kept", 5, "water", 8, "Colour5", 5},
        {"kept in the sky", 5, "sky", 8, "Sky5", 5},
        {"last colour", 7, "sky", 8, "Sky7", 7},
        {"past the list", 8, "water", 8, "Colour0", 0},
        {"far past the list", INT32_MAX, "sky", 8, "Sky0", 0},
        {"negative", -2, "sky", 8, "Sky0", 0},
        {"past a short sky list", 6, "sky", 4, "Sky0", 0},
        {"short sky list, water", 6, "water", 4, "Colour6", 6},
        {"short sky list, capital Sky", 6, "Sky", 4, "Colour6", 6},
    };
    for (const Case& c : cases) {
        // The lists and the stored values have to be ready before StartProfile, which reads them
        // during its frame.
        SetColours(8, c.skyColours);
        store->SetInt("COLOR", c.color);
        store->SetString("ENV", c.environment);
        store->SetString("NAME", std::string("Player ") + c.what);
        // Created afresh for each row and ahead of the start, so the count below covers this row's
        // start-up alone; mending a colour must not log a warning.
        test::LogCapture log;
        Profile* p = StartProfile();
        EXPECT_EQ(Worn(), c.worn) << c.what;
        EXPECT_EQ(StoredInt("COLOR"), c.stored) << c.what;
        EXPECT_EQ(label->text, std::string("Player ") + c.what) << c.what;
        EXPECT_EQ(user.stack->environment, c.environment) << c.what;
        EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0) << c.what;
        // The home screen's step up works from wherever the start left the colour.
        p->SetPlayerColor(p->playerColor() + 1);
        // From 7 the step asks for 8 and is refused, so 7 stays. Comparing with 7 also works for
        // the row with four sky colours, because the start leaves that one at 0 and a step to 1 is
        // inside the short list.
        EXPECT_EQ(StoredInt("COLOR"), c.stored < 7 ? c.stored + 1 : c.stored) << c.what;
    }

    // Without a character a start touches nothing.
    store->SetInt("COLOR", 8);
    user.character->SetColor(Material("Marker"));
    // The stored 8 is past the list, yet it survives: mending happens only together with dressing
    // a character.
    StartProfile(false);
    EXPECT_EQ(StoredInt("COLOR"), 8);
    EXPECT_EQ(Worn(), "Marker");
}

// The store and playerName() hold the raw text, and escaping is applied only on the way to the
// label. Escaping before storing would escape the name again at the next start.
TEST_F(GameProfile, TheLabelDrawsTheNameAsTypedWhileTheStoreKeepsIt) {
    Profile* p = StartProfile();
    const std::string names[] = {
        "Ann", "<sprite=\"flags\" index=3> Bo", "a < b && c > d", "&lt;3", "&amp;", "", "Zoë",
    };
    for (const std::string& name : names) {
        p->SetPlayerName(name);
        EXPECT_EQ(store->GetString("NAME", "<absent>"), name);
        EXPECT_EQ(p->playerName(), name);
        EXPECT_EQ(label->text, eng::RichText::Escape(name)) << name;
        // Comparing with Escape alone would not show that the escaping is right, so the label's
        // text is parsed as it would be for drawing. "&lt;3" has to come out as those five
        // characters and not as "<3".
        const eng::TextRuns runs = eng::RichText::Parse(label->text, {});
        EXPECT_EQ(eng::RichText::Flatten(runs), name) << name << ": drawn literally";
        // Flattened text could match even if a run had another kind, so each run must also be
        // plain text.
        for (const eng::TextRun& r : runs) EXPECT_EQ(r.kind, eng::TextRun::Kind::Text) << name;
    }
    // Unescaped, the first name would lose its tag to a sprite.
    EXPECT_NE(eng::RichText::Flatten(eng::RichText::Parse(names[1], {})), names[1]);

    // The stored name is escaped on its way to the label at start-up too.
    store->SetString("NAME", "<b>&");
    StartProfile();
    EXPECT_EQ(label->text, eng::RichText::Escape("<b>&"));
    EXPECT_EQ(store->GetString("NAME", ""), "<b>&");
}

TEST_F(GameProfile, RankFollowsTheWonMatchesAsSoonAsTheyAreWritten) {
    // The ranges join without gaps from 0 to 29, so 30 is the first count that belongs to no rank.
    config->ranks = {MakeRank("A", {{0, 4}, {5, 9}}), MakeRank("B", {{10, 19}, {20, 29}})};
    Profile* p = StartProfile();
    // Started before any victory is written and never written through. It can follow `p` only if
    // the rank is worked out from the shared store on each read and not remembered by the profile.
    Profile* other = StartProfile(false);
    struct Case {
        int32_t victories;
        std::string rank;
        int32_t level;
    };
    // 7 misses {0, 4} and falls in {5, 9}, the second range of A, so its level is 2; 10 opens B
    // and the level begins at 1 again. Both ends of a range belong to it, as 4 and 10 show. Going
    // from 30 back to 4 checks that a rank can also fall.
    const Case cases[] = {{0, "A", 1}, {7, "A", 2}, {10, "B", 1}, {25, "B", 2}, {30, "Undefined", 0}, {4, "A", 1}};
    for (const Case& c : cases) {
        p->SetVictoriesTotal(c.victories);
        p->IncreaseRank();  // changes nothing
        for (Profile* reader : {p, other}) {
            EXPECT_EQ(reader->rank(), c.rank) << c.victories;
            EXPECT_EQ(reader->rankLevel(), c.level) << c.victories;
        }
        EXPECT_EQ(StoredInt("VICTORIES"), c.victories);
    }
    // Neither reading the rank nor IncreaseRank may record a previous rank; those keys change only
    // through their own setters.
    EXPECT_FALSE(store->HasKey("PREV_RANK"));
    EXPECT_FALSE(store->HasKey("PREV_RANK_LVL"));
}

// Adding 1 to INT32_MAX would be signed overflow, which is undefined, so the count stays there.
// Negative values are not lifted to zero but simply go up by one: -1 gives 0. The function is
// static, so no store or world is needed.
TEST(GameProfileCounters, IncrementStopsAtTheLargestCount) {
    struct Case {
        int32_t v, next;
    };
    const Case cases[] = {{0, 1}, {-1, 0}, {41, 42}, {INT32_MAX - 1, INT32_MAX}, {INT32_MAX, INT32_MAX},
                          {INT32_MIN, INT32_MIN + 1}};
    for (const Case& c : cases) EXPECT_EQ(Profile::Incremented(c.v), c.next) << c.v;
}

}  // namespace
