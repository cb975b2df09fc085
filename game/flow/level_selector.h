// Which level scene the game plays, and in which environment. The levels run in list order
// first (the campaign); after the last one every win draws the next level from a pool that
// holds each level once per pass and never offers one of the six chosen most recently.
//
// Every piece of progress lives in the profile, so the selector of the boot scene and the one
// of each level scene agree without passing anything between scenes. Stored values are read
// with bounds: an index past the list (a list that shrank since it was stored) falls back to
// the furthest level reached that still exists, names the list no longer has are dropped from
// the pool, and counters saturate instead of wrapping. A draw always ends, whatever the pool
// and the list hold.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "game/flow/profile.h"
#include "platform/services/app_stats.h"

namespace game {

class LevelSelector : public eng::Component {
public:
    std::vector<std::string> levelsNames;  // level scene names, campaign order
    eng::Ref<Profile> profile;
    eng::EventParams eventParameters;  // refilled before each level event

    // Reports "level_start" and loads the current level (or the settings' level override).
    void LoadCurrentLevel();
    // After a won match: reports "level_finish", counts the win and chooses the next level and
    // its environment. Loads nothing.
    void SelectNextLevel();
    // Loads the first level whose name contains namePart; false when none does.
    bool LoadTargetLevel(const std::string& namePart);

    // The current level's name: its scene name after the first "_".
    std::string currentLevelName() const;
    // Matches won so far, plus one.
    int32_t currentLevelNumber() const;
    void ReportLevelEvent(const std::string& eventName);

    void OnQuit() override;

    static void Describe(eng::Fields<LevelSelector>& f) {
        f.Field("levelsNames", &LevelSelector::levelsNames).Field("profile", &LevelSelector::profile);
    }

private:
    // The stored index within [0, levelsNames.size()), written back when it had to move; -1
    // for an empty list.
    int CurrentIndex() const;
    void FillEventParameters();
    // The pool draw: an index of levelsNames and the pool left after it.
    int DrawFromPool(const std::list<int32_t>& lastLevels);
    int IndexOf(const std::string& name) const;
    void RequestLoad(const std::string& sceneName);
};

}  // namespace game
