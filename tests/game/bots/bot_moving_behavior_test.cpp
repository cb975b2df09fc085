// The path-following base of the bots: the frame step, waypoints taken every second point and
// reached below 0.1, the direction convention, installing routes, completion reports, and
// callbacks that must not reach an owner that is gone.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "game/bots/bot_moving_behavior.h"
#include "support/fake_path_agent.h"
#include "support/harness.h"

namespace {

using eng::Vec3;
using game::BotMovingBehavior;
using Points = std::vector<Vec3>;

BotMovingBehavior::Waypoints Share(Points p) { return std::make_shared<const Points>(std::move(p)); }

// A behaviour whose slots count their calls and run what the test puts in them.
class ProbeBehavior final : public BotMovingBehavior {
public:
    int checks = 0;
    int ticks = 0;
    int pathEnds = 0;
    std::function<void()> onCheck;
    std::function<void()> onPathEnd;
    std::shared_ptr<int> found = std::make_shared<int>(0);  // outlives the behaviour

    void CheckTarget() override {
        ++checks;
        if (onCheck) onCheck();
    }
    void TickTimers() override { ++ticks; }
    void OnPathEnd() override {
        ++pathEnds;
        if (onPathEnd) onPathEnd();
    }
    void RequestTo(Vec3 to) { pathAgent()->StartPath(transform().Position(), to, PathCallbackTo(&ProbeBehavior::OnFound)); }
    void OnFound(const eng::PathResult& r) {
        ++*found;
        SetPath(r.points);
    }
};

// Writes every report it hears, tagged with its name, into a shared log.
class Listener final : public eng::Component {
public:
    std::string name;
    std::shared_ptr<std::vector<std::string>> log;
    BotMovingBehavior* watched = nullptr;
    void Heard(bool success) {
        log->push_back(name + (success ? ":true" : ":false") + (watched && watched->isActive ? ":active" : ":idle"));
    }
};

class GameBotMoving : public ::testing::Test {
protected:
    GameBotMoving() {
        bot = world.engine.CreateObject("Bot");
        bot->SetActive(false);
        agent = bot->AddComponent<test::FakePathAgent>();
        behavior = bot->AddComponent<ProbeBehavior>();
        bot->SetActive(true);
        // Facing +X, so travel runs along -X.
        bot->transform().SetRotation(eng::Quat::LookRotation({1, 0, 0}));
    }
    void Place(Vec3 p) { bot->transform().SetPosition(p); }
    Listener* MakeListener(const std::string& name) {
        auto* l = world.engine.CreateObject(name)->AddComponent<Listener>();
        l->name = name;
        l->log = log;
        l->watched = behavior;
        behavior->OnCompleted.Subscribe(l, &Listener::Heard);
        return l;
    }

