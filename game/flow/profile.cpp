/*
 * Turns saved values into preference-store keys and keeps the player's character in step with
 * those it shows. The plain getters and setters are a single store call, while the rank getters
 * compute their answer from the victory count through the config. Changing the name or colour also
 * updates a character that is present, and OnStart applies the saved colour, name and environment
 * when the component starts. The recent levels are stored as text and read back piece by piece,
 * dropping what does not parse.
 */
#include "game/flow/profile.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

#include "engine/ui/rich_text.h"
#include "platform/prefs/pref_store.h"

namespace game {

namespace {

// Changing a spelling here cuts players off from the value they already have: its getter then
// reads the default, as for a new player.
constexpr const char* kNameKey = "NAME";
constexpr const char* kColorKey = "COLOR";
constexpr const char* kPreviousRankKey = "PREV_RANK";
constexpr const char* kPreviousRankLevelKey = "PREV_RANK_LVL";
constexpr const char* kVictoriesKey = "VICTORIES";
constexpr const char* kMaxLevelKey = "MAX_LEVEL";
constexpr const char* kCurrentLevelKey = "CUR_LEVEL";
constexpr const char* kCompletedLevelsKey = "COMP_LEVELS";
constexpr const char* kLevelsPoolKey = "LEVELS_POOL";
constexpr const char* kEnvironmentKey = "ENV";
constexpr const char* kArenasLoopKey = "ARENAS_LOOP";
constexpr const char* kLastLevelsKey = "LAST_LEVELS";
constexpr const char* kLevelTotalSuffix = "_T";

constexpr const char* kDefaultName = "Nickname";
constexpr const char* kDefaultEnvironment = "sky";
constexpr const char* kUndefinedRank = "Undefined";
constexpr char kListSeparator = ',';

// A whole piece only: an optional "-", then digits, within 32 bits. from_chars alone would
// accept a number followed by anything.
std::optional<int32_t> ParseLevelIndex(std::string_view piece) {
    // An empty piece, as in the middle of "3,,5", yields no index.
    if (piece.empty() || piece.front() == '+') return std::nullopt;
    int32_t value = 0;
    const char* end = piece.data() + piece.size();
    auto [stop, error] = std::from_chars(piece.data(), end, value, 10);
    // "12x" reads as 12 but stops before the x, and "2147483648" gives an out-of-range error; both
    // are refused.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// Whether the stored index names a colour in the list the environment dresses from.
bool ColorAvailable(const Config& config, int32_t color, const std::string& environment) {
    if (color < 0 || color >= config.characterColorsTotal()) return false;
    // The sky has a colour list of its own, so the total alone does not decide. With a total of 12
    // and 10 sky colours, index 11 exists for "water" but not for "sky".
    if (environment == kDefaultEnvironment) return size_t(color) < config.characterSkyColors.size();
    return true;
}

}  // namespace

std::string Profile::playerName() const { return eng::Prefs::GetString(kNameKey, kDefaultName); }

void Profile::SetPlayerName(const std::string& name) {
    eng::Prefs::SetString(kNameKey, name);
    if (UserCharacter* user = userCharacter.get()) user->SetName(eng::RichText::Escape(name));
}

int32_t Profile::playerColor() const { return eng::Prefs::GetInt(kColorKey, 0); }

void Profile::SetPlayerColor(int32_t color) {
    const Config* c = config.get();
    // Without a config the valid range is unknown, so nothing is stored then either.
    if (!c || color < 0 || color >= c->characterColorsTotal()) return;
    eng::Prefs::SetInt(kColorKey, color);
    if (UserCharacter* user = userCharacter.get()) user->SetColor(c->GetCharacterColorAt(color, activeEnvironment()));
}

int32_t Profile::rankLevel() const {
    const Config* c = config.get();
    return c ? c->GetRankLevel(victoriesTotal()) : 0;
}

std::string Profile::rank() const {
    const Config* c = config.get();
    return c ? c->GetRankName(victoriesTotal()) : kUndefinedRank;
}

std::string Profile::previousRank() const { return eng::Prefs::GetString(kPreviousRankKey, ""); }
void Profile::SetPreviousRank(const std::string& rank) { eng::Prefs::SetString(kPreviousRankKey, rank); }

int32_t Profile::previousRankLevel() const { return eng::Prefs::GetInt(kPreviousRankLevelKey, 0); }
void Profile::SetPreviousRankLevel(int32_t level) { eng::Prefs::SetInt(kPreviousRankLevelKey, level); }

int32_t Profile::victoriesTotal() const { return eng::Prefs::GetInt(kVictoriesKey, 0); }
void Profile::SetVictoriesTotal(int32_t total) { eng::Prefs::SetInt(kVictoriesKey, total); }

int32_t Profile::maxLevelIndex() const { return eng::Prefs::GetInt(kMaxLevelKey, 0); }
void Profile::SetMaxLevelIndex(int32_t index) { eng::Prefs::SetInt(kMaxLevelKey, index); }

int32_t Profile::currentLevelIndex() const { return eng::Prefs::GetInt(kCurrentLevelKey, 0); }
void Profile::SetCurrentLevelIndex(int32_t index) { eng::Prefs::SetInt(kCurrentLevelKey, index); }

int32_t Profile::completedLevelsTotal() const { return eng::Prefs::GetInt(kCompletedLevelsKey, 0); }
void Profile::SetCompletedLevelsTotal(int32_t total) { eng::Prefs::SetInt(kCompletedLevelsKey, total); }

std::string Profile::levelsPool() const { return eng::Prefs::GetString(kLevelsPoolKey, ""); }
void Profile::SetLevelsPool(const std::string& pool) { eng::Prefs::SetString(kLevelsPoolKey, pool); }

std::string Profile::activeEnvironment() const { return eng::Prefs::GetString(kEnvironmentKey, kDefaultEnvironment); }
// Stores the choice without touching the character, which is given its environment in OnStart.
void Profile::SetActiveEnvironment(const std::string& environment) {
    eng::Prefs::SetString(kEnvironmentKey, environment);
}

int32_t Profile::arenasLoop() const { return eng::Prefs::GetInt(kArenasLoopKey, 1); }
void Profile::SetArenasLoop(int32_t loop) { eng::Prefs::SetInt(kArenasLoopKey, loop); }

int32_t Profile::GetLevelsTotalAt(const std::string& levelName) const {
    // A level "Arena_3" counts under "Arena_3_T", so a renamed level starts again from 0. None of
    // the fixed keys above ends in "_T", which keeps these counters from landing on one of them.
    return eng::Prefs::GetInt(levelName + kLevelTotalSuffix, 0);
}

void Profile::SetLevelsTotalAt(const std::string& levelName, int32_t total) {
    eng::Prefs::SetInt(levelName + kLevelTotalSuffix, total);
}

std::list<int32_t> Profile::GetLastLevels() const {
    const std::string text = eng::Prefs::GetString(kLastLevelsKey, "");
    std::list<int32_t> levels;
    // A view into text, which therefore has to stay alive and unchanged until the loop ends.
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t cut = rest.find(kListSeparator);
        if (auto index = ParseLevelIndex(rest.substr(0, cut))) levels.push_back(*index);
        // Must come before the removal below: npos + 1 wraps to 0, which would remove nothing and
        // repeat the last piece forever. "4,x,7" leaves the loop here with 4 and 7 in the list.
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    return levels;
}

void Profile::SetLastLevels(const std::list<int32_t>& levels) {
    std::string text;
    for (int32_t index : levels) {
        // A number's text is never empty, so an empty text means the first entry: 7, 2, 5 becomes
        // "7,2,5" with no comma at either end.
        if (!text.empty()) text += kListSeparator;
        text += std::to_string(index);
    }
    eng::Prefs::SetString(kLastLevelsKey, text);
}

void Profile::IncreaseRank() {}

// Compares before adding, because signed overflow is undefined behaviour and could not be detected
// afterwards.
int32_t Profile::Incremented(int32_t v) { return v == std::numeric_limits<int32_t>::max() ? v : v + 1; }

void Profile::OnStart() {
    UserCharacter* user = userCharacter.get();
    // Leaves before the colour check, so a scene without the character never rewrites the stored
    // colour.
    if (!user) return;
    const std::string environment = activeEnvironment();
    // A missing config skips the colour alone; the name and environment below are still applied.
    if (const Config* c = config.get()) {
        int32_t color = playerColor();
        if (!ColorAvailable(*c, color, environment)) {
            // Written back so that the home screen's steps start from a colour that exists.
            if (color != 0) eng::Prefs::SetInt(kColorKey, 0);
            color = 0;
        }
        user->SetColor(c->GetCharacterColorAt(color, environment));
    }
    user->SetName(eng::RichText::Escape(playerName()));
    user->SetEnvironment(environment);
}

ENG_COMPONENT(Profile);

}  // namespace game
