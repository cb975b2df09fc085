// Gathering: the nearest free resting block as the goal, the rules that end a run (taken,
// out of play, destroyed, moving, chased too long), re-planning on the path timer, the next
// block at each path end, and the failures.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "game/bots/blocks_targets_provider.h"
#include "game/bots/bot_gather_behavior.h"
#include "support/fake_path_agent.h"
#include "support/game_core_fixture.h"

namespace {

using eng::PathResult;
using eng::Vec3;
using game::Block;
using game::BotGatherBehavior;
using Points = std::vector<Vec3>;

class Reports final : public eng::Component {
public:
    std::vector<std::string> log;
    void Heard(bool success) { log.push_back(success ? "true" : "false"); }
};

class GameBotGather : public test::GameCoreTest {
protected:
    void SetUp() override {
        GameCoreTest::SetUp();
        provider = world.engine.CreateObject("Blocks")->AddComponent<game::BlocksTargetsProvider>();
        bot = world.engine.CreateObject("Bot");
        bot->SetActive(false);
        agent = bot->AddComponent<test::FakePathAgent>();
        gather = bot->AddComponent<BotGatherBehavior>();
        gather->targetsProvider = provider;
        reports = bot->AddComponent<Reports>();
        bot->SetActive(true);
        bot->transform().SetPosition(home);
        gather->OnCompleted.Subscribe(reports, &Reports::Heard);
    }
    Block* Loose(Vec3 at) {
        Block* b = test::LooseBlock(world.engine, at);
        provider->targets.push_back(b);
        b->body->SetVelocity({});
        return b;
    }