    test::World world;
    eng::SceneObject* bot = nullptr;
    test::FakePathAgent* agent = nullptr;
    ProbeBehavior* behavior = nullptr;
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
};

void ExpectVec(Vec3 got, Vec3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

TEST_F(GameBotMoving, TakesTheAgentOfItsOwnObjectAndStartsIdle) {
    EXPECT_EQ(behavior->pathAgent(), agent);
    EXPECT_FALSE(behavior->isActive);
    EXPECT_EQ(behavior->path, nullptr);
    EXPECT_EQ(behavior->waypointIndex, 0);
    auto* second = bot->AddComponent<ProbeBehavior>();
    EXPECT_EQ(second->pathAgent(), agent) << "every behaviour of the bot shares its one agent";

    Place({3, 0, 3});
    behavior->path = Share({{0, 0, 0}, {1, 0, 0}});
    ExpectVec(behavior->DoMove(), {}, "idle");
    EXPECT_EQ(behavior->checks, 0);
    EXPECT_EQ(behavior->ticks, 0);
}

// The bot is put on each waypoint it steers to until it passes the end of the route.
TEST_F(GameBotMoving, SteersToEverySecondPointUntilThePathEnds) {
    struct Case {
        int count;
        std::vector<int> steered;
    };
    const Case cases[] = {{2, {1}}, {3, {1}}, {4, {1, 3}}, {5, {1, 3}}, {6, {1, 3, 5}}, {7, {1, 3, 5}}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.count) + " points";
        Points pts;
        for (int i = 0; i < c.count; ++i) pts.push_back({float(i) * 2.0f, 0, float(i % 2)});
        behavior->Clear();
        behavior->pathEnds = 0;
        behavior->SetPath(Share(pts));
        ASSERT_EQ(behavior->waypointIndex, 1) << what;

        std::vector<int> steered;
        for (int guard = 0; behavior->pathEnds == 0 && guard < 10; ++guard) {
            const int i = behavior->waypointIndex;
            steered.push_back(i);
            // Short of the waypoint: the direction runs from it to the bot.
            Place(pts[size_t(i)] + Vec3{0.5f, 0, 0});
            ExpectVec(behavior->DoMove(), {1, 0, 0}, what + ", approaching " + std::to_string(i));
            EXPECT_EQ(behavior->waypointIndex, i) << what;
            // On it: the bot keeps its heading and the next waypoint is taken.
            Place(pts[size_t(i)]);
            ExpectVec(behavior->DoMove(), bot->transform().Forward(), what + ", reaching " + std::to_string(i));
        }
        EXPECT_EQ(steered, c.steered) << what;
        EXPECT_EQ(behavior->pathEnds, 1) << what;
        EXPECT_EQ(behavior->waypointIndex, 0) << what << ": the route starts over from its first point";
        EXPECT_TRUE(behavior->isActive) << what;
    }
}

// Waypoints lie at height 0; the bot's own height is kept in the 3D distance.
TEST_F(GameBotMoving, AWaypointCountsAsReachedOnlyBelowOneTenthIn3D) {
    struct Case {
        Vec3 waypoint;
        Vec3 bot;
        bool reached;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0.1f, 0, 0}, false},      // exactly 0.1
        {{0, 0, 0}, {0.0999f, 0, 0}, true},
        {{0, 0, 0}, {0, 0, -0.05f}, true},
        {{0, 0.5f, 0}, {0, 0, 0.05f}, true},   // the waypoint's height is dropped
        {{0, 0, 0}, {0, 0.0999f, 0}, true},    // the bot's is not
        {{0, 0, 0}, {0, 0.2f, 0}, false},
        {{0, 0, 0}, {0.08f, 0.08f, 0}, false},  // 0.113 away in 3D, 0.08 on the floor
    };
    for (const Case& c : cases) {
        const std::string what = "bot at " + std::to_string(c.bot.x) + "," + std::to_string(c.bot.y) + "," +
                                 std::to_string(c.bot.z);
        behavior->Clear();
        behavior->pathEnds = 0;
        behavior->SetPath(Share({{9, 0, 9}, c.waypoint, {5, 0, 5}, {6, 0, 6}}));
        Place(c.bot);
        behavior->DoMove();
        EXPECT_EQ(behavior->waypointIndex, c.reached ? 3 : 1) << what;
    }
}

TEST_F(GameBotMoving, TheDirectionIsFlatAndShortensWhenTheBotIsOffTheFloor) {
    struct Case {
        Vec3 bot;
        float length;
    };
    const Case cases[] = {{{3, 0, 4}, 1.0f}, {{3, 5, 4}, 5.0f / std::sqrt(50.0f)}, {{3, -5, 4}, 5.0f / std::sqrt(50.0f)}};
    for (const Case& c : cases) {
        behavior->Clear();
        behavior->SetPath(Share({{9, 0, 9}, {0, 2, 0}, {5, 0, 5}}));
        Place(c.bot);
        const Vec3 d = behavior->DoMove();
        EXPECT_FLOAT_EQ(d.y, 0.0f);
        EXPECT_NEAR(d.Magnitude(), c.length, 1e-5f);
        EXPECT_NEAR(d.x / d.z, 3.0f / 4.0f, 1e-5f) << "points from the waypoint to the bot";
    }
    // Without a route the bot keeps its heading, and the timers still run.
    behavior->Clear();
    const int ticks = behavior->ticks;
    ExpectVec(behavior->DoMove(), {}, "waiting for a route");
    EXPECT_EQ(behavior->ticks, ticks + 1);
}

