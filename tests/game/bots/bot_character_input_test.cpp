// The bot's brain: the chance table of a free choice, the fixed fallbacks after a run, the
// bounded chain of runs that end inside their own start, the look-around while wandering, and
// late reports from a run the bot has already left.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/layers.h"
#include "game/bots/bot_character_input.h"
#include "support/fake_path_agent.h"
#include "support/game_core_fixture.h"

namespace {

using eng::Vec3;
using game::BotCharacterInput;
using game::BotMovingBehavior;

// Hands out the listed numbers in [0, 1] for every float draw and 0 for every index draw;
// once the list is used up it answers 0.99, which no chance of the bot's choice passes.
class ScriptedValues final : public eng::RandomSource {
public:
    std::vector<float> values;
    size_t next = 0;
    uint32_t NextU32() override { return 0; }
    int Range(int) override { return 0; }
    float Value(float a, float b) override {
        const float v = next < values.size() ? values[next] : 0.99f;
        ++next;
        return a + v * (b - a);
    }
    void Script(std::vector<float> v) {
        values = std::move(v);
        next = 0;
    }
    size_t Used() const { return next; }
};

// A stroll that ends inside its own start, as every behaviour would with nowhere to go.
class StuckWandering final : public game::BotWanderingBehavior {
public:
    int starts = 0;
    void Clear() override {
        ++starts;
        isActive = true;
        Complete(false);
    }
};

class GameBotInput : public test::GameCoreTest {
protected:
    void SetUp() override {
        GameCoreTest::SetUp();
        auto source = std::make_unique<ScriptedValues>();
        draws = source.get();
        eng::Random::SetSource(std::move(source));

        rivalsObject = world.engine.CreateObject("Rivals");
        rivals = rivalsObject->AddComponent<game::BotsTargetsProvider>();
        blocks = world.engine.CreateObject("Blocks")->AddComponent<game::BlocksTargetsProvider>();
        MakeBot(false);
        Dt(0.05);
        At(0.0);
    }
    void TearDown() override { eng::Random::Seed(12345); }

    void MakeBot(bool stuckWandering) {
        bot = Make("Bot", {0, 0, 0});
        bot.root->SetActive(false);
        auto* eyes = bot.root->AddComponent<game::CharacterEyes>();
        eyes->origin = bot.eyes;
        agent = bot.root->AddComponent<test::FakePathAgent>();
        gather = bot.root->AddComponent<game::BotGatherBehavior>();
        pursue = bot.root->AddComponent<game::BotPursueBehavior>();
        if (stuckWandering) {
            stuck = bot.root->AddComponent<StuckWandering>();
            wander = stuck;
        } else {
            wander = bot.root->AddComponent<game::BotWanderingBehavior>();
        }
        input = bot.root->AddComponent<BotCharacterInput>();
        bot.root->SetActive(true);
        gather->targetsProvider = blocks;
        pursue->targetsProvider = rivals;
        input->targetsProvider = rivals;
        input->blocksTargetsProvider = blocks;
    }
    test::Fighter Make(const std::string& name, Vec3 at) {
        test::Fighter f = test::MakeFighter(world.engine, name, at);
        f.root->SetLayer(eng::Layers::NameToLayer("Character"));
        return f;
    }
    // `n` standing rivals listed, the first at `first`, the others far off.
    void ListRivals(int n, Vec3 first = {30, 0, 0}) {
        rivals->targets.clear();
        for (int i = 0; i < n; ++i) {
            Vec3 at = i == 0 ? first : Vec3{-30.0f - 3.0f * float(i), 0, 30};
            others.push_back(Make("Rival" + std::to_string(i), at));
            rivals->targets.emplace_back(others.back().character);
        }
    }
    void FreeBlock(bool free) {
        blocks->targets.clear();
        if (free) blocks->targets.emplace_back(test::LooseBlock(world.engine, {4, 0, 4}));
    }
    std::string Current() const {
        const BotMovingBehavior* b = input->currentBehavior.get();
        if (!b) return "none";
        if (b == gather) return "gather";
        if (b == pursue) return "pursue";
        if (b == wander) return "wander";
        return "other";
    }
    static void Dt(double s) { eng::Time::Current().frameDtMicros = eng::SecondsToMicros(s); }
    static void At(double s) { eng::Time::Current().nowMicros = eng::SecondsToMicros(s); }

