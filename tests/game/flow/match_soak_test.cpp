// Many whole matches from boot, each seeded by its index, in a fresh world over a fresh saved
// store, played by a wandering finger that takes or lets go the revive offers: every one must
// end, won or lost, within five minutes of game time, with nothing wrong in the log. The
// matches are dealt out over shards so that the test runner can play them side by side; the
// sanitizer build plays a few only, as it runs many times slower.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/time.h"
#include "game/flow/game_settings.h"
#include "platform/services/service_recorder.h"
#include "platform/services/services.h"
#include "support/harness.h"
#include "support/saved_prefs.h"
#include "support/services_fixture.h"
#include "support/wandering_match.h"

namespace {

#ifdef ARENA_SANITIZED_BUILD
constexpr int kMatches = 8;
constexpr int kShards = 2;
#else
constexpr int kMatches = 200;
constexpr int kShards = 10;
#endif
constexpr double kLimitSeconds = 5 * 60;

struct Totals {
    int played = 0, won = 0, lost = 0, offers = 0, taken = 0, bestLostPlace = 0;
    double longest = 0;
    int longestSeed = -1;

    void Add(int seed, const test::WanderingMatch::Outcome& o) {
        ++played;
        if (o.ended) ++(o.won ? won : lost);
        if (o.ended && !o.won && o.place > 0) bestLostPlace = bestLostPlace ? std::min(bestLostPlace, o.place) : o.place;
        offers += o.offers;
        taken += o.taken;
        if (o.seconds > longest) longest = o.seconds, longestSeed = seed;
    }
    std::string Describe() const {
        std::ostringstream s;
        s << played << " matches: " << won << " won, " << lost << " lost (best place " << bestLostPlace << "); revive offers " << offers << ", taken "
          << taken << "; longest " << longest << " s (seed " << longestSeed << ")";
        return s.str();
    }
};

class GameMatchSoak : public test::ServicesTest, public ::testing::WithParamInterface<int> {};

TEST_P(GameMatchSoak, EveryWanderingMatchEndsInTimeWithACleanLog) {
    Totals totals;
    std::string faults;
    for (int seed = GetParam(); seed < kMatches; seed += kShards) {
        eng::Services::Reset();
        eng::MainThreadQueue::Clear();
        auto record = eng::ServiceRecorder::InMemory();
        eng::Services::InstallRecorder(record.get());
        test::SavedPrefs prefs;
        test::LogCapture log;
        test::WanderingMatch::Outcome outcome;
        bool booted = false;
        {
            test::World world{ARENA_SOURCE_ASSETS, double(eng::Time::FixedDelta())};
            test::WanderingMatch match{world.engine, uint32_t(seed)};
            booted = match.Boot();
            if (booted) outcome = match.Play(kLimitSeconds);
        }
        game::GameSettings::ForgetInstance();
        eng::Services::Reset();
        totals.Add(seed, outcome);

        std::ostringstream fault;
        if (!booted) fault << " the level never came up with its match;";
        else if (!outcome.ended) fault << " no results after " << outcome.seconds << " s;";
        for (const auto& line : log.lines)
            if (line.level == eng::LogLevel::Error) fault << " error: " << line.text << ";";
        if (!fault.str().empty()) faults += "\n  seed " + std::to_string(seed) + ":" + fault.str();
    }
    RecordProperty("totals", totals.Describe());
    EXPECT_TRUE(faults.empty()) << totals.Describe() << faults;
    EXPECT_GT(totals.played, 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, GameMatchSoak, ::testing::Range(0, kShards));

}  // namespace
