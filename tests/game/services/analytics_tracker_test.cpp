// Level-progress analytics: the padded level number, the three progression events with and
// without a tracker, and the one instance that later copies give way to.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.h"
#include "game/services/analytics_tracker.h"
#include "platform/services/analytics.h"
#include "platform/services/services.h"
#include "support/harness.h"
#include "support/services_fixture.h"

namespace {

using game::AnalyticsTracker;

// Keeps every call as one line of text, so a whole event compares in one go.
class CallLog final : public eng::AnalyticsService {
public:
    void Initialize() override { calls.push_back("init"); }
    void Progression(eng::ProgressionStatus status, const std::string& p1, const std::string& p2) override {
        calls.push_back(std::string(eng::ProgressionStatusName(status)) + "|" + p1 + "|" + p2);
    }
    void Progression(eng::ProgressionStatus status, const std::string& p1, const std::string& p2,
                     const std::string& p3, int score) override {
        calls.push_back(std::string(eng::ProgressionStatusName(status)) + "|" + p1 + "|" + p2 + "|" + p3 + "|" +
                        std::to_string(score));
    }
    std::vector<std::string> calls;
};

class AnalyticsTrackerTest : public test::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        eng::Services::InstallAnalytics(&log);
    }
    AnalyticsTracker* MakeTracker(const char* name = "Analytics") {
        return world.engine.CreateObject(name)->AddComponent<AnalyticsTracker>();
    }
    void SendAll() {
        AnalyticsTracker::TrackLevelStart(7, "ARENA");
        AnalyticsTracker::TrackLevelCompleted(12, "CUBE", 4);
        AnalyticsTracker::TrackLevelFailed(7, "ARENA", 3, 3);
        AnalyticsTracker::TrackLevelFailed(3, "", 0, 6);
    }

    CallLog log;
    test::World world;
};

TEST(AnalyticsTrackerFormat, PadsToFiveDigitsAndNeverCuts) {
    const struct {
        int n;
        const char* text;
    } cases[] = {
        {0, "00000"},     {7, "00007"},     {9, "00009"},     {10, "00010"},    {42, "00042"},
        {99, "00099"},    {100, "00100"},   {999, "00999"},   {1000, "01000"},  {2024, "02024"},
        {9999, "09999"},  {10000, "10000"}, {12345, "12345"}, {99999, "99999"}, {100000, "100000"},
        {2147483647, "2147483647"},
    };
    for (const auto& c : cases) EXPECT_EQ(AnalyticsTracker::FormatLevelNumber(c.n), c.text) << c.n;
}

TEST_F(AnalyticsTrackerTest, WithoutAnInstanceNothingIsSent) {
    ASSERT_EQ(AnalyticsTracker::instance(), nullptr);
    SendAll();
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(AnalyticsTrackerTest, TheInstanceSendsEachEventWithVersionLevelKnockOutsAndScore) {
    AnalyticsTracker* tracker = MakeTracker();
    ASSERT_EQ(AnalyticsTracker::instance(), tracker);
    SendAll();
    const std::string v = eng::App::Version();
    const std::vector<std::string> want = {
        "init",
        "start|" + v + "|00007_ARENA",
        // A win scores 1 whatever the place; a loss scores the place; an empty name keeps "_".
        "complete|" + v + "|00012_CUBE|Killed_4|1",
        "fail|" + v + "|00007_ARENA|Killed_3|3",
        "fail|" + v + "|00003_|Killed_0|6",
    };
    EXPECT_EQ(log.calls, want);
}

TEST_F(AnalyticsTrackerTest, ALaterCopyDestroysItselfWithoutInitializingAgain) {
    AnalyticsTracker* first = MakeTracker("Boot");
    eng::SceneObject* copyObject = world.engine.CreateObject("Copy");
    copyObject->AddComponent<AnalyticsTracker>();
    world.RunFrames(2);
    EXPECT_EQ(AnalyticsTracker::instance(), first);
    EXPECT_EQ(world.engine.FindAll<AnalyticsTracker>().size(), 1u);
    AnalyticsTracker::TrackLevelStart(1, "A");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"init", "start|" + eng::App::Version() + "|00001_A"}));
}

TEST_F(AnalyticsTrackerTest, TheInstanceGoesWithItsObject) {
    AnalyticsTracker* tracker = MakeTracker();
    eng::Destroy(tracker);
    world.RunFrames(1);
    EXPECT_EQ(AnalyticsTracker::instance(), nullptr);
    SendAll();
    EXPECT_EQ(log.calls, std::vector<std::string>{"init"});
}

}  // namespace