    ScriptedValues* draws = nullptr;
    eng::SceneObject* rivalsObject = nullptr;
    game::BotsTargetsProvider* rivals = nullptr;
    game::BlocksTargetsProvider* blocks = nullptr;
    test::Fighter bot;
    std::vector<test::Fighter> others;
    test::FakePathAgent* agent = nullptr;
    game::BotGatherBehavior* gather = nullptr;
    game::BotPursueBehavior* pursue = nullptr;
    game::BotWanderingBehavior* wander = nullptr;
    StuckWandering* stuck = nullptr;
    BotCharacterInput* input = nullptr;
};

TEST_F(GameBotInput, TakesItsPartsAtCreation) {
    EXPECT_EQ(input->gatherBehavior.get(), gather);
    EXPECT_EQ(input->pursueBehavior.get(), pursue);
    EXPECT_EQ(input->wanderingBehavior.get(), wander);
    EXPECT_NE(input->eyes.get(), nullptr);
    EXPECT_EQ(input->settings, game::GameSettings::instance());
    EXPECT_EQ(Current(), "none");
}

// Gathering only when a block is free, then pursuit by the ordinary or the extra chance (the
// extra one at or below botExtraOpponentsAmount listed rivals); every comparison is strict.
TEST_F(GameBotInput, AFreeChoiceFollowsTheChanceTable) {
    struct Case {
        bool blockFree;
        int listed;
        std::vector<float> draws;
        const char* chosen;
        size_t used;
    };
    const Case cases[] = {
        {true, 5, {0.49f}, "gather", 1},
        {true, 5, {0.5f, 0.14f}, "pursue", 2},
        {true, 5, {0.5f, 0.15f}, "wander", 2},
        {true, 3, {0.7f, 0.34f}, "pursue", 2},
        {true, 3, {0.7f, 0.35f}, "wander", 2},
        {false, 5, {0.0f}, "pursue", 1},  // no gathering draw: the only draw is pursuit's
        {false, 4, {0.2f}, "wander", 1},
        {false, 3, {0.2f}, "pursue", 1},
        {false, 0, {0.34f}, "pursue", 1},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.blockFree ? "block, " : "no block, ") + std::to_string(c.listed);
        FreeBlock(c.blockFree);
        ListRivals(c.listed);
        draws->Script(c.draws);
        input->ChooseBehavior();
        EXPECT_EQ(Current(), c.chosen) << what;
        EXPECT_EQ(draws->Used(), c.used) << what;
    }
}

// What follows the end of a run: a free choice after a success, gathering or wandering after a
// failed pursuit (a block being free or not), pursuit after a failed gather or stroll.
TEST_F(GameBotInput, TheEndOfARunLeadsToTheFixedFallbacks) {
    struct Case {
        const char* what;
        std::vector<float> startDraws;  // leads Clear to `started`
        const char* started;
        bool success;
        std::vector<float> nextDraws;
        const char* next;
    };
    const Case cases[] = {
        {"failed stroll", {0.9f, 0.9f}, "wander", false, {}, "pursue"},
        {"failed gather", {0.1f}, "gather", false, {}, "pursue"},
        {"failed pursuit, low draw", {0.9f, 0.1f}, "pursue", false, {0.49f}, "gather"},
        {"failed pursuit, high draw", {0.9f, 0.1f}, "pursue", false, {0.5f}, "wander"},
        {"finished stroll, free choice", {0.9f, 0.9f}, "wander", true, {0.1f}, "gather"},
        {"finished pursuit, free choice", {0.9f, 0.1f}, "pursue", true, {0.9f, 0.1f}, "pursue"},
    };
    FreeBlock(true);
    ListRivals(5, {3, 0, 0});
    for (const Case& c : cases) {
        draws->Script(c.startDraws);
        input->Clear();
        ASSERT_EQ(Current(), c.started) << c.what;
        const size_t requestsBefore = agent->requests.size();
        draws->Script(c.nextDraws);
        input->currentBehavior->Complete(c.success);
        EXPECT_EQ(Current(), c.next) << c.what;
        EXPECT_EQ(draws->Used(), c.nextDraws.size()) << c.what;
        // The next run was started: every behaviour here asks for a route at once.
        EXPECT_EQ(agent->requests.size(), requestsBefore + 1) << c.what;
        EXPECT_TRUE(input->currentBehavior->isActive) << c.what;
    }
}

// With no free block and nobody to chase, pursuit and gathering fail inside their own start and
// hand over to each other; with a gathering share of 1 they would do so for ever.
TEST_F(GameBotInput, RunsEndingInsideTheirStartSettleOnWandering) {
    settings->botGatherProbability = 1.0f;
    settings->botOrdinaryPursueProbability = 1.0f;
    settings->botExtraPursueProbability = 1.0f;
    FreeBlock(false);
    ListRivals(0);
    std::vector<bool> heard;
    pursue->OnCompleted.SubscribeFn([&](bool ok) { heard.push_back(ok); });
    draws->Script({0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});

    input->Clear();

    EXPECT_EQ(Current(), "wander");
    EXPECT_TRUE(wander->isActive);
    ASSERT_EQ(agent->requests.size(), 1u);
    EXPECT_TRUE(agent->requests[0].random) << "the stroll asked for its leg";
    EXPECT_LE(heard.size(), size_t(BotCharacterInput::kMaxChainedCompletions));
    EXPECT_FALSE(heard.empty());

    // The next choice starts a fresh chain with the same bound.
    wander->Complete(true);
    EXPECT_EQ(Current(), "wander");
    EXPECT_EQ(agent->requests.size(), 2u);
}