    const Vec3 home{0, 0, 0};
    game::BlocksTargetsProvider* provider = nullptr;
    eng::SceneObject* bot = nullptr;
    test::FakePathAgent* agent = nullptr;
    BotGatherBehavior* gather = nullptr;
    Reports* reports = nullptr;
};

TEST_F(GameBotGather, WithNoFreeBlockTheRunFailsAtOnce) {
    gather->Clear();
    EXPECT_EQ(reports->log, (std::vector<std::string>{"false"}));
    EXPECT_FALSE(gather->isActive);
    EXPECT_TRUE(agent->requests.empty());

    // A carried block is no goal either.
    test::Fighter carrier = test::MakeFighter(world.engine, "Carrier", {0, 0, 30});
    Loose({2, 0, 0})->SetOwner(carrier.character);
    gather->Clear();
    EXPECT_EQ(reports->log, (std::vector<std::string>{"false", "false"}));
    EXPECT_TRUE(agent->requests.empty());
}

// Each case changes the chosen block or the timer, then runs one check.
TEST_F(GameBotGather, GiveUpRules) {
    enum class Change { None, Taken, TakenBySelf, InHole, Destroyed, Speed, TargetTime };
    struct Case {
        const char* what;
        Change change;
        float value;
        std::vector<std::string> reports;
    };
    const float limit = 5.0f;
    const Case cases[] = {
        {"nothing happened", Change::None, 0, {}},
        {"taken by another character", Change::Taken, 0, {"true"}},
        {"taken by the bot itself", Change::TakenBySelf, 0, {"true"}},
        {"fallen out of play", Change::InHole, 0, {"true"}},
        {"destroyed", Change::Destroyed, 0, {"true"}},
        {"moving at exactly 0.1", Change::Speed, 0.1f, {}},
        {"moving just above 0.1", Change::Speed, 0.1001f, {"true"}},
        {"chased exactly the limit", Change::TargetTime, limit, {}},
        {"chased just over the limit", Change::TargetTime, limit + 0.001f, {"true"}},
    };
    for (const Case& c : cases) {
        settings->pursueTargetRefreshCooldown = limit;
        Block* far = Loose({0, 0, 8});
        Block* near = Loose({3, 0, 0});
        test::Fighter self = test::MakeFighter(world.engine, "Self", {0, 0, -30});
        test::Fighter other = test::MakeFighter(world.engine, "Other", {0, 0, 30});
        reports->log.clear();
        agent->requests.clear();

        gather->Clear();
        ASSERT_TRUE(gather->isActive) << c.what;
        ASSERT_EQ(gather->target, near) << c.what;
        EXPECT_EQ(gather->targetTime, 0) << c.what;
        ASSERT_EQ(agent->requests.size(), 1u) << c.what;
        EXPECT_EQ(agent->requests[0].from, home) << c.what;
        EXPECT_EQ(agent->requests[0].to, near->transform().Position()) << c.what << ": full 3D positions";

        switch (c.change) {
        case Change::None: break;
        case Change::Taken: near->SetOwner(other.character); break;
        case Change::TakenBySelf: near->SetOwner(self.character); break;
        case Change::InHole: near->OnTriggerEnter(*test::TriggerVolume(world.engine, "Hole")); break;
        case Change::Destroyed:
            world.engine.Destroy(&near->object());
            world.RunFrames(1);
            break;
        case Change::Speed: near->body->SetVelocity({c.value, 0, 0}); break;
        case Change::TargetTime: gather->targetTime = c.value; break;
        }
        gather->DoMove();
        EXPECT_EQ(reports->log, c.reports) << c.what;
        EXPECT_EQ(gather->isActive, c.reports.empty()) << c.what;
        EXPECT_EQ(agent->requests.size(), 1u) << c.what << ": no re-plan on the path timer yet";

        agent->Cancel();
        gather->isActive = false;
        provider->targets.clear();
        world.engine.Destroy(&far->object());
        if (c.change != Change::Destroyed) world.engine.Destroy(&near->object());
        world.engine.Destroy(self.root);
        world.engine.Destroy(other.root);
        world.RunFrames(1);
    }
}

// The path timer: a re-plan on every check once it is over the cooldown, until an answer has
// been applied; only an applied answer resets it, and neither a request nor a new run does.
TEST_F(GameBotGather, RePlansOnThePathTimerUntilAnAnswerIsApplied) {
    settings->pursuePathRefreshCooldown = 0.1f;
    Block* block = Loose({4, 0, 0});
    world.RunFrames(1);  // gives the frame a time step for the timers
    block->body->SetVelocity({});
    gather->pathTime = 0.2f;  // left over from an earlier run
    gather->Clear();
    ASSERT_EQ(agent->requests.size(), 1u);
    EXPECT_EQ(gather->pathTime, 0.2f) << "a new run keeps the path timer";

    // Checks with the timer over the cooldown ask again from the bot's present position to
    // the block's present position, each request cancelling the one before.
    const Vec3 steps[] = {{1, 0, 0}, {1.5f, 0, 0.5f}};
    for (size_t i = 0; i < 2; ++i) {
        bot->transform().SetPosition(steps[i]);
        block->transform().SetPosition({4, 0.2f, float(i)});
        block->body->SetVelocity({});
        gather->DoMove();
        ASSERT_EQ(agent->requests.size(), 2 + i);
        EXPECT_EQ(agent->requests.back().from, steps[i]);
        EXPECT_EQ(agent->requests.back().to, Vec3(4, 0.2f, float(i)));
    }
    EXPECT_EQ(agent->cancels, 2);
    EXPECT_GT(gather->pathTime, 0.2f) << "the timers run while the run steers";

    const Points route{{1.5f, 0, 0.5f}, {2.5f, 0, 0.5f}, {4, 0, 1}};
    ASSERT_TRUE(agent->AnswerPoints(route));
    EXPECT_EQ(gather->path, nullptr) << "applied only at the end of the frame";
    block->body->SetVelocity({});
    world.RunFrames(1);
    ASSERT_NE(gather->path, nullptr);
    EXPECT_EQ(*gather->path, route);
    EXPECT_EQ(gather->pathTime, 0);
    EXPECT_EQ(gather->waypointIndex, 1);

    // Under the cooldown nothing is asked; just over it, a fresh request goes out.
    const struct {
        float pathTime;
        size_t requests;
    } timers[] = {{0.05f, 3}, {0.1f, 3}, {0.1001f, 4}};
    for (const auto& timer : timers) {
        gather->pathTime = timer.pathTime;
        block->body->SetVelocity({});
        gather->DoMove();
        EXPECT_EQ(agent->requests.size(), timer.requests) << "path time " << timer.pathTime;
    }
    EXPECT_TRUE(reports->log.empty());
    EXPECT_TRUE(gather->isActive);
}

// At a path end the run goes on to the nearest free block from where the bot stands; with no
// block left it fails there. A path answer with an error, or too short to follow, fails too.
TEST_F(GameBotGather, PathEndsAndFailedAnswers) {
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> reports;
        bool active;
    };
    const Points route{{0, 0, 0}, {2, 0, 0}};
    const Case cases[] = {
        {"path end, block still there",
         [&] {
             agent->AnswerPoints(route);
             world.RunFrames(1);
             bot->transform().SetPosition({2, 0, 0});
             gather->DoMove();
         },
         {}, true},
        {"path end, no block left",
         [&] {
             agent->AnswerPoints(route);
             world.RunFrames(1);
             provider->targets.clear();
             bot->transform().SetPosition({2, 0, 0});
             gather->DoMove();
         },
         {"false"}, false},
        {"an error answer",
         [&] {
             agent->Answer(PathResult::Error());
             EXPECT_TRUE(reports->log.empty());
             world.RunFrames(1);
         },
         {"false"}, false},
        {"one point",
         [&] {
             agent->AnswerPoints({{0, 0, 0}});
             world.RunFrames(1);
         },
         {"false"}, true},
    };
    for (const Case& c : cases) {
        Block* block = Loose({2.3f, 0, 0});
        reports->log.clear();
        agent->requests.clear();
        bot->transform().SetPosition(home);
        gather->Clear();
        ASSERT_EQ(agent->requests.size(), 1u) << c.what;
        c.act();
        EXPECT_EQ(reports->log, c.reports) << c.what;
        EXPECT_EQ(gather->isActive, c.active) << c.what;
        if (std::string(c.what) == "path end, block still there") {
            ASSERT_EQ(agent->requests.size(), 2u) << c.what << ": the next block is asked for at once";
            EXPECT_EQ(agent->requests[1].from, Vec3(2, 0, 0)) << c.what;
            EXPECT_EQ(gather->target, block) << c.what;
            EXPECT_EQ(gather->waypointIndex, 0) << c.what << ": the old route runs again from its start";
        }
        agent->Cancel();
        gather->isActive = false;
        provider->targets.clear();
        world.engine.Destroy(&block->object());
        world.RunFrames(1);
    }
}

}  // namespace
