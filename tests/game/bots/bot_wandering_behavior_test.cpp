// The bot's stroll: one random leg from where it stands, the next leg fetched from that leg's
// end while it is walked, success at the path end, and the reports when a leg goes wrong.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "game/bots/bot_wandering_behavior.h"
#include "support/fake_path_agent.h"
#include "support/game_core_fixture.h"

namespace {

using eng::PathResult;
using eng::Vec3;
using game::BotWanderingBehavior;
using Points = std::vector<Vec3>;

// Writes every report it hears into a shared log.
class Reports final : public eng::Component {
public:
    std::vector<std::string> log;
    void Heard(bool success) { log.push_back(success ? "true" : "false"); }
};

PathResult NoPoints() {
    PathResult r;
    r.error = false;
    r.points = nullptr;
    return r;
}

class GameBotWander : public test::GameCoreTest {
protected:
    void SetUp() override {
        GameCoreTest::SetUp();
        bot = world.engine.CreateObject("Bot");
        bot->SetActive(false);
        agent = bot->AddComponent<test::FakePathAgent>();
        wander = bot->AddComponent<BotWanderingBehavior>();
        reports = bot->AddComponent<Reports>();
        bot->SetActive(true);
        bot->transform().SetPosition(home);
        wander->OnCompleted.Subscribe(reports, &Reports::Heard);
    }
    // Puts the bot on each waypoint it steers to until the route's end has been passed.
    void WalkToTheEnd(const Points& leg) {
        for (size_t i = 1; i < leg.size() && wander->isActive; i += 2) {
            bot->transform().SetPosition(leg[i]);
            wander->DoMove();
        }
    }

    const Vec3 home{1, 0, 2};
    const Points firstLeg{{1, 0, 2}, {2, 0, 2}, {3, 0, 2}};
    eng::SceneObject* bot = nullptr;
    test::FakePathAgent* agent = nullptr;
    BotWanderingBehavior* wander = nullptr;
    Reports* reports = nullptr;
};

// One leg, with the next leg in every state it can be in when the path end comes.
TEST_F(GameBotWander, OneLegThenSuccessWhateverTheNextLeg) {
    enum class Next { Arrived, Missing, OnePoint, Error };
    struct Case {
        const char* what;
        int length;
        Next next;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"next leg in time", 10, Next::Arrived, {"true"}},
        {"next leg in time, longer walks", 7, Next::Arrived, {"true"}},
        {"next leg not back yet", 10, Next::Missing, {"false", "true"}},
        {"next leg of one point", 10, Next::OnePoint, {"false", "true"}},
        {"next leg with an error", 10, Next::Error, {"false", "true"}},
    };
    const Points nextLeg{{3, 0, 2}, {3, 0, 4}, {3, 0, 6}};
    for (const Case& c : cases) {
        settings->wanderingPathLength = c.length;
        agent->requests.clear();
        reports->log.clear();
        bot->transform().SetPosition(home);

        wander->Clear();
        EXPECT_TRUE(wander->isActive) << c.what;
        EXPECT_FALSE(wander->hasPath) << c.what;
        EXPECT_EQ(wander->path, nullptr) << c.what;
        ASSERT_EQ(agent->requests.size(), 1u) << c.what;
        EXPECT_TRUE(agent->requests[0].random) << c.what;
        EXPECT_EQ(agent->requests[0].from, home) << c.what << ": the first leg starts where the bot stands";
        EXPECT_EQ(agent->requests[0].cost, c.length * 1000) << c.what;

        ASSERT_TRUE(agent->AnswerPoints(firstLeg)) << c.what;
        EXPECT_EQ(wander->path, nullptr) << c.what << ": applied only at the end of the frame";
        world.RunFrames(1);
        EXPECT_TRUE(wander->hasPath) << c.what;
        ASSERT_NE(wander->path, nullptr) << c.what;
        EXPECT_EQ(*wander->path, firstLeg) << c.what;
        ASSERT_EQ(agent->requests.size(), 2u) << c.what;
        EXPECT_TRUE(agent->requests[1].random) << c.what;
        EXPECT_EQ(agent->requests[1].from, firstLeg.back()) << c.what << ": the next leg starts at this leg's end";
        EXPECT_EQ(agent->requests[1].cost, c.length * 1000) << c.what;

        switch (c.next) {
        case Next::Arrived: agent->AnswerPoints(nextLeg); break;
        case Next::OnePoint: agent->AnswerPoints({{3, 0, 2}}); break;
        case Next::Error: agent->Answer(PathResult::Error()); break;
        case Next::Missing: break;
        }
        // The next leg is taken at once, not at the end of a frame.
        EXPECT_EQ(*wander->path, firstLeg) << c.what;
        world.RunFrames(1);
        EXPECT_EQ(*wander->path, firstLeg) << c.what;
        EXPECT_TRUE(reports->log.empty()) << c.what;

        WalkToTheEnd(firstLeg);
        EXPECT_FALSE(wander->isActive) << c.what;
        EXPECT_EQ(reports->log, c.reports) << c.what;
        // A good next leg is handed on to the base; otherwise the walked leg stays.
        EXPECT_EQ(*wander->path, c.next == Next::Arrived ? nextLeg : firstLeg) << c.what;
        EXPECT_EQ(wander->waypointIndex, 0) << c.what;
        EXPECT_EQ(agent->requests.size(), 2u) << c.what << ": no request at the path end";
        agent->Cancel();
    }
}