TEST_F(GameBotMoving, SetPathWithFewerThanTwoPointsReportsFailureAndKeepsTheRun) {
    const BotMovingBehavior::Waypoints cases[] = {nullptr, Share({}), Share({{1, 0, 1}})};
    MakeListener("input");
    behavior->Clear();
    const auto old = Share({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    behavior->SetPath(old);
    behavior->waypointIndex = 3;
    int n = 0;
    for (const auto& bad : cases) {
        behavior->SetPath(bad);
        ++n;
        ASSERT_EQ(log->size(), size_t(n)) << n;
        EXPECT_EQ(log->back(), "input:false:active") << n;
        EXPECT_EQ(behavior->path, old) << n << ": the same list, not a copy";
        EXPECT_EQ(behavior->waypointIndex, 3) << n;
        EXPECT_TRUE(behavior->isActive) << n;
    }
    // A valid route replaces the one being followed and starts at its second point.
    const auto next = Share({{7, 0, 7}, {8, 0, 8}});
    behavior->SetPath(next);
    EXPECT_EQ(behavior->path, next);
    EXPECT_EQ(behavior->waypointIndex, 1);
    EXPECT_EQ(log->size(), size_t(n)) << "success raises nothing";
}

TEST_F(GameBotMoving, ARouteInstalledAtThePathEndIsFollowedFromItsFirstPoint) {
    const auto next = Share({{20, 0, 0}, {22, 0, 0}, {24, 0, 0}});
    behavior->onPathEnd = [&] { behavior->SetPath(next); };
    behavior->Clear();
    behavior->SetPath(Share({{0, 0, 0}, {1, 0, 0}}));
    Place({1, 0, 0});
    behavior->DoMove();
    EXPECT_EQ(behavior->path, next);
    EXPECT_EQ(behavior->waypointIndex, 0);
    // From a restart the even points are used: 0, then 2, then the end.
    Place({20, 0, 0});
    behavior->DoMove();
    EXPECT_EQ(behavior->waypointIndex, 2);
}

TEST_F(GameBotMoving, CompleteEndsTheRunBeforeEveryListenerHearsItInOrder) {
    MakeListener("first");
    MakeListener("second");
    behavior->Clear();
    const auto route = Share({{0, 0, 0}, {1, 0, 0}});
    behavior->SetPath(route);
    behavior->Complete(true);
    EXPECT_EQ(*log, (std::vector<std::string>{"first:true:idle", "second:true:idle"}));
    EXPECT_EQ(behavior->path, route) << "only Clear drops the route";
}

TEST_F(GameBotMoving, ACheckThatEndsTheRunStopsTheFrameUnlessAListenerRestartsIt) {
    struct Case {
        bool restart;
        int ticks;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        ProbeBehavior* b = bot->AddComponent<ProbeBehavior>();
        auto* l = world.engine.CreateObject("Input")->AddComponent<Listener>();
        l->log = log;
        b->OnCompleted.SubscribeFn([b, c](bool) {
            if (c.restart) b->Clear();
        });
        b->onCheck = [b] {
            if (b->checks == 1) b->Complete(true);
        };
        b->Clear();
        b->SetPath(Share({{0, 0, 0}, {5, 0, 0}}));
        Place({6, 0, 0});
        ExpectVec(b->DoMove(), {}, c.restart ? "restarted: no route yet" : "ended");
        EXPECT_EQ(b->ticks, c.ticks) << c.restart;
        EXPECT_EQ(b->isActive, c.restart);
    }
}

TEST_F(GameBotMoving, ReportsAndPathAnswersDoNotReachOwnersThatAreGone) {
    Listener* gone = MakeListener("gone");
    MakeListener("kept");
    world.engine.Destroy(&gone->object());
    world.RunFrames(1);
    behavior->Clear();
    behavior->Complete(false);
    EXPECT_EQ(*log, (std::vector<std::string>{"kept:false:idle"}));

    // An answer reaches a behaviour that is still there ...
    behavior->Clear();
    Place({0, 0, 0});
    behavior->RequestTo({4, 0, 0});
    ASSERT_EQ(agent->requests.size(), 1u);
    ASSERT_TRUE(agent->AnswerPoints({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}));
    EXPECT_EQ(*behavior->found, 1);
    EXPECT_EQ(behavior->waypointIndex, 1);

    // ... and not one whose bot was destroyed while the request was out.
    const std::shared_ptr<int> found = behavior->found;
    // The bot's own agent goes with it, so the request is made through one that stays.
    auto* spare = world.engine.CreateObject("Spare")->AddComponent<test::FakePathAgent>();
    behavior->pathAgent(spare);
    behavior->RequestTo({8, 0, 0});
    world.engine.Destroy(bot);
    world.RunFrames(1);
    EXPECT_TRUE(spare->AnswerPoints({{0, 0, 0}, {4, 0, 0}, {8, 0, 0}}));
    EXPECT_EQ(*found, 1);
}

}  // namespace
