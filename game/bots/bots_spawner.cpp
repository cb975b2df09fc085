/*
 * Takes the scene's bots from hidden to playing. OnStart collects and hides them, SpawnBots gives
 * the hidden bots a label, a place and a colour, and the routine it starts waits before each one
 * and switches it on through Activate. LetBotsMove may come before, during or after the releases:
 * botsMayMove covers the bots still to come, releasedBots those already in. The used names and
 * points carry over from one pick to the next, which keeps labels distinct and spreads the bots
 * out.
 */
#include "game/bots/bots_spawner.h"

#include <algorithm>
#include <limits>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "game/flow/game_settings.h"

namespace game {

ENG_COMPONENT(BotsSpawner);

namespace {

std::string LabelText(int flag, const std::string& name) {
    return "<sprite=\"flags\" index=" + std::to_string(flag) + "> " + name;
}

}  // namespace

// The pointer is looked up again on each call while it is still empty, so settings that turn up
// after OnStart are picked up; once found it is kept.
const GameSettings& BotsSpawner::Settings() {
    if (!settings) settings = GameSettings::instance();
    // Without the settings resource the compiled-in defaults still give a playable match.
    static const GameSettings defaults;
    return settings ? *settings : defaults;
}

void BotsSpawner::OnStart() {
    settings = GameSettings::instance();
    for (BotCharacter* bot : eng::Scene::FindAll<BotCharacter>()) bots.emplace_back(bot);
    for (SpawnPoint* point : eng::Scene::FindAll<SpawnPoint>()) spawnPoints.emplace_back(point);
    for (const auto& bot : bots) bot->object().SetActive(false);
}

bool BotsSpawner::IsUsed(const eng::Ref<SpawnPoint>& point) const {
    return std::find(usedSpawnPoints.begin(), usedSpawnPoints.end(), point) != usedSpawnPoints.end();
}

bool BotsSpawner::IsNameUsed(const std::string& name) const {
    return std::find(usedBotNames.begin(), usedBotNames.end(), name) != usedBotNames.end();
}

void BotsSpawner::SpawnBots() {
    // No colour index is -1, so without a profile the skip below never applies.
    const int playerColor = profile ? profile->playerColor() : -1;
    const std::string environment = profile ? profile->activeEnvironment() : std::string();
    const int colorsTotal = config ? config->characterColorsTotal() : 0;

    std::vector<eng::Ref<BotCharacter>> placed;
    placed.reserve(bots.size());
    int colorIndex = 0;
    for (const auto& ref : bots) {
        BotCharacter* bot = ref.get();
        if (!bot) continue;
        // Checked before the name is drawn, so a bot left out uses up no name and no flag.
        const bool anyPoint =
            std::any_of(spawnPoints.begin(), spawnPoints.end(), [](const auto& p) { return bool(p); });
        if (!anyPoint) {
            if (!noSpawnPointWarned_) {
                noSpawnPointWarned_ = true;
                eng::Log::Warning("bots spawner '", object().Name(), "' has no spawn point; its bots stay out of play");
            }
            continue;
        }

        // With 4 colours and the player on 2, the bots get 0, 1, 3, 0, 1, 3 and so on; a player on
        // the last colour pushes the index to 4, which the next line wraps to 0.
        if (colorIndex == playerColor) ++colorIndex;
        if (colorIndex >= colorsTotal) colorIndex = 0;

        const std::string label = PickBotName();
        if (CharacterName* name = bot->characterName.get()) name->Set(label);
        if (const std::optional<eng::Vec3> at = PickSpawnPosition()) bot->transform().SetPosition(*at);

        if (colorsTotal > 0) bot->SetColor(config->GetCharacterColorAt(colorIndex, environment));
        ++colorIndex;
        if (profile) bot->SetEnvironment(environment);
        // The wrap must come before the next skip test: with 4 colours and the player on 0, index
        // 4 becomes 0 here and the next bot moves on to 1. Left at 4, it would pass that test and
        // then wrap onto the player's colour.
        if (colorIndex >= colorsTotal) colorIndex = 0;
        placed.push_back(ref);
    }
    StartRoutine(CreateSpawnBotsRoutine(std::move(placed)));
}

void BotsSpawner::LetBotsMove() {
    botsMayMove = true;
    for (const auto& ref : releasedBots)
        if (BotCharacter* bot = ref.get()) bot->LetMove();
}

std::string BotsSpawner::PickBotName() {
    std::vector<const std::string*> distinct;
    distinct.reserve(botNames.size());
    for (const std::string& name : botNames)
        if (std::none_of(distinct.begin(), distinct.end(), [&](const std::string* d) { return *d == name; }))
            distinct.push_back(&name);

    std::vector<const std::string*> fresh;
    fresh.reserve(distinct.size());
    for (const std::string* name : distinct)
        if (!IsNameUsed(*name)) fresh.push_back(name);

    std::string name;
    if (!fresh.empty()) {
        name = *fresh[size_t(eng::Random::Range(int(fresh.size())))];
    } else {
        // The pool is spent: a numbered copy of a drawn name. The search ends within as many
        // steps as names were given, since each given name blocks one number at most.
        const std::string base = distinct.empty() ? std::string("Bot")
                                                  : *distinct[size_t(eng::Random::Range(int(distinct.size())))];
        for (int n = distinct.empty() ? 1 : 2;; ++n) {
            name = base + " " + std::to_string(n);
            if (!IsNameUsed(name)) break;
        }
    }
    // Stored without the flag, because IsNameUsed compares bare names.
    usedBotNames.push_back(name);

    const int flag = flagsProvider ? flagsProvider->GetNextUnusedFlag() : 0;
    return LabelText(flag, name);
}

std::optional<eng::Vec3> BotsSpawner::PickSpawnPosition() {
    const float safeRadius = Settings().userCharacterSafeRadius;
    const UserCharacter* user = userCharacter.get();
    // Without the player nothing needs keeping clear, so every point counts as far enough.
    auto distanceToPlayer = [&](const SpawnPoint& p) {
        return user ? eng::Distance(user->transform().Position(), p.position())
                    : std::numeric_limits<float>::infinity();
    };

    // The three lists nest: safe lies within unused, unused within live. With a radius of 10 and
    // unused points at 3 and 6 from the player, safe stays empty and the point at 6 is taken.
    std::vector<eng::Ref<SpawnPoint>> safe, unused, live;
    for (const auto& point : spawnPoints) {
        if (!point) continue;
        live.push_back(point);
        if (IsUsed(point)) continue;
        unused.push_back(point);
        if (distanceToPlayer(*point) >= safeRadius) safe.push_back(point);
    }
    if (live.empty()) return std::nullopt;

    auto farthest = [&](const std::vector<eng::Ref<SpawnPoint>>& points) {
        // The list must not be empty here. The first of equals wins, so without a player, when
        // every distance is infinite, that is the first point.
        return *std::max_element(points.begin(), points.end(), [&](const auto& a, const auto& b) {
            return distanceToPlayer(*a) < distanceToPlayer(*b);
        });
    };
    eng::Ref<SpawnPoint> chosen;
    if (!safe.empty()) chosen = safe[size_t(eng::Random::Range(int(safe.size())))];
    else if (!unused.empty()) chosen = farthest(unused);
    else chosen = farthest(live);

    if (!IsUsed(chosen)) usedSpawnPoints.push_back(chosen);
    return chosen->position();
}

// The list comes by value because the routine runs on after SpawnBots has returned. An empty list
// skips the waits, and V1 still scatters its blocks.
eng::Routine BotsSpawner::CreateSpawnBotsRoutine(std::vector<eng::Ref<BotCharacter>> botsToRelease) {
    for (size_t releaseIndex = 0; releaseIndex < botsToRelease.size(); ++releaseIndex) {
        eng::Ref<BotCharacter> currentBot = botsToRelease[releaseIndex];
        // A bot taken away before its turn needs no delay of its own.
        if (!currentBot) continue;
        const GameSettings& s = Settings();
        co_await eng::WaitSeconds(eng::Random::Value(s.minBotsSpawnCooldown, s.maxBotsSpawnCooldown));
        // Looked up again, since the bot may have been destroyed during the wait.
        if (BotCharacter* bot = currentBot.get()) Activate(bot);
    }
    botsToRelease.clear();
    if (Settings().gamePlayVersion == GamePlayVersion::V1) {
        if (BlocksSpawner* blocks = blocksSpawner.get()) blocks->SpawnBlocks();
    }
}

void BotsSpawner::Activate(BotCharacter* bot) {
    const GameSettings& s = Settings();
    eng::Ref<BotCharacter> ref(bot);
    bot->ShowName(true);
    bot->object().SetActive(true);
    // Should switching the object on destroy the bot, the weak handle is empty and the raw pointer
    // must not be used again.
    if (!ref) return;
    if (s.gamePlayVersion == GamePlayVersion::V2) bot->FillStack(s.charactersInitialBlocksAmount);
    bot->transform().SetRotation(eng::Quat::Euler(0.0f, eng::Random::Value(0.0f, 360.0f), 0.0f));
    // Listed even while movement is still held back, so that LetBotsMove finds the bot later.
    if (std::find(releasedBots.begin(), releasedBots.end(), ref) == releasedBots.end()) releasedBots.push_back(ref);
    if (botsMayMove) bot->LetMove();
}

}  // namespace game
