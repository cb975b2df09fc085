// The pursuit: the aim point behind a running rival (or on a lying one), the give-up and
// re-plan rules of each poll, routes installed only at the end of the frame they arrive in,
// and a rival that vanishes while it is chased.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "game/bots/bot_pursue_behavior.h"
#include "game/bots/bots_targets_provider.h"
#include "support/fake_path_agent.h"
#include "support/game_core_fixture.h"

namespace {

using eng::Vec3;
using game::BotPursueBehavior;

// Holds a character lying down or standing, in or out of the match.
class HeldPose final : public game::ActivityState {
public:
    HeldPose(game::CharacterPhysics* p, bool down, bool fallen) : ActivityState(p), fallen_(fallen) { SetKnockedDown(down); }
    void RunFinale() override {}
    bool AttackAllowed() override { return !fallen_; }

private:
    bool fallen_;
};

class GamePursue : public test::GameCoreTest {
protected:
    void SetUp() override {
        GameCoreTest::SetUp();
        eng::Random::Seed(7);
        bot = test::MakeFighter(world.engine, "Bot", {0, 0, 0});
        rival = test::MakeFighter(world.engine, "Rival", {10, 0, 0});
        bot.root->SetActive(false);
        agent = bot.root->AddComponent<test::FakePathAgent>();
        pursue = bot.root->AddComponent<BotPursueBehavior>();
        bot.root->SetActive(true);
        eng::SceneObject* o = world.engine.CreateObject("Rivals");
        provider = o->AddComponent<game::BotsTargetsProvider>();
        pursue->targetsProvider = provider;
        pursue->OnCompleted.SubscribeFn([this](bool ok) { reports.push_back(ok); });
        Dt(0.05);
    }
    void TearDown() override { eng::Random::Seed(12345); }

    static void Pose(const test::Fighter& f, bool down, bool fallen) {
        f.physics->state = std::make_shared<HeldPose>(f.physics, down, fallen);
    }
    // The frame step that polls outside a frame read.
    static void Dt(double s) { eng::Time::Current().frameDtMicros = eng::SecondsToMicros(s); }

