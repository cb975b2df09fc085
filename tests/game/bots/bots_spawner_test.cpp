// The bot spawner: flagged names that never repeat on two labels, colours that skip the
// player's and wrap, spawn points kept clear of the player with bounded fallbacks, the
// activation routine (delays, hidden until then, V1 scattering after the last bot, V2 stacks)
// and letting the bots move before and after they come in.
#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/render/renderer.h"
#include "engine/ui/world_text_label.h"
#include "game/arena/blocks_spawner.h"
#include "game/bots/bots_spawner.h"
#include "game/bots/spawn_point.h"
#include "game/flow/config.h"
#include "game/flow/flags_provider.h"
#include "game/flow/profile.h"
#include "platform/prefs/pref_store.h"
#include "support/game_player_world.h"
#include "support/temp_dir.h"

namespace {

using eng::Vec3;

// 32 bytes, standard base64.
const std::string kPrefsKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

// Integer draws come from `ints`, float draws from `fractions` (t in [0, 1]: a + (b - a)·t);
// both give 0 once spent. A draw from a single entry is no choice, so it takes nothing from
// the script. Every integer draw records the size of its list, every float draw its bounds.
class ScriptedDraws final : public eng::RandomSource {
public:
    std::deque<int> ints;
    std::deque<float> fractions;
    std::vector<int> sizes;
    std::vector<std::pair<float, float>> bounds;

    // Raw draws are not scripted. They give a constant 0 and leave no record in `sizes` or
    // `bounds`, so code that goes through them stays repeatable but unseen by the tests.
    uint32_t NextU32() override { return 0; }
    int Range(int n) override {
        // Returning before the size is recorded keeps `sizes` down to real choices. A bot that
        // finds one name or one point left neither uses up an entry of `ints` nor shows in the
        // expected sizes.
        if (n <= 1) return 0;
        sizes.push_back(n);
        int k = 0;
        if (!ints.empty()) k = ints.front(), ints.pop_front();
        // A scripted index past the list fails the test, but the clamp below still hands back a
        // valid one, so the caller does not read outside its list. A 5 scripted for a list of 3 is
        // reported and becomes 2.
        EXPECT_LT(k, n) << "scripted draw out of its list";
        return std::min(k, n - 1);
    }
    float Value(float a, float b) override {
        bounds.emplace_back(a, b);
        float t = 0.0f;
        if (!fractions.empty()) t = fractions.front(), fractions.pop_front();
        // With the bounds 0.125 and 0.625, t = 0.25 gives 0.125 + 0.5 · 0.25 = 0.25. Once the
        // script is spent t is 0 and the result is the lower bound.
        return a + (b - a) * t;
    }
};

// A time step and delays that binary floating point holds exactly, so that each activation
// falls on a known frame.
constexpr double kDt = 1.0 / 16.0;

// What a test can vary about the scene. The defaults put four points 10 units from the player, far
// enough that none is refused for being too close, so a test sets just the fields it is about.
struct Level {
    std::string settings = "{}";
    int bots = 3;
    std::vector<Vec3> points{{10, 0, 0}, {0, 0, 10}, {-10, 0, 0}, {0, 0, -10}};
    Vec3 player{0, 0, 0};
    std::vector<std::string> names{"Ann", "Bob", "Cid", "Dan"};
    int colours = 3;
    int playerColour = 0;
    std::string environment = "water";
};

// A level as the spawner finds it: the player, bots standing in the level (each with a
// colour renderer, a text label and a block template for its stack), spawn points, the
// colour palette, the profile over a private preference store, a flag provider that hands
// out flag 7 once and then flag 55, and a block spawner with free points of its own.
class GameBotsSpawner : public ::testing::Test {
protected:
    GameBotsSpawner() {
        // The store lives in this test's own temporary directory and must be installed before
        // Make, because the profile made there takes its colour and environment through setters
        // that may reach the preferences.
        store = eng::PrefStore::Open(data.Path() + "/prefs", kPrefsKey);
        eng::Prefs::Install(store.get());
    }
    ~GameBotsSpawner() override {
        // The order matters: the scripted source is replaced first, then the world goes while the
        // store is still installed, and the store is uninstalled last. The store object itself
        // outlives this body, since members are destroyed after it.
        eng::Random::Seed(12345);
        bots.clear();
        w.reset();
        eng::Prefs::Install(nullptr);
    }

