#include "bench/support/arena_run.h"

#include <cmath>
#include <fstream>
#include <string>

#include "engine/assets/asset_database.h"
#include "engine/assets/instantiate.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "game/arena/blocks_spawner.h"
#include "game/bots/blocks_targets_provider.h"
#include "game/bots/bot_character_input.h"
#include "game/bots/bots_spawner.h"
#include "game/bots/bots_targets_provider.h"
#include "game/character_parts/user_character.h"
#include "game/character_parts/user_character_input.h"
#include "game/characters/bot_character.h"
#include "game/characters/character_input.h"
#include "game/characters/character_kick.h"
#include "game/characters/character_physics.h"
#include "game/characters/kick_target.h"
#include "game/flow/core_game_entrance.h"
#include "game/flow/core_game_exit.h"
#include "game/flow/core_game_loop.h"
#include "game/flow/game_settings.h"

namespace bench {

namespace {

constexpr eng::Vec2 kPress{270, 480};

// Steers by engine time alone, so there is no state for Clear() to reset. At 1.6 radians per
// second a full circle takes about 3.9 s.
class CirclingInput final : public game::CharacterInput {
public:
    float phase = 0, rate = 1.6f;  // radians and radians per second
    eng::Vec3 movingDirection() override {
        float a = phase + rate * float(eng::Time::Now());
        return {std::cos(a), 0, std::sin(a)};
    }
    void Clear() override {}
};
class NoKick final : public game::CharacterKick {
public:
    std::shared_ptr<game::KickTarget> FindTarget() override { return nullptr; }
};

// Where rivals stand: the 15 of the game's own arena on their old spots, more on a finer grid
// over the whole floor.
eng::Vec3 RivalSpot(int i, int rivals) {
    // Rows of five: spot 7 is column 2, row 1, which is x 0, z 0.
    if (rivals <= 14) return {-3.0f + float(i % 5) * 1.5f, 0, -2.5f + float(i / 5) * 2.5f};
    const int columns = 6;
    // Rounds up, so a part-filled last row counts. 49 rivals need (49 + 5) / 6 = 9 rows, 10 / 8 =
    // 1.25 apart; spot 13 is then column 1, row 2, at x -2.25, z -2.5.
    const int rows = (rivals + columns - 1) / columns;
    return {-3.75f + float(i % columns) * 1.5f, 0, -5.0f + float(i / columns) * (10.0f / float(std::max(rows - 1, 1)))};
}

}  // namespace

ArenaRun::ArenaRun(ArenaScale scale) : scale_(scale), runtime_(std::make_unique<app::Runtime>(ARENA_SOURCE_ASSETS)) {}
ArenaRun::~ArenaRun() = default;

eng::Engine& ArenaRun::engine() { return runtime_->engine(); }

bool ArenaRun::Load() {
    eng::Engine& e = engine();
    game::GameSettings::ForgetInstance();
    // A fixed seed here and another for the block drops below, so runs of the same scale start
    // alike.
    eng::Random::Seed(7);
    if (!e.LoadSceneNow("Level01_ARENA")) return false;
    // The bench puts its own rivals in: the level's bots go, and so does their spawner, which
    // would hide every bot it finds on its first frame.
    for (auto* b : e.FindAll<game::BotCharacter>()) e.Destroy(&b->object());
    for (auto* s : e.FindAll<game::BotsSpawner>()) e.Destroy(&s->object());
    // The bench reloads on its own schedule: no match that ends and loads the level again.
    for (auto* m : e.FindAll<game::CoreGameEntrance>()) e.Destroy(&m->object());
    for (auto* m : e.FindAll<game::CoreGameLoop>()) e.Destroy(&m->object());
    for (auto* m : e.FindAll<game::CoreGameExit>()) e.Destroy(&m->object());
    const eng::SceneObject* bot = runtime_->assets().PrefabTemplate("BotCharacter");
    const eng::SceneObject* block = runtime_->assets().PrefabTemplate("Block");
    if (!bot || !block) return false;
    // Rivals are made under an inactive holder so that their stand-in brains are in place
    // before the character's components look for them.
    auto* holder = e.CreateObject("Rivals");
    holder->SetActive(false);
    // The player's own character, already in the level, makes up the total.
    const int rivals = scale_.characters - 1;
    for (int i = 0; i < rivals; ++i) {
        auto* r = eng::Instantiate(bot, holder);
        r->SetName("Rival" + std::to_string(i));
        r->transform().SetPosition(RivalSpot(i, rivals));
        if (!scale_.botBrains) {
            // Phases 0.9 radians apart keep the rivals from all running the same way.
            r->AddComponent<CirclingInput>()->phase = float(i) * 0.9f;
            r->AddComponent<NoKick>();
        }
    }
    holder->SetActive(true);
    auto* rivalsList = e.FindFirst<game::BotsTargetsProvider>();
    auto* blocksList = e.FindFirst<game::BlocksTargetsProvider>();
    if (scale_.botBrains && (!rivalsList || !blocksList)) return false;
    // Drops the entries for the level's own bots, destroyed above; the new rivals are added in the
    // loop below.
    if (rivalsList) rivalsList->targets.clear();
    for (int i = 0; i < holder->ChildCount(); ++i) {
        eng::SceneObject* r = holder->Child(i);
        auto* physics = r->GetComponent<game::CharacterPhysics>();
        if (!physics) return false;
        if (!scale_.botBrains) {
            // The prefab's own brain stays in place, unused: the stand-ins steer and kick.
            physics->input = r->GetComponent<CirclingInput>();
            physics->kick = r->GetComponent<NoKick>();
            continue;
        }
        // A brain reaches its targets by several paths, the input itself and its pursue and gather
        // behaviours, so each one has to be pointed at the lists.
        auto* input = r->GetComponent<game::BotCharacterInput>();
        if (!input || !input->pursueBehavior || !input->gatherBehavior) return false;
        input->targetsProvider = rivalsList;
        input->blocksTargetsProvider = blocksList;
        input->pursueBehavior->targetsProvider = rivalsList;
        input->gatherBehavior->targetsProvider = blocksList;
        rivalsList->targets.emplace_back(r->GetComponent<game::BotCharacter>());
    }
    eng::SeededRandom drop(11);
    for (int i = 0; i < scale_.freeBlocks; ++i) {
        auto* b = eng::Instantiate(block, nullptr);
        // Braced initialisers are evaluated left to right, so the draws come in the fixed order x,
        // y, z.
        b->transform().SetPosition({drop.Value(-4.0f, 4.0f), drop.Value(0.5f, 3.0f), drop.Value(-5.5f, 5.5f)});
    }
    e.RunFrameSeconds(0.02);
    characters_ = e.FindAll<game::Character>();
    // Cleared first, so a repeated Load() can't keep a player from the previous scene.
    player_ = nullptr;
    for (auto* c : characters_) {
        if (auto* u = dynamic_cast<game::UserCharacter*>(c)) player_ = u;
        c->LetMove();
        if (scale_.carried > 0) c->FillStack(scale_.carried);
    }
    // The exact count also catches a level bot left over or a rival that went missing.
    if (!player_ || int(characters_.size()) != scale_.characters) return false;
    Pointer(int(eng::RawInput::Type::MouseDown), kPress);
    // The press gets a frame of its own before the pointer starts to move.
    e.RunFrameSeconds(0.02);
    Pointer(int(eng::RawInput::Type::MouseMove), kPress + eng::Vec2(0, 30));
    for (int i = 0; i < 100; ++i) Frame();  // every block has jumped on its stack
    if (scale_.botBrains) {
        // The level's blocks come in as after the count-down, and the bots look at them once.
        auto* spawner = e.FindFirst<game::BlocksSpawner>();
        if (!spawner) return false;
        // Done after the 100 frames above, so the stacks are filled before these blocks arrive;
        // ten more frames, 0.2 s, pass before the list is gathered.
        spawner->SpawnBlocks();
        for (int i = 0; i < 10; ++i) Frame();
        blocksList->FindAllBlocks();
    }
    return true;
}

void ArenaRun::Pointer(int type, eng::Vec2 at) {
    eng::RawInput in;
    in.type = eng::RawInput::Type(type);
    in.position = at;
    engine().System<eng::InputSystem>()->Push(in);
}

// Moves the pointer round a circle of radius 100 about the joystick's current anchor, one turn in
// about 196 frames. Once the player is dead no more moves are sent, but the engine still runs the
// frame.
void ArenaRun::Frame() {
    if (auto* in = player_->object().GetComponent<game::UserCharacterInput>(); in && player_->alive()) {
        float a = 1.6f * float(eng::Time::Now());
        Pointer(int(eng::RawInput::Type::MouseMove),
                eng::Vec2(in->joystickAnchor.x, in->joystickAnchor.y) + eng::Vec2(std::cos(a), std::sin(a)) * 100.0f);
    }
    engine().RunFrameSeconds(0.02);
}

int ArenaRun::Carried() const {
    int n = 0;
    // A living character of height 16 adds 15 and one of height 1 adds nothing; the dead are left
    // out.
    for (auto* c : characters_)
        if (c->alive()) n += c->height() - 1;
    return n;
}

int ArenaRun::Standing() const {
    int n = 0;
    for (auto* c : characters_) n += c->alive() ? 1 : 0;
    return n;
}

void ResetPeakMemory() {
    // On Linux, writing 5 here resets the peak resident size to the current one. The temporary
    // stream is closed, and so flushed, at the end of the statement. If the file can't be written,
    // the old peak simply stays.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Reads the peak resident size, which the kernel gives in kB: 204800 becomes 200. Returns 0 if the
// entry can't be found.
double PeakMemoryMb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        // Skips the rest of the line, so that the next word read is a key again.
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

}  // namespace bench