    test::Fighter bot, rival;
    test::FakePathAgent* agent = nullptr;
    BotPursueBehavior* pursue = nullptr;
    game::BotsTargetsProvider* provider = nullptr;
    std::vector<bool> reports;
};

void ExpectVec(Vec3 got, Vec3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

TEST_F(GamePursue, AimsBehindARunningRivalAndStraightAtALyingOne) {
    EXPECT_FLOAT_EQ(settings->pursueTargetPredictionTime, 0.2f);
    struct Case {
        const char* what;
        Vec3 velocity;
        bool down;
        Vec3 aim;  // relative to the rival's feet at (10, 0.5, 4); the bot stands at y 0.25
    };
    const Case cases[] = {
        {"standing still", {0, 0, 0}, false, {0, 0, 0}},
        {"running +x at 2: 0.4 behind", {2, 0, 0}, false, {-0.4f, 0, 0}},
        {"running -z at 5 and rising", {0, 1, -5}, false, {0, -0.2f, 1.0f}},
        {"lying while sliding: no lead, the bot's height", {3, 1, 3}, true, {0, -0.25f, 0}},
    };
    for (const Case& c : cases) {
        bot.transform().SetPosition({0, 0.25f, 0});
        rival.transform().SetPosition({10, 0.5f, 4});
        rival.body->SetVelocity(c.velocity);
        Pose(rival, c.down, false);
        const size_t before = agent->requests.size();
        pursue->ActivateWith(rival.character);
        ASSERT_EQ(agent->requests.size(), before + 1) << c.what;
        ExpectVec(agent->requests.back().from, {0, 0.25f, 0}, c.what);
        ExpectVec(agent->requests.back().to, Vec3{10, 0.5f, 4} + c.aim, c.what);
        EXPECT_FALSE(agent->requests.back().random) << c.what;
    }
}

// One poll of a pursuit that has been running with the given clocks and rival.
TEST_F(GamePursue, EachPollGivesUpOrReplansByTheRules) {
    EXPECT_FLOAT_EQ(settings->pursueTargetRefreshCooldown, 5.0f);
    EXPECT_FLOAT_EQ(settings->pursuePathRefreshCooldown, 0.1f);
    struct Case {
        const char* what;
        bool fallen;
        float targetTime, pathTime;
        std::vector<bool> reports;
        int newRequests;
        bool steers;
    };
    const Case cases[] = {
        {"fresh: steers, no new request", false, 0.0f, 0.0f, {}, 0, true},
        {"rival fell out: success before steering", true, 0.0f, 0.0f, {true}, 0, false},
        {"chase time at the limit goes on", false, 5.0f, 0.0f, {}, 0, true},
        {"chase time past the limit: success", false, 5.01f, 0.0f, {true}, 0, false},
        {"fallen wins over a late route", true, 0.0f, 3.0f, {true}, 0, false},
        {"route time at the limit: no request", false, 0.0f, 0.1f, {}, 0, true},
        {"route time past it: a new request", false, 0.0f, 0.11f, {}, 1, true},
    };
    for (const Case& c : cases) {
        Pose(rival, false, false);
        bot.transform().SetPosition({0, 0, 0});
        pursue->ActivateWith(rival.character);
        ASSERT_TRUE(agent->AnswerPoints({{0, 0, 0}, {4, 0, 0}, {8, 0, 0}}));
        world.RunFrames(1);  // installs the route
        ASSERT_NE(pursue->path, nullptr) << c.what;
        Pose(rival, false, c.fallen);
        pursue->targetTime = c.targetTime;
        pursue->pathTime = c.pathTime;
        reports.clear();
        const size_t before = agent->requests.size();
        Dt(0.0);
        const Vec3 d = pursue->DoMove();
        EXPECT_EQ(reports, c.reports) << c.what;
        EXPECT_EQ(int(agent->requests.size() - before), c.newRequests) << c.what;
        EXPECT_EQ(pursue->isActive, c.reports.empty()) << c.what;
        if (c.steers) ExpectVec(d, {-1, 0, 0}, c.what);
        else ExpectVec(d, {}, c.what);
        Dt(0.05);
    }
}

TEST_F(GamePursue, RoutesAreInstalledAtTheEndOfTheFrameAndLateOnesAreAskedForAgain) {
    pursue->ActivateWith(rival.character);
    pursue->pathTime = 0.2f;
    pursue->targetTime = 1.0f;
    ASSERT_TRUE(agent->AnswerPoints({{0, 0, 0}, {3, 0, 0}}));
    EXPECT_EQ(pursue->path, nullptr) << "nothing before the end of the frame";
    EXPECT_FLOAT_EQ(pursue->pathTime, 0.2f);
    world.RunFrames(1);
    ASSERT_NE(pursue->path, nullptr);
    EXPECT_EQ(pursue->waypointIndex, 1);
    EXPECT_FLOAT_EQ(pursue->pathTime, 0.0f);
    EXPECT_FLOAT_EQ(pursue->targetTime, 1.0f) << "a handed-in rival keeps the chase clock";

    // A request that goes unanswered: every poll past the cooldown asks again, cancelling.
    pursue->pathTime = 0.15f;
    const int cancels = agent->cancels;
    for (int i = 0; i < 3; ++i) pursue->DoMove();
    EXPECT_EQ(agent->requests.size(), 4u);
    EXPECT_GE(agent->cancels, cancels + 2);

    // A failed answer is a failure report at the end of its frame.
    reports.clear();
    ASSERT_TRUE(agent->Answer(eng::PathResult{}));
    EXPECT_TRUE(reports.empty());
    world.RunFrames(1);
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_FALSE(pursue->isActive);
}

TEST_F(GamePursue, DrawsARivalAndFailsAtOnceWithNobodyToChase) {
    // The provider was made with both fighters standing: the draw can only give the rival.
    pursue->targetTime = 4.0f;
    pursue->Clear();
    EXPECT_EQ(pursue->target.get(), rival.character);
    EXPECT_FLOAT_EQ(pursue->targetTime, 0.0f);
    EXPECT_EQ(agent->requests.size(), 1u);
    EXPECT_TRUE(reports.empty());

    // At the end of the route a new draw starts at once; the old route restarts from its start.
    ASSERT_TRUE(agent->AnswerPoints({{0, 0, 0}, {1, 0, 0}}));
    world.RunFrames(1);
    bot.transform().SetPosition({1, 0, 0});
    pursue->targetTime = 2.0f;
    Dt(0.05);
    pursue->DoMove();
    EXPECT_EQ(agent->requests.size(), 2u);
    EXPECT_FLOAT_EQ(pursue->targetTime, 0.05f);
    EXPECT_EQ(pursue->waypointIndex, 0);

    // Only the bot itself is left in the match.
    Pose(rival, false, true);
    reports.clear();
    pursue->Clear();
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_FALSE(pursue->isActive);
    EXPECT_EQ(agent->requests.size(), 2u) << "no request without a rival";
}

TEST_F(GamePursue, ARivalThatVanishesEndsTheChaseAndItsAnswerIsHarmless) {
    pursue->ActivateWith(rival.character);
    world.engine.Destroy(rival.root);
    world.RunFrames(1);
    EXPECT_EQ(pursue->target.get(), nullptr);
    reports.clear();
    ExpectVec(pursue->DoMove(), {}, "gone rival");
    EXPECT_EQ(reports, std::vector<bool>{true});
    // Handed a rival that is already gone: no request, and the next poll ends the run.
    const size_t before = agent->requests.size();
    pursue->ActivateWith(nullptr);
    EXPECT_EQ(agent->requests.size(), before);
    reports.clear();
    pursue->DoMove();
    EXPECT_EQ(reports, std::vector<bool>{true});

}

}  // namespace