    // Builds a fresh scene and may be called again within one test. Pointers taken from the
    // previous scene, `draws` among them, are stale afterwards, so scripts have to be set after
    // this call.
    void Make(const Level& s) {
        bots.clear();
        points.clear();
        // Assigning the new world alone would construct it while the old one still exists.
        // Resetting first makes sure the two never overlap.
        w.reset();
        w = std::make_unique<test::GameWorld>(s.settings, kDt);
        eng::Engine& e = w->E();

        auto* holder = e.CreateObject("Templates");
        // The template hangs under an inactive holder, so it serves as a source for copies without
        // taking part in the level as a loose block.
        holder->SetActive(false);
        auto* templ = e.CreateObject("BlockTemplate", holder);
        templ->SetTag("Block");
        blockTemplate = templ->AddComponent<game::Block>();

        user = test::MakeFighter(e, "Player", true, s.player, eng::Vec3::Forward(), nullptr, false);
        for (int i = 0; i < s.bots; ++i) {
            // Bots start around (50, 0, 50), far from the spawn points used in these tests, so
            // PointOf gives -1 until the spawner has really moved them.
            const Vec3 feet{50.0f + 3.0f * float(i), 0, 50};
            test::ControlFighter f =
                test::MakeFighter(e, "Bot" + std::to_string(i), false, feet, eng::Vec3::Forward(), nullptr, false);
            f.name->object().AddComponent<eng::WorldTextLabel>();
            f.character->bag = e.CreateObject("Bag", f.root)->AddComponent<eng::MeshRenderer>();
            f.stack->blockPrefab = blockTemplate;
            bots.push_back(f);
        }
        for (size_t i = 0; i < s.points.size(); ++i) {
            auto* o = e.CreateObject("SpawnPoint" + std::to_string(i));
            o->transform().SetPosition(s.points[i]);
            // Kept in the order of Level::points, which lets the cases name a point by its index
            // there.
            points.push_back(o->AddComponent<game::SpawnPoint>());
        }

        config = e.CreateObject("Config")->AddComponent<game::Config>();
        for (int i = 0; i < s.colours; ++i) {
            // Both palettes are numbered alike, so a material's name tells which palette it came
            // from as well as its index: "Colour1" and "Sky1" are the same slot.
            config->characterColors.push_back(Material("Colour" + std::to_string(i)));
            config->characterSkyColors.push_back(Material("Sky" + std::to_string(i)));
        }
        profile = e.CreateObject("Profile")->AddComponent<game::Profile>();
        profile->config = config;
        profile->SetPlayerColor(s.playerColour);
        profile->SetActiveEnvironment(s.environment);

        flags = e.CreateObject("Flags")->AddComponent<game::FlagsProvider>();
        flags->usaFlagIndex = 7;
        flags->usaFlagsLeft = 1;
        flags->developedFlagsLeft = 0;
        flags->developedCountriesFlagIndices.clear();
        // A single entry means that choosing among these flags is no real choice, so the scripted
        // integers are left for the names and the points.
        flags->otherFlagIndices = {55};

        auto* blocksRoot = e.CreateObject("BlocksSpawner");
        // The block points lie around (-100, 0, -100), away from the player and the bots' spawn
        // points, so scattered blocks do not land among the fighters.
        blocksRoot->transform().SetPosition({-100, 0, -100});
        for (int i = 0; i < 3; ++i)
            e.CreateObject("Point" + std::to_string(i), blocksRoot)->transform().SetLocalPosition({3.0f * float(i), 0, 0});
        blocks = blocksRoot->AddComponent<game::BlocksSpawner>();
        blocks->blockTemplate = blockTemplate;
        blocks->userCharacter = user.user();

        spawner = e.CreateObject("BotsSpawner")->AddComponent<game::BotsSpawner>();
        spawner->flagsProvider = flags;
        spawner->botNames = s.names;
        spawner->config = config;
        spawner->profile = profile;
        spawner->userCharacter = user.user();
        spawner->blocksSpawner = blocks;

        w->Run();  // the scene's first frame: the spawners start
        auto source = std::make_unique<ScriptedDraws>();
        // The raw pointer is taken before ownership moves to eng::Random. Installing the source
        // after the first frame also keeps draws made while the scene starts out of the records.
        draws = source.get();
        eng::Random::SetSource(std::move(source));
    }

