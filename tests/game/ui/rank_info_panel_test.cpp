// The rank panel's three paths (first show or no change, a new level of the same rank, another
// rank) seen frame by frame through tiny animators: the panel's state, the stars' numbers
// before and after the effects, and the effects object shown only while effects play.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "game/ui/rank_info_panel.h"
#include "game/ui/rank_level_label.h"
#include "game/ui/ranks_stars_animator.h"
#include "support/harness.h"
#include "support/rank_panel.h"

namespace {

// The order fixes each star's index, and the constants below must follow it. Summaries list the
// stars in the same order, so "At Silver: ? 2 ?" puts the 2 on Silver's star.
const std::vector<std::string> kRanks = {"Bronze", "Silver", "Gold"};
constexpr size_t kBronze = 0, kSilver = 1, kGold = 2;

using test::Timeline;

// Gives each test a world without a scene and a way to build panels in it. Time advances a
// sixtieth of a second per frame, so a frame count passed to Timeline divided by 60 is its length
// in seconds.
class GameRankInfoPanel : public ::testing::Test {
protected:
    // The one frame lets the new panel, labels and animators start before a test calls them.
    test::RankPanelRig MakePanel() {
        test::RankPanelRig rig = test::MakeRankPanel(world.engine, kRanks);
        world.RunFrames(1);
        return rig;
    }
    static std::string Everything(const test::RankPanelRig& rig) { return rig.Summary(); }
    test::World world{"", 1.0 / 60.0};
};

// ShowFor takes the old rank and level, then the new ones. An empty old rank or an old level of
// "0" means nothing was shown before, so there is no change to animate even though the values
// differ.
TEST_F(GameRankInfoPanel, AFirstShowOrAnUnchangedRankGoesToItsStateAndShowsTheLevelAtOnce) {
    const struct Case {
        const char* what;
        const char* oldRank;
        const char* oldLevel;
        const char* newRank;
        const char* newLevel;
        const char* shown;  // Everything() before any frame, and for a second after
    } cases[] = {
        {"first show ever", "", "0", "Silver", "2", "At Silver: ? 2 ?"},
        {"same rank and level", "Gold", "4", "Gold", "4", "At Gold: ? ? 4"},
        {"same rank, nothing shown before", "Silver", "0", "Silver", "3", "At Silver: ? 3 ?"},
        {"a rank no star carries lands on the first star", "", "0", "Diamond", "7", "Empty: 7 ? ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::RankPanelRig rig = MakePanel();
        rig.panel->ShowFor(c.oldRank, c.oldLevel, c.newRank, c.newLevel);
        // Timeline adds an entry only when the reading changes, so an expected text without " > "
        // also says that all the following frames looked the same.
        EXPECT_EQ(Timeline(world, [&] { return Everything(rig); }, 60), c.shown)
            << "the trigger takes effect before the frame is drawn and nothing plays after";
        // The effects object is not part of the panel and has to be destroyed separately. The
        // frame after it lets both go before the next case builds its own.
        world.engine.Destroy(&rig.panel->object());
        world.engine.Destroy(&rig.EffectsObject());
        world.RunFrames(1);
    }
}

TEST_F(GameRankInfoPanel, ANewLevelOfTheSameRankKeepsTheOldNumberUntilTheLabelsAnimationSwapsIt) {
    test::RankPanelRig rig = MakePanel();
    game::RankLevelLabel* silver = rig.labels[kSilver];
    rig.panel->ShowFor("Silver", "2", "Silver", "3");
    EXPECT_EQ(rig.PanelState(), "At Silver");
    EXPECT_EQ(silver->pendingLevel, "3");
    EXPECT_TRUE(rig.effects->onEffectsFinished) << "the label waits for the effects";

    // A negative value means the swap has not been seen yet. The sampling function below fills it
    // in on the first reading of "3" and leaves it alone after that.
    double swappedAt = -1;
    const double start = eng::Time::Now();
    auto look = [&] {
        if (swappedAt < 0 && rig.Reads(kSilver) == "3") swappedAt = eng::Time::Now() - start;
        return rig.Reads(kSilver) + (rig.EffectsPlaying() ? " fx" : "") + " " +
               silver->GetComponent<eng::Animator>()->CurrentStateName();
    };
    EXPECT_EQ(Timeline(world, look, 90), "2 fx Still > 2 Pop > 3 Pop")
        << "the effects play over the old number, then the label pops and changes mid-pop";
    // The two stages run one after the other, so their lengths add up. Two and a half frames,
    // about 0.042 seconds, allow for each handover waiting for a frame.
    EXPECT_NEAR(swappedAt, test::kEffectsSeconds + test::kSwapSeconds, 2.5 / 60.0);
    EXPECT_FALSE(rig.effects->onEffectsFinished);
    EXPECT_EQ(rig.Reads(kBronze) + rig.Reads(kGold), "??") << "the other stars are left alone";
}

// ShowFor puts the old star back to "1" at once but leaves the new star's number until the effects
// end. From Bronze 3 and Silver 5, a change to Silver 2 reads "1 5 ?" during the effects and "1 2
// ?" after them. The third star is not involved and keeps its "?".
TEST_F(GameRankInfoPanel, ARankChangeRestartsTheOldStarAndPlaysTheJoinedTransitionAfterTheEffects) {
    const struct Case {
        const char* what;
        const char* oldRank;
        const char* newRank;
        const char* timeline;
    } cases[] = {
        // The joined trigger is set when the effects end and is taken by the panel's next
        // update: for one frame the panel still sits on the old rank with the new number shown.
        {"Bronze to Silver", "Bronze", "Silver", "At Bronze: 1 5 ? fx > At Bronze: 1 2 ? > Bronze to Silver: 1 2 ?"},
        {"Silver to Gold", "Silver", "Gold", "At Silver: 3 1 ? fx > At Silver: 3 1 2 > Silver to Gold: 3 1 2"},
        {"an old rank no star carries restarts the first star", "Iron", "Silver", "Empty: 1 5 ? fx > Empty: 1 2 ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::RankPanelRig rig = MakePanel();
        // Equal old and new numbers appear at once without effects, which gives the stars known
        // values to start from.
        rig.labels[kBronze]->Set("3", "3");
        rig.labels[kSilver]->Set("5", "5");
        ASSERT_FALSE(rig.EffectsPlaying());
        rig.panel->ShowFor(c.oldRank, "3", c.newRank, "2");
        bool joinedSeenLatched = false;
        // The transition's trigger is named by the old rank followed directly by the new one, such
        // as "BronzeSilver".
        const std::string joined = std::string(c.oldRank) + c.newRank;
        auto look = [&] {
            if (!rig.EffectsPlaying() && rig.panelAnimator->GetBool(joined)) joinedSeenLatched = true;
            return Everything(rig);
        };
        EXPECT_EQ(Timeline(world, look, 90), c.timeline);
        // "IronSilver" is no parameter of the animator, so in that case the panel stays in "Empty"
        // and there is no trigger to look for.
        if (rig.panelAnimator->HasParameter(joined)) {
            EXPECT_TRUE(joinedSeenLatched) << "set, not advanced at once";
        }
        EXPECT_FALSE(rig.effects->onEffectsFinished);
        world.engine.Destroy(&rig.panel->object());
        world.engine.Destroy(&rig.EffectsObject());
        world.RunFrames(1);
    }
}

TEST_F(GameRankInfoPanel, WithoutEffectsOrStarsThePanelStillEndsInAConsistentState) {
    {
        SCOPED_TRACE("no effects player: the change completes without waiting for one");
        test::RankPanelRig rig = MakePanel();
        // The panel and each label hold their own reference to the effects player, so all of them
        // have to be cleared.
        rig.panel->starsAnimators = nullptr;
        for (auto* label : rig.labels) label->starsAnimators = nullptr;
        rig.panel->ShowFor("Bronze", "1", "Silver", "4");
        EXPECT_EQ(Everything(rig), "At Bronze: 1 4 ?");
        EXPECT_TRUE(rig.panelAnimator->GetBool("BronzeSilver")) << "set at once, taken by the next update";
        world.RunFrames(1);
        EXPECT_EQ(Everything(rig), "Bronze to Silver: 1 4 ?");
        rig.panel->ShowFor("Gold", "1", "Gold", "2");
        EXPECT_EQ(Timeline(world, [&] { return Everything(rig); }, 40), "At Gold: 1 4 1 > At Gold: 1 4 2")
            << "the label's own animation still swaps the number";
        world.engine.Destroy(&rig.panel->object());
        world.engine.Destroy(&rig.EffectsObject());
    }
    {
        SCOPED_TRACE("no stars: nothing to show, nothing happens");
        test::RankPanelRig rig = MakePanel();
        rig.panel->stars.clear();
        // One call for a change of rank and one for a first show, as the two take different paths
        // through the panel.
        rig.panel->ShowFor("Bronze", "1", "Silver", "2");
        rig.panel->ShowFor("", "0", "Silver", "2");
        EXPECT_EQ(Timeline(world, [&] { return Everything(rig); }, 40), "Empty: ? ? ?");
    }
}

// There is room for one stored callback, so a second request made before the effects end replaces
// the first, and "first" is never heard.
TEST_F(GameRankInfoPanel, TheEffectsObjectShowsOnlyWhileEffectsPlayAndOnlyTheLatestCallerHearsTheEnd) {
    test::RankPanelRig rig = MakePanel();
    game::RanksStarsAnimator* fx = rig.effects;
    std::vector<std::string> heard;

    fx->EffectsFinished();
    EXPECT_FALSE(rig.EffectsPlaying()) << "an end with nothing stored still hides the effects";

    fx->ShowRankChangeEffects([&] { heard.push_back("first"); });
    fx->ShowRankLevelChangeEffects([&] { heard.push_back("second"); });
    EXPECT_TRUE(rig.EffectsPlaying());
    auto look = [&] {
        // The state name is empty before the animator's first update and again once its object is
        // hidden; "-" makes that visible in the timeline.
        const std::string& state = fx->animator->CurrentStateName();
        return (state.empty() ? std::string("-") : state) + (rig.EffectsPlaying() ? " fx" : "");
    };
    EXPECT_EQ(Timeline(world, look, 60), "- fx > Rank burst fx > Level burst fx > -")
        << "both triggers stay set until taken; the end hides the object, whose animator forgets its state";
    EXPECT_EQ(heard, (std::vector<std::string>{"second"}));

    // An end whose callback starts the next effect leaves that one playing, and it ends in turn.
    heard.clear();
    // The end must hide the object and clear the stored callback before it calls that callback. In
    // the other order the effect started here would be hidden at once, or its own callback lost.
    fx->ShowRankChangeEffects([&] {
        heard.push_back("rank");
        fx->ShowRankLevelChangeEffects([&] { heard.push_back("level"); });
    });
    ASSERT_TRUE(world.RunUntil([&] { return heard.size() == 1; }, 60));
    EXPECT_TRUE(rig.EffectsPlaying());
    ASSERT_TRUE(world.RunUntil([&] { return !rig.EffectsPlaying(); }, 60));
    EXPECT_EQ(heard, (std::vector<std::string>{"rank", "level"}));

    // By name, as the effects' animation reaches it.
    fx->ShowRankChangeEffects([&] { heard.push_back("by name"); });
    ASSERT_TRUE(eng::CallMethod(*fx, "EffectsFinished"));
    EXPECT_EQ(heard.back(), "by name");
    EXPECT_FALSE(rig.EffectsPlaying());
}

}  // namespace
