/*
 * Picks and requests levels from levelsNames, with progress kept in the profile. LoadCurrentLevel
 * reports a start and requests the scene at the stored index, unless the settings name another
 * level. SelectNextLevel reports a finish and moves the stored index but loads nothing, so a load
 * has to follow. Levels come in list order until the highest one reached is the last; after that
 * they are drawn from a pool of names stored as comma-separated text. Both reports send
 * eventParameters, which must be filled first.
 */
#include "game/flow/level_selector.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/flow/game_settings.h"
#include "game/flow/profile.h"
#include "platform/services/services.h"

namespace game {

namespace {

constexpr size_t kLastLevelsKept = 6;
constexpr const char* kSky = "sky";
constexpr const char* kWater = "water";

// An empty pool gives no parts, not one empty name. Empty parts inside the text are kept, so
// "A,,B" gives three; DrawFromPool drops those that match no level.
std::vector<std::string> SplitPool(const std::string& pool) {
    std::vector<std::string> out;
    if (pool.empty()) return out;
    size_t start = 0;
    while (true) {
        size_t comma = pool.find(',', start);
        out.push_back(pool.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// The inverse of SplitPool as long as no name contains a comma; a level name with one would come
// back as two parts.
std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "," : "") + parts[i];
    return out;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

}  // namespace

int LevelSelector::IndexOf(const std::string& name) const {
    auto it = std::find(levelsNames.begin(), levelsNames.end(), name);
    return it == levelsNames.end() ? -1 : int(it - levelsNames.begin());
}

// Returns -1 only for an empty list; any other result is a valid index into levelsNames. Without a
// profile the first level stands in.
int LevelSelector::CurrentIndex() const {
    const int n = int(levelsNames.size());
    if (n == 0) return -1;
    Profile* p = profile.get();
    if (!p) return 0;
    const int32_t stored = p->currentLevelIndex();
    if (stored >= 0 && stored < n) return stored;
    // With 14 levels and a highest level of 20 the fallback is 13; a negative highest level gives
    // 0.
    const int fallback = std::clamp(p->maxLevelIndex(), 0, n - 1);
    eng::Log::Warning("level selection: the stored level ", stored, " is not in the list of ", n,
                      " levels; going on with level ", fallback);
    // Although the method is const, it writes the repaired index back to the profile, so even a
    // plain query can change stored progress.
    p->SetCurrentLevelIndex(fallback);
    return fallback;
}

std::string LevelSelector::currentLevelName() const {
    const int i = CurrentIndex();
    if (i < 0) return "";
    const std::string& entry = levelsNames[size_t(i)];
    // Only the first underscore cuts: "Level11_CITY_01" becomes "CITY_01". A name without one is
    // used whole.
    const size_t cut = entry.find('_');
    return cut == std::string::npos ? entry : entry.substr(cut + 1);
}

int32_t LevelSelector::currentLevelNumber() const {
    Profile* p = profile.get();
    // Counts completed levels, not the position in the list, so it can pass the list's length; it
    // is at least 1 even without a profile.
    return std::max<int32_t>(1, Profile::Incremented(p ? p->completedLevelsTotal() : 0));
}

void LevelSelector::FillEventParameters() {
    const int i = CurrentIndex();
    Profile* p = profile.get();
    eventParameters.clear();
    // An empty list reports 0 rather than -1. The number is the zero-based list index, unlike
    // currentLevelNumber.
    eventParameters.emplace_back("level_number", std::to_string(std::max(i, 0)));
    eventParameters.emplace_back("level_name", i >= 0 ? levelsNames[size_t(i)] : std::string());
    eventParameters.emplace_back("level_count", std::to_string(p ? p->completedLevelsTotal() : 0));
}

void LevelSelector::ReportLevelEvent(const std::string& eventName) {
    eng::Services::Stats().ReportEvent(eventName, eventParameters);
}

void LevelSelector::RequestLoad(const std::string& sceneName) {
    eng::Engine* engine = eng::Engine::Current();
    eng::SceneSource* scenes = engine ? engine->GetSceneSource() : nullptr;
    // Checked before the request, so a listed name without a scene leaves the running scene in
    // place.
    if (!scenes || !scenes->SceneExists(sceneName)) {
        eng::Log::Error("level selection: the level '", sceneName, "' has no scene; staying on '",
                        engine ? engine->ActiveSceneName() : std::string(), "'");
        return;
    }
    engine->RequestSceneLoad(sceneName);
}

// Case-sensitive, and the first entry containing the text wins, so list order matters for short
// names. True means that a name matched, even if RequestLoad then found no scene for it.
bool LevelSelector::LoadTargetLevel(const std::string& namePart) {
    for (const std::string& entry : levelsNames)
        if (entry.find(namePart) != std::string::npos) {
            RequestLoad(entry);
            return true;
        }
    return false;
}

void LevelSelector::LoadCurrentLevel() {
    eng::Services::Stats().Flush();
    FillEventParameters();
    ReportLevelEvent("level_start");

    GameSettings* settings = GameSettings::instance();
    const std::string override = settings ? eng::EnumName(settings->levelName) : "none";
    if (!override.empty() && Lower(override) != "none") {
        if (LoadTargetLevel(override)) return;
        // A name that matches no entry would leave the game on the boot scene.
        eng::Log::Warning("level selection: no level in the list is named like '", override,
                          "'; loading the current level instead");
    }
    const int i = CurrentIndex();
    if (i < 0) {
        eng::Log::Error("level selection: the level list is empty; nothing to load");
        return;
    }
    RequestLoad(levelsNames[size_t(i)]);
    if (Profile* p = profile.get()) p->SetActiveEnvironment(kSky);
}

// Draws uniformly among the pool's entries that qualify, which is what drawing again until one
// qualifies would give, but always ends: names the list no longer has leave the pool, the rule
// against the last six gives way when nothing else is left, and a pool with no usable entry is
// refilled once.
int LevelSelector::DrawFromPool(const std::list<int32_t>& lastLevels) {
    // Needs a profile and a non-empty level list; SelectNextLevel checks both before calling.
    Profile& p = *profile.get();
    std::vector<std::string> entries;
    std::vector<int> indices;
    // Keeps entries and indices in step: position k in both stands for the same level.
    auto take = [&](const std::string& pool) {
        entries.clear();
        indices.clear();
        for (std::string& e : SplitPool(pool)) {
            const int index = IndexOf(e);
            if (index < 0) continue;
            entries.push_back(std::move(e));
            indices.push_back(index);
        }
    };
    auto refill = [&] {
        // Each refill counts as one more loop, which SelectNextLevel reads when it chooses the
        // environment.
        p.SetArenasLoop(Profile::Incremented(p.arenasLoop()));
        take(Join(levelsNames));
    };
    const std::string stored = p.levelsPool();
    if (stored.empty()) refill();
    else {
        take(stored);
        if (entries.empty()) refill();
    }

    std::vector<size_t> eligible;
    for (size_t k = 0; k < entries.size(); ++k)
        if (std::find(lastLevels.begin(), lastLevels.end(), indices[k]) == lastLevels.end()) eligible.push_back(k);
    if (eligible.empty())
        for (size_t k = 0; k < entries.size(); ++k) eligible.push_back(k);

    const size_t pick = eligible[size_t(eng::Random::Range(int(eligible.size())))];
    const int index = indices[pick];
    // The drawn level leaves the pool, so it cannot be drawn from it again before a refill. Taking
    // the last entry stores an empty pool, and the next draw refills it.
    entries.erase(entries.begin() + std::ptrdiff_t(pick));
    p.SetLevelsPool(Join(entries));
    return index;
}

void LevelSelector::SelectNextLevel() {
    eng::Services::Stats().Flush();
    // Filled and reported before anything moves, so the event describes the level just finished.
    FillEventParameters();
    ReportLevelEvent("level_finish");
    Profile* p = profile.get();
    const int n = int(levelsNames.size());
    if (!p || n == 0) return;  // nowhere to go: the current level stays

    const std::string name = currentLevelName();
    p->SetLevelsTotalAt(name, Profile::Incremented(p->GetLevelsTotalAt(name)));

    std::list<int32_t> last = p->GetLastLevels();
    // A shorter list can leave old indices beyond its end; they are dropped here so that they take
    // no place among the six kept.
    last.remove_if([n](int32_t i) { return i < 0 || i >= n; });

    std::string environment;
    int next = 0;
    // With 14 levels, a highest level of 12 leads on to 13, the last; from then on this test fails
    // and the pool decides.
    if (p->maxLevelIndex() < n - 1) {
        next = std::max(0, Profile::Incremented(p->maxLevelIndex()));
        p->SetMaxLevelIndex(next);
        // An empty pool makes the first draw after the in-order levels start from the full list.
        p->SetLevelsPool("");
        environment = kWater;
    } else {
        next = DrawFromPool(last);
        // Must come after DrawFromPool, which may just have raised the loop count. Loop 2 always
        // gets the sky; the others get either environment at about even odds.
        if (p->arenasLoop() == 2) environment = kSky;
        else environment = eng::Random::Value01() <= 0.5f ? kSky : kWater;
    }
    p->SetCurrentLevelIndex(next);
    p->SetActiveEnvironment(environment);
    // Newest first, so trimming from the back forgets the oldest: a seventh entry pushes out the
    // one from six levels earlier.
    last.push_front(next);
    while (last.size() > kLastLevelsKept) last.pop_back();
    p->SetLastLevels(last);
    p->SetCompletedLevelsTotal(Profile::Incremented(p->completedLevelsTotal()));
}

void LevelSelector::OnQuit() { eng::Services::Stats().Flush(); }

ENG_COMPONENT(LevelSelector);

}  // namespace game