    static std::shared_ptr<eng::Material> Material(const std::string& name) {
        auto m = std::make_shared<eng::Material>();
        m->name = name;
        return m;
    }
    std::string Label(int bot) const { return bots[size_t(bot)].name->GetComponent<eng::WorldTextLabel>()->text; }
    std::string Colour(int bot) const {
        const eng::Material* m = bots[size_t(bot)].character->bag->DrawMaterial(0);
        return m ? m->name : "<none>";
    }
    bool Active(int bot) const { return bots[size_t(bot)].root->ActiveSelf(); }
    // The label has its own active flag, separate from the bot's root, so hiding and showing are
    // checked on both.
    bool LabelShown(int bot) const { return bots[size_t(bot)].name->object().ActiveSelf(); }
    bool Moves(int bot) const { return bots[size_t(bot)].character->isMoveAllowed; }
    int Stack(int bot) const { return bots[size_t(bot)].stack->count(); }
    // Scattering is recognised by its trace: the block spawner has marked at least one of its own
    // points as used.
    bool Scattered() const { return !blocks->usedSpawnPoints.empty(); }
    // The index of the spawn point the bot stands on, -1 for none.
    int PointOf(int bot) const {
        const Vec3 at = bots[size_t(bot)].Position();
        // Entries a test has set to null are skipped, so a destroyed point is not read. If two
        // points shared a place, the lower index would be returned.
        for (size_t i = 0; i < points.size(); ++i)
            if (points[i] && eng::Distance(points[i]->position(), at) < 1e-4f) return int(i);
        return -1;
    }
    std::vector<std::string> Released() const {
        std::vector<std::string> out;
        // A destroyed bot leaves its entry behind, which reads as "<gone>" here, so the result
        // still shows how many bots were released and in what order.
        for (const auto& b : spawner->releasedBots) out.push_back(b ? b->object().Name() : "<gone>");
        return out;
    }
    // Runs frames until `bot` is active; the game time that took, or -1 past `limit` seconds.
    double TimeUntilActive(int bot, double limit = 5.0) {
        // Time counts from this call, not from SpawnBots. Asked for bot after bot, it gives each
        // one's own delay, and for a bot already active it gives 0 without running a frame.
        const double start = eng::Time::Now();
        while (!Active(bot)) {
            if (eng::Time::Now() - start > limit) return -1;
            w->Run();
        }
        return eng::Time::Now() - start;
    }

    // Declared before the store so that it is destroyed after it: the store is closed before its
    // directory is removed.
    test::TempDir data;
    std::unique_ptr<eng::PrefStore> store;
    std::unique_ptr<test::GameWorld> w;
    game::Block* blockTemplate = nullptr;
    test::ControlFighter user;
    std::vector<test::ControlFighter> bots;
    std::vector<game::SpawnPoint*> points;
    game::Config* config = nullptr;
    game::Profile* profile = nullptr;
    game::FlagsProvider* flags = nullptr;
    game::BlocksSpawner* blocks = nullptr;
    game::BotsSpawner* spawner = nullptr;
    // Owned by eng::Random, and valid only until the source is replaced.
    ScriptedDraws* draws = nullptr;
};

TEST_F(GameBotsSpawner, TheSceneStartHidesEveryBotAndFindsThePoints) {
    Make({});
    ASSERT_EQ(spawner->bots.size(), 3u);
    EXPECT_EQ(spawner->spawnPoints.size(), points.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Active(i)) << i;
        EXPECT_FALSE(LabelShown(i)) << i;
    }
    // At 1/16 s a frame this is 1.25 s of game time.
    w->Run(20);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Active(i)) << "nothing comes in before SpawnBots: " << i;
    EXPECT_TRUE(spawner->releasedBots.empty());
}