// The first result decides whether the wander fails and where the next leg starts; a result
// with no points at all goes on from the bot's own position.
TEST_F(GameBotWander, FirstLegResults) {
    struct Case {
        const char* what;
        PathResult result;
        std::vector<std::string> reports;
        bool active;
        bool nextRequested;
        Vec3 nextFrom;
    };
    const Vec3 there{4, 0, -3};
    const Case cases[] = {
        {"a good leg", PathResult::Success(firstLeg), {}, true, true, firstLeg.back()},
        {"an error", PathResult::Error(), {"false"}, false, false, {}},
        {"one point", PathResult::Success({there}), {"false"}, true, true, there},
        {"an empty list", PathResult::Success({}), {"false"}, true, true, home},
        {"no list", NoPoints(), {"false"}, true, true, home},
    };
    for (const Case& c : cases) {
        agent->requests.clear();
        reports->log.clear();
        bot->transform().SetPosition(home);
        wander->Clear();
        ASSERT_TRUE(agent->Answer(c.result)) << c.what;
        EXPECT_TRUE(reports->log.empty()) << c.what << ": nothing happens before the end of the frame";
        world.RunFrames(1);
        EXPECT_EQ(reports->log, c.reports) << c.what;
        EXPECT_EQ(wander->isActive, c.active) << c.what;
        EXPECT_EQ(wander->hasPath, !c.result.error) << c.what;
        ASSERT_EQ(agent->requests.size(), c.nextRequested ? 2u : 1u) << c.what;
        if (c.nextRequested) {
            EXPECT_EQ(agent->requests[1].from, c.nextFrom) << c.what;
            EXPECT_TRUE(agent->Pending()) << c.what;
        }
        agent->Cancel();
    }
}

// Clear in the frame in which a first leg came back: that leg is still applied at the end of
// the frame, and its next-leg request replaces the one Clear started. A report that restarts
// the wander is ended again by the success report that follows it.
TEST_F(GameBotWander, LateLegsAndRestartsInsideReports) {
    wander->Clear();
    agent->AnswerPoints(firstLeg);
    bot->transform().SetPosition({9, 0, 9});
    wander->Clear();
    ASSERT_EQ(agent->requests.size(), 2u);
    EXPECT_EQ(agent->requests[1].from, Vec3(9, 0, 9));
    world.RunFrames(1);
    EXPECT_TRUE(wander->hasPath);
    ASSERT_NE(wander->path, nullptr);
    EXPECT_EQ(*wander->path, firstLeg);
    ASSERT_EQ(agent->requests.size(), 3u);
    EXPECT_EQ(agent->requests[2].from, firstLeg.back());
    EXPECT_EQ(agent->cancels, 1) << "the next-leg request replaced the one Clear started";

    // The failure report of the missing next leg restarts the wander, as the input's fallback
    // may; the success report that follows stops it again.
    int restarts = 0;
    auto restart = [&](bool success) {
        if (!success && restarts++ == 0) wander->Clear();
    };
    struct Restarter final : eng::Component {
        std::function<void(bool)> on;
        void Heard(bool s) { on(s); }
    };
    auto* r = bot->AddComponent<Restarter>();
    r->on = restart;
    wander->OnCompleted.Subscribe(r, &Restarter::Heard);
    agent->Cancel();
    WalkToTheEnd(firstLeg);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(reports->log, (std::vector<std::string>{"false", "true"}));
    EXPECT_FALSE(wander->isActive);
    EXPECT_FALSE(wander->hasPath) << "the restart began a new wander";
    EXPECT_TRUE(agent->Pending()) << "its first-leg request is still under way";
}

}  // namespace
