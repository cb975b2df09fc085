// The rank panel of the home screen: one star per rank, each with its level number. Shown with
// what was on screen last time and what holds now, it animates the difference once:
//   - first show, or the same rank: the panel goes to the rank's state and the star's label
//     takes the level (animating it when only the level went up);
//   - another rank: the old star reads "1" and the panel sits on the old rank while the
//     effects play; at their end the new star takes its level and the panel plays the
//     transition named by the old and the new rank joined ("Bronze" + "Silver").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "game/ui/rank_level_label.h"
#include "game/ui/ranks_stars_animator.h"

namespace game {

// The star standing for one rank, set in the scene.
class RankStar {
public:
    std::string rankName;
    eng::Ref<RankLevelLabel> rankLevel;

    static void Describe(eng::Fields<RankStar>& f) {
        f.Field("rankName", &RankStar::rankName).Field("rankLevel", &RankStar::rankLevel);
    }
};

class RankInfoPanel;

// What one ShowFor needs again when the rank-change effects end; the callback handed to the
// effects keeps it alive until then.
class RankChangeContext {
public:
    std::string newRank;
    std::string oldRank;
    RankStar newStar;
    std::string newLevel;
    eng::Ref<RankInfoPanel> owner;

    bool MatchesNewRank(const RankStar& star) const { return star.rankName == newRank; }
    bool MatchesOldRank(const RankStar& star) const { return star.rankName == oldRank; }
    void OnRankChangeEffectsFinished();
};

class RankInfoPanel : public eng::Component {
public:
    // ---- set in the scene ----
    std::vector<RankStar> stars;  // a rank no star carries is shown on the first star
    eng::Ref<RanksStarsAnimator> starsAnimators;

    // Taken at creation from the panel's own object.
    eng::Ref<eng::Animator> animator;

    // Levels are decimal text; oldRank is empty and oldLevel "0" when nothing was shown before.
    // Without any star there is nothing to show, and nothing happens.
    void ShowFor(const std::string& oldRank, const std::string& oldLevel, const std::string& newRank,
                 const std::string& newLevel);

    void OnCreate() override;

    static void Describe(eng::Fields<RankInfoPanel>& f) {
        f.Field("stars", &RankInfoPanel::stars).Field("starsAnimators", &RankInfoPanel::starsAnimators);
    }

private:
    friend class RankChangeContext;
    // The trigger takes effect at once, before the frame is drawn.
    void SetTriggerAndAdvance(const std::string& trigger);
    void SetTrigger(const std::string& trigger);
};

}  // namespace game