// Were even the stroll to end inside its start, the bot tries a fresh choice at the next poll,
// one per poll, instead of recursing.
TEST_F(GameBotInput, WhenEveryRunEndsAtOnceTheChoiceWaitsForTheNextPoll) {
    MakeBot(true);
    FreeBlock(false);
    ListRivals(0);
    draws->Script({});  // every draw misses: pursuit and stroll alternate

    input->Clear();
    EXPECT_EQ(Current(), "wander");
    const int afterClear = stuck->starts;
    EXPECT_GE(afterClear, 1);
    EXPECT_LE(afterClear, BotCharacterInput::kMaxChainedCompletions + 1);

    EXPECT_EQ(input->movingDirection(), Vec3::Zero());
    EXPECT_GT(stuck->starts, afterClear);
    EXPECT_LE(stuck->starts, 2 * afterClear);
}

// Looks happen only while wandering, at most once per cooldown, each with the look chance; a
// failed chance still uses the attempt.
TEST_F(GameBotInput, LooksAroundOnlyWhileWanderingOncePerCooldown) {
    FreeBlock(false);
    ListRivals(5, {0.6f, 0, 0.3f});  // within botLookDistance of the bot
    world.RunFrames(1);              // the overlap sees the characters where they stand
    draws->Script({0.9f});
    input->Clear();
    ASSERT_EQ(Current(), "wander");

    struct Step {
        double at;
        std::vector<float> draws;
        double lastLook;
        const char* current;
    };
    const Step steps[] = {
        {1.9, {}, 0.0, "wander"},      // cooldown of 2 s not over
        {2.0, {0.5f}, 2.0, "wander"},  // an attempt whose chance fails
        {3.5, {}, 2.0, "wander"},      // a full cooldown from the failed attempt
        {4.0, {0.49f}, 4.0, "pursue"},
        {9.0, {}, 4.0, "pursue"},  // no look while pursuing
    };
    for (const Step& s : steps) {
        At(s.at);
        draws->Script(s.draws);
        const float pathTimeBefore = pursue->pathTime;
        const Vec3 d = input->movingDirection();
        EXPECT_DOUBLE_EQ(input->lastLookAroundTime, s.lastLook) << s.at;
        EXPECT_EQ(Current(), s.current) << s.at;
        EXPECT_EQ(draws->Used(), s.draws.size()) << s.at;
        if (s.at == 4.0) {
            EXPECT_EQ(d, Vec3(-0.6f, 0, -0.3f).Normalized()) << "faces the rival: from it to the bot";
            EXPECT_EQ(pursue->target.get(), others[0].character);
            EXPECT_FLOAT_EQ(pursue->pathTime, pathTimeBefore) << "the pursuit is not polled in the frame of the switch";
            ASSERT_FALSE(agent->requests.empty());
            EXPECT_FALSE(agent->requests.back().random) << "a route to the rival was asked for";
        }
    }
}

// With fewer than 3 rivals listed the look asks the rival list, which may name a rival anywhere;
// an answer naming the bot itself keeps it wandering.
TEST_F(GameBotInput, WithFewRivalsTheLookAsksTheRivalList) {
    FreeBlock(false);
    world.RunFrames(1);
    struct Case {
        int listed;
        const char* current;
    };
    for (const Case c : {Case{2, "pursue"}, Case{1, "wander"}}) {
        rivals->targets.clear();
        for (int i = 0; i < c.listed; ++i) {
            others.push_back(Make("Far" + std::to_string(c.listed) + std::to_string(i), {25, 0, float(4 * i)}));
            rivals->targets.emplace_back(others.back().character);
        }
        // A lone listed rival is only the fallback draw: the provider answers with the asker.
        if (c.listed == 1) bot.root->transform().SetPosition({0, 0, 0});
        draws->Script({0.9f});
        input->Clear();
        ASSERT_EQ(Current(), "wander") << c.listed;
        input->lastLookAroundTime = 0.0;
        At(100.0 * c.listed);
        draws->Script({0.1f});
        const Vec3 d = input->movingDirection();
        EXPECT_EQ(Current(), c.current) << c.listed;
        if (c.listed == 2) {
            EXPECT_NEAR(d.y, 0.0f, 1e-6f);
            EXPECT_LT(d.x, -0.9f) << "the rival far off on +x is faced";
        }
    }
}

// A run the bot has left behind (a new Clear on re-entering the move activity) reports to nobody.
TEST_F(GameBotInput, ALeftRunReportsToNobody) {
    FreeBlock(true);
    ListRivals(5, {3, 0, 0});
    draws->Script({0.9f, 0.1f});
    input->Clear();
    ASSERT_EQ(Current(), "pursue");
    draws->Script({0.9f, 0.9f});
    input->Clear();
    ASSERT_EQ(Current(), "wander");
    EXPECT_TRUE(pursue->isActive) << "the old run is not stopped, only no longer polled";

    const size_t requests = agent->requests.size();
    draws->Script({0.1f});
    pursue->Complete(false);
    EXPECT_EQ(Current(), "wander");
    EXPECT_EQ(draws->Used(), 0u);
    EXPECT_EQ(agent->requests.size(), requests);
}

}  // namespace