TEST_F(GameBotsSpawner, NamesCarryTheFlagAndNeverRepeatOnTwoLabels) {
    struct Case {
        const char* what;
        std::vector<std::string> pool;
        int bots;
        std::vector<int> draws;
        std::vector<std::string> names;
        std::vector<int> drawnFrom;  // list sizes of the name draws (single entries take none)
    };
    // In the first case draw 1 of {Ann, Bob, Cid} gives Bob, draw 1 of {Ann, Cid} gives Cid, and
    // Ann is left without a draw, hence sizes 3 and 2. In the second, Ann is drawn, Bob is left
    // over, and the third bot draws from both distinct names again: entry 1 is Bob, which becomes
    // "Bob 2". In the fourth, the reuse of Ann finds "Ann 2" already given and moves on to "Ann
    // 3".
    const Case cases[] = {
        {"drawn among the names not yet given", {"Ann", "Bob", "Cid"}, 3, {1, 1}, {"Bob", "Cid", "Ann"}, {3, 2}},
        {"a name listed twice counts once, then a numbered reuse",
         {"Ann", "Ann", "Bob"}, 3, {0, 1}, {"Ann", "Bob", "Bob 2"}, {2, 2}},
        {"a pool of one", {"Ann"}, 3, {}, {"Ann", "Ann 2", "Ann 3"}, {}},
        {"the number skips a name the pool already gave",
         {"Ann", "Ann 2"}, 3, {0, 0}, {"Ann", "Ann 2", "Ann 3"}, {2, 2}},
        {"an empty pool", {}, 2, {}, {"Bot 1", "Bot 2"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Level s;
        s.bots = c.bots;
        s.names = c.pool;
        s.points = {{10, 0, 0}};  // one point: its picks take no draws
        Make(s);
        draws->ints.assign(c.draws.begin(), c.draws.end());
        spawner->SpawnBots();
        for (int i = 0; i < c.bots; ++i) {
            // The one flag 7 goes to the first bot, and the later bots get 55.
            const std::string flag = i == 0 ? "7" : "55";
            EXPECT_EQ(Label(i), "<sprite=\"flags\" index=" + flag + "> " + c.names[size_t(i)]) << "bot " << i;
        }
        EXPECT_EQ(draws->sizes, c.drawnFrom);
        // The used names keep the order in which they were given and are stored without the flag
        // prefix.
        EXPECT_EQ(std::vector<std::string>(spawner->usedBotNames.begin(), spawner->usedBotNames.end()), c.names);
    }
}

TEST_F(GameBotsSpawner, ColoursSkipThePlayersAndWrap) {
    struct Case {
        int colours, player, bots;
        std::string environment;
        std::vector<std::string> worn;
    };
    // Bots walk the palette without the player's entry and start over at its end. With 3 colours
    // and the player on 1, the list is {0, 2}, so five bots wear 0, 2, 0, 2, 0. With a single
    // colour nothing would be left, and the player's own is worn.
    const Case cases[] = {
        {3, 0, 4, "water", {"Colour1", "Colour2", "Colour1", "Colour2"}},
        {3, 2, 4, "water", {"Colour0", "Colour1", "Colour0", "Colour1"}},
        {3, 1, 5, "water", {"Colour0", "Colour2", "Colour0", "Colour2", "Colour0"}},
        {4, 3, 3, "water", {"Colour0", "Colour1", "Colour2"}},
        {1, 0, 3, "water", {"Colour0", "Colour0", "Colour0"}},  // one colour: the player's too
        {3, 0, 2, "sky", {"Sky1", "Sky2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.colours) + " colours, player " + std::to_string(c.player) + ", " + c.environment);
        Level s;
        s.colours = c.colours;
        s.playerColour = c.player;
        s.bots = c.bots;
        s.environment = c.environment;
        s.points = {{10, 0, 0}};
        Make(s);
        spawner->SpawnBots();
        for (int i = 0; i < c.bots; ++i) EXPECT_EQ(Colour(i), c.worn[size_t(i)]) << "bot " << i;
    }
}

TEST_F(GameBotsSpawner, SpawnPointsStayClearOfThePlayerWithBoundedFallbacks) {
    struct Case {
        const char* what;
        std::vector<Vec3> points;
        int bots;
        std::vector<int> draws;
        std::vector<int> chosen;     // point index per bot
        std::vector<int> drawnFrom;  // list sizes of the point draws
        int destroyed = -1;          // a point taken away before the match
        bool withPlayer = true;
    };
    // With the player at the origin the cases put the radius at 2.5. In the first, points 1 and 2
    // qualify: draw 0 takes point 1, and point 2 follows with no draw. In the second, point 2 at
    // distance 3 is the only one that qualifies, then 2 away goes before 1 away. In the 3D case
    // (0, 2.4, 0.8) is about 2.53 away and usable thanks to its height, while (2.4, 0, 0) is not.
    const Case cases[] = {
        {"exactly at the radius is usable, closer is not", {{1, 0, 0}, {2.5f, 0, 0}, {0, 0, 4}}, 2, {0}, {1, 2}, {2}},
        {"every point too close: the farthest unused first", {{1, 0, 0}, {0, 0, 2}, {3, 0, 0}}, 3, {}, {2, 1, 0}, {}},
        {"every point used: the farthest again", {{0, 0, 3}, {4, 0, 0}}, 3, {1}, {1, 0, 1}, {2}},
        {"the distance is straight-line in 3D", {{0, 2.4f, 0.8f}, {3, 0, 0}, {2.4f, 0, 0}}, 1, {0}, {0}, {2}},
        {"a point taken away is passed over", {{3, 0, 0}, {4, 0, 0}, {5, 0, 0}}, 2, {1}, {2, 1}, {2}, 0},
        {"without a player every point is far enough", {{0.5f, 0, 0}, {1, 0, 0}}, 2, {0}, {0, 1}, {2}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Level s;
        s.points = c.points;
        s.bots = c.bots;
        s.names = {"Ann"};  // name picks take no draws
        Make(s);
        if (c.destroyed >= 0) {
            w->E().Destroy(&points[size_t(c.destroyed)]->object());
            // The spawner listed its points during Make, so the point goes missing from a list
            // already built. The frame lets the removal finish before SpawnBots looks at it.
            w->Run();
            points[size_t(c.destroyed)] = nullptr;
        }
        if (!c.withPlayer) spawner->userCharacter = nullptr;
        draws->ints.assign(c.draws.begin(), c.draws.end());
        spawner->SpawnBots();
        for (int i = 0; i < c.bots; ++i) EXPECT_EQ(PointOf(i), c.chosen[size_t(i)]) << "bot " << i;
        EXPECT_EQ(draws->sizes, c.drawnFrom);
    }
}

TEST_F(GameBotsSpawner, WithoutAnySpawnPointTheBotsStayOutAndOneWarningIsLogged) {
    // Capturing starts before the scene is built, so the count of one covers the start, SpawnBots,
    // the waiting and LetBotsMove together, not one warning per bot.
    test::LogCapture log;
    Level s;
    s.points = {};
    Make(s);
    spawner->SpawnBots();
    EXPECT_TRUE(Scattered()) << "V1 scatters at once: no bot is let in";
    w->Run(40);
    spawner->LetBotsMove();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Active(i)) << i;
        EXPECT_FALSE(LabelShown(i)) << i;
    }
    EXPECT_TRUE(spawner->releasedBots.empty());
    EXPECT_TRUE(spawner->usedBotNames.empty()) << "a bot left out takes no name";
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1);
}

TEST_F(GameBotsSpawner, EachBotComesInAfterItsOwnDelay) {
    struct Case {
        const char* version;
        int bots;
    };
    const Case cases[] = {{"V1", 3}, {"V2", 3}, {"V1", 0}, {"V2", 0}};
    for (const Case& c : cases) {
        const bool v1 = std::string(c.version) == "V1";
        SCOPED_TRACE(std::string(c.version) + ", " + std::to_string(c.bots) + " bots");
        Level s;
        // The range from 0.125 to 0.625 s is 0.5 wide, which keeps the scripted delays exact
        // multiples of the 1/16 s frame.
        s.settings = std::string(R"({"minBotsSpawnCooldown": 0.125, "maxBotsSpawnCooldown": 0.625, )") +
                     R"("charactersInitialBlocksAmount": 3, "gamePlayVersion": ")" + c.version + R"("})";
        s.bots = c.bots;
        Make(s);
        // Delay, then yaw, per bot: 0.125 + 0.5·t seconds and 360·t degrees.
        draws->fractions = {0.0f, 0.25f, 0.125f, 0.5f, 0.25f, 0.75f};
        spawner->SpawnBots();
        if (c.bots == 0) {
            // With nobody to wait for, V1 scatters inside the call and V2 does not scatter at all.
            EXPECT_EQ(Scattered(), v1) << "within the SpawnBots call";
            continue;
        }
        for (int i = 0; i < c.bots; ++i) EXPECT_FALSE(Active(i)) << "named and placed, still hidden: " << i;

        // The delay fractions 0, 0.125 and 0.25 give 2, 3 and 4 frames, and the yaw fractions
        // 0.25, 0.5 and 0.75 give the angles below. A delay starts when the previous bot is in, so
        // they do not overlap.
        const double delays[] = {0.125, 0.1875, 0.25};
        const float yaws[] = {90.0f, 180.0f, 270.0f};
        for (int i = 0; i < c.bots; ++i) {
            EXPECT_FALSE(Scattered()) << "before bot " << i;
            EXPECT_DOUBLE_EQ(TimeUntilActive(i), delays[i]) << "bot " << i;
            for (int j = i + 1; j < c.bots; ++j) EXPECT_FALSE(Active(j)) << "bot " << j << " while " << i << " comes in";
            EXPECT_TRUE(LabelShown(i)) << i;
            const eng::Quat yaw = eng::Quat::Euler(0.0f, yaws[i], 0.0f);
            // A quaternion and its negative are the same rotation, so the absolute dot product is
            // compared with 1.
            EXPECT_NEAR(std::abs(bots[size_t(i)].root->transform().Rotation().Dot(yaw)), 1.0f, 1e-5f) << i;
            // V2 fills the stack with the 3 blocks from the settings as the bot comes in. V1
            // leaves it empty, as its blocks are scattered in the level.
            EXPECT_EQ(Stack(i), v1 ? 0 : 3) << i;
            EXPECT_FALSE(Moves(i)) << "not before LetBotsMove: " << i;
        }
        EXPECT_EQ(Released(), (std::vector<std::string>{"Bot0", "Bot1", "Bot2"}));
        EXPECT_EQ(Scattered(), v1) << "after the last bot";
        // The block scattering draws after these, for its own blocks.
        const std::vector<std::pair<float, float>> expected = {{0.125f, 0.625f}, {0.0f, 360.0f}, {0.125f, 0.625f},
                                                               {0.0f, 360.0f},  {0.125f, 0.625f}, {0.0f, 360.0f}};
        // Fewer than six draws must stop the test here, since the next line copies exactly six.
        ASSERT_GE(draws->bounds.size(), expected.size());
        const std::vector<std::pair<float, float>> ours(draws->bounds.begin(), draws->bounds.begin() + 6);
        EXPECT_EQ(ours, expected);
        w->Run(20);
        for (int i = 0; i < c.bots; ++i) EXPECT_EQ(Stack(i), v1 ? 0 : 3) << "filled once: " << i;
    }
}

TEST_F(GameBotsSpawner, LetBotsMoveBeforeDuringAndAfterTheActivations) {
    // How many bots are in when LetBotsMove is called.
    for (int inBefore : {0, 1, 3}) {
        SCOPED_TRACE(std::to_string(inBefore) + " bots in before LetBotsMove");
        Make({});
        spawner->SpawnBots();
        if (inBefore > 0) {
            // Bots come in one by one in order, so waiting for the last of the wanted number means
            // that the earlier ones are in too.
            ASSERT_GE(TimeUntilActive(inBefore - 1), 0.0);
        }
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(Moves(i)) << i;
        spawner->LetBotsMove();
        // The call itself reaches just the bots already in. For the others the permission is
        // remembered and granted as each comes in, which the loop below follows.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Moves(i), i < inBefore) << "at the call: " << i;
        for (int i = inBefore; i < 3; ++i) {
            ASSERT_GE(TimeUntilActive(i), 0.0) << i;
            EXPECT_TRUE(Moves(i)) << "on its activation: " << i;
            for (int j = i + 1; j < 3; ++j) EXPECT_FALSE(Moves(j)) << "hidden bot " << j;
        }
    }
}

TEST_F(GameBotsSpawner, BotsTakenAwayArePassedOver) {
    Level s;
    s.bots = 4;
    Make(s);
    spawner->SpawnBots();
    // When bot 0 appears, the delay of bot 1 has already been drawn and is running, while bot 2
    // has not had its turn. The two removals therefore hit different stages of the routine.
    ASSERT_GE(TimeUntilActive(0), 0.0);
    w->E().Destroy(bots[1].root);  // during its own delay
    w->E().Destroy(bots[2].root);  // before its turn
    w->Run();
    ASSERT_GE(TimeUntilActive(3), 0.0);
    const float minDelay = w->Settings().minBotsSpawnCooldown;
    // Delay draws are told from yaw draws by their lower bound, which is 0 for a yaw. Bots 0, 1
    // and 3 account for the three.
    const auto delaysDrawn =
        std::count_if(draws->bounds.begin(), draws->bounds.end(), [&](const auto& b) { return b.first == minDelay; });
    EXPECT_EQ(delaysDrawn, 3) << "no delay is waited for a bot gone before its turn";
    w->E().Destroy(bots[0].root);  // after it came in
    w->Run();
    spawner->LetBotsMove();
    EXPECT_TRUE(Moves(3));
    // Bot 0 had been released before it was destroyed, so its entry stays as an empty one. Bots 1
    // and 2 never came in and have no entry.
    EXPECT_EQ(Released(), (std::vector<std::string>{"<gone>", "Bot3"}));
    EXPECT_TRUE(Scattered());
}

TEST_F(GameBotsSpawner, ASecondSpawnBotsCallStillEnds) {
    Level s;
    s.bots = 2;
    s.names = {"Ann", "Bob"};
    // The first call uses the points 3 and 4 away and leaves the one at distance 1, which lies
    // inside the radius.
    s.points = {{3, 0, 0}, {0, 0, 4}, {1, 0, 0}};
    Make(s);
    draws->ints = {0, 0};
    spawner->SpawnBots();
    ASSERT_GE(TimeUntilActive(1), 0.0);
    // Both draws go to names, since neither point pick has a choice left: 1 reuses Bob, 0 reuses
    // Ann. The names and points of the first call still count as used, and so does the single flag
    // 7.
    draws->ints = {1, 0};
    spawner->SpawnBots();
    EXPECT_EQ(Label(0), "<sprite=\"flags\" index=55> Bob 2");
    EXPECT_EQ(Label(1), "<sprite=\"flags\" index=55> Ann 2");
    EXPECT_EQ(PointOf(0), 2) << "only a close point is unused: it is taken";
    EXPECT_EQ(PointOf(1), 1) << "every point used: the farthest of all";
    // 2.5 s gives the second routine time to run out. Its bots are already in, and they must not
    // be listed again.
    w->Run(40);
    EXPECT_EQ(Released(), (std::vector<std::string>{"Bot0", "Bot1"})) << "each bot once";
}

}  // namespace
