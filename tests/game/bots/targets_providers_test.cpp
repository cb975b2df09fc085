// The bots' two target lists: the rival draw (the asker's neighbour, the player as fallback
// and after the cooldown, fallen and vanished bots pruned) and the nearest free resting block
// (carried, moving, fallen and destroyed blocks).
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "game/bots/blocks_targets_provider.h"
#include "game/bots/bots_targets_provider.h"
#include "game/character_parts/user_character.h"
#include "support/game_core_fixture.h"

namespace {

using eng::Vec3;
using game::Block;
using game::BlocksTargetsProvider;
using game::BotsTargetsProvider;
using game::Character;

// Hands out the listed draws in turn and keeps the list sizes they were asked for.
class ScriptedDraws final : public eng::RandomSource {
public:
    std::vector<int> draws;
    std::vector<int> sizes;
    uint32_t NextU32() override { return 0; }
    // Every call is recorded, lists of one included, so an empty `sizes` proves that no draw was
    // made. Past the end of the script the pick is 0.
    int Range(int n) override {
        sizes.push_back(n);
        const int k = next < draws.size() ? draws[next] : 0;
        ++next;
        return k;
    }
    // Position in `draws`. A test that sets a new script after draws have been made must put it
    // back to 0, or the new entries are skipped.
    size_t next = 0;
};

// Holds a character in one pose: standing, lying knocked down, or out of the match.
class PoseState final : public game::ActivityState {
public:
    PoseState(game::CharacterPhysics* p, bool down, bool fallen) : ActivityState(p), fallen_(fallen) {
        SetKnockedDown(down);
    }
    void RunFinale() override {}
    // Being out of the match shows only through this answer. A character lying knocked down still
    // allows attacks, which is why it can remain a last-resort target.
    bool AttackAllowed() override { return !fallen_; }

private:
    bool fallen_;
};

enum class Pose { Standing, Down, Fallen };

void SetPose(const test::Fighter& f, Pose pose) {
    // The whole state object is replaced, so a later call with another pose leaves nothing of the
    // earlier one, and a fallen bot can be stood up again.
    f.physics->state = std::make_shared<PoseState>(f.physics, pose == Pose::Down, pose == Pose::Fallen);
}

class GameTargets : public test::GameCoreTest {
protected:
    void SetUp() override {
        GameCoreTest::SetUp();
        auto source = std::make_unique<ScriptedDraws>();
        draws = source.get();
        eng::Random::SetSource(std::move(source));
    }
    // Puts a seeded source in place of the script, so that later tests do not draw from it.
    void TearDown() override { eng::Random::Seed(12345); }

    void MakeBots(int n) {
        for (int i = 0; i < n; ++i) {
            // Bots are named A, B, C and so on, 3 units apart along x. The same letter is the key
            // in `bots`.
            const std::string name(1, char('A' + i));
            bots[name] = test::MakeFighter(world.engine, name, {float(i) * 3, 0, 0});
        }
    }
    void MakeUser() { user = test::MakeFighter<game::UserCharacter>(world.engine, "User", {0, 0, 20}); }
    // Made as the scene makes it, once the bots stand in the level.
    BotsTargetsProvider* MakeRivals() {
        eng::SceneObject* o = world.engine.CreateObject("Rivals");
        // The object stays inactive while it is put together, so the player is already assigned
        // when the provider comes to life. Without a MakeUser call the field is left alone.
        o->SetActive(false);
        auto* p = o->AddComponent<BotsTargetsProvider>();
        if (user.character) p->userCharacter = static_cast<game::UserCharacter*>(user.character);
        o->SetActive(true);
        return p;
    }
    std::string NameOf(const Character* c) const { return c ? c->object().Name() : "none"; }
    // Sets the game clock directly, with no frame run, so a test can stand exactly on a boundary.
    void At(double seconds) { eng::Time::Current().nowMicros = eng::SecondsToMicros(seconds); }

    ScriptedDraws* draws = nullptr;
    std::map<std::string, test::Fighter> bots;
    test::Fighter user;
};

TEST_F(GameTargets, TheRivalDrawByPosesAndDraws) {
    struct Case {
        const char* what;
        Pose b, c, player;
        bool withC;
        int k;
        const char* expect;
        int drawnFrom;  // size of the list drawn from, 0: no draw
    };
    // The list drawn from contains the asker, and a draw that lands on it moves to its neighbour:
    // among {A, B, C}, k 0 and k 1 both give B, and k 2 gives C. With B down the standing bots are
    // just A, so the player is appended and k 1 picks it. If the player has fallen too, B is taken
    // back although it lies. With B fallen as well, A alone remains and is returned without a
    // draw.
    const Case cases[] = {
        {"A, B, C standing, k 0: the asker's neighbour", Pose::Standing, Pose::Standing, Pose::Standing, true, 0, "B", 3},
        {"A, B, C standing, k 1", Pose::Standing, Pose::Standing, Pose::Standing, true, 1, "B", 3},
        {"A, B, C standing, k 2", Pose::Standing, Pose::Standing, Pose::Standing, true, 2, "C", 3},
        {"A, B standing: the player is no candidate", Pose::Standing, Pose::Standing, Pose::Standing, false, 0, "B", 2},
        {"B down, player standing: the player is appended", Pose::Down, Pose::Standing, Pose::Standing, false, 1, "User", 2},
        {"B down, player down: still appended", Pose::Down, Pose::Standing, Pose::Down, false, 1, "User", 2},
        {"B down, player fallen: B although it lies", Pose::Down, Pose::Standing, Pose::Fallen, false, 0, "B", 2},
        {"B fallen, player fallen: the asker itself", Pose::Fallen, Pose::Standing, Pose::Fallen, false, 0, "A", 0},
    };
    for (const Case& c : cases) {
        MakeBots(c.withC ? 3 : 2);
        MakeUser();
        BotsTargetsProvider* rivals = MakeRivals();
        ASSERT_EQ(rivals->targetsTotal(), c.withC ? 3 : 2) << c.what << ": only bots are listed";
        SetPose(bots["A"], Pose::Standing);
        SetPose(bots["B"], c.b);
        if (c.withC) SetPose(bots["C"], c.c);
        SetPose(user, c.player);
        draws->draws = {c.k};
        draws->sizes.clear();
        draws->next = 0;
        // This is the provider's first draw, so the cooldown cannot have passed and the player can
        // appear only as the fallback.
        At(1.0);
        EXPECT_EQ(NameOf(rivals->SelectRandomFor(bots["A"].root)), c.expect) << c.what;
        EXPECT_EQ(draws->sizes, c.drawnFrom ? std::vector<int>{c.drawnFrom} : std::vector<int>{}) << c.what;
        // The scene is emptied after each case, as the next one reuses the same names and its
        // provider must list its own bots only.
        for (auto& [name, bot] : bots) world.engine.Destroy(bot.root);
        world.engine.Destroy(user.root);
        world.engine.Destroy(&rivals->object());
        bots.clear();
        user = {};
    }
}

TEST_F(GameTargets, ThePlayerJoinsOnlyAfterTheCooldownFromTheFirstDraw) {
    MakeBots(3);
    MakeUser();
    BotsTargetsProvider* rivals = MakeRivals();
    EXPECT_FLOAT_EQ(rivals->userAttackCooldown, 5.0f);
    struct Case {
        double at;
        int candidates;
    };
    // The first draw at 2 s starts the cooldown; 7 s is exactly 5 s later.
    const Case cases[] = {{2.0, 3}, {6.0, 3}, {7.0, 3}, {7.25, 4}, {62.0, 4}};
    // The comparison is strict: 5 s after the first draw there are still 3 candidates, and at 7.25
    // s the player makes 4. The first selection time stays at 2 s, so later draws do not restart
    // the cooldown.
    for (const Case& c : cases) {
        At(c.at);
        draws->sizes.clear();
        rivals->SelectRandomFor(bots["A"].root);
        EXPECT_EQ(draws->sizes, std::vector<int>{c.candidates}) << c.at;
        EXPECT_FLOAT_EQ(rivals->firstSelectionTime, 2.0f) << c.at;
    }
    // A knocked-down player does not join a crowd of standing bots, even late.
    SetPose(user, Pose::Down);
    draws->sizes.clear();
    rivals->SelectRandomFor(bots["A"].root);
    EXPECT_EQ(draws->sizes, std::vector<int>{3});
}

TEST_F(GameTargets, FallenAndVanishedBotsCountUntilTheNextDrawRemovesThem) {
    MakeBots(4);
    MakeUser();
    BotsTargetsProvider* rivals = MakeRivals();
    At(1.0);
    SetPose(bots["B"], Pose::Fallen);
    world.engine.Destroy(bots["C"].root);
    world.RunFrames(1);
    At(1.5);
    // Counting does not prune. B has fallen and C is destroyed, yet both are counted until
    // SelectRandomFor runs.
    EXPECT_EQ(rivals->targetsTotal(), 4);
    // Left are A and D: the player, standing, is appended to too few candidates.
    draws->draws = {0, 0};
    rivals->SelectRandomFor(bots["D"].root);
    EXPECT_EQ(rivals->targetsTotal(), 2);
    std::vector<std::string> left;
    for (const auto& t : rivals->targets) left.push_back(NameOf(t.get()));
    EXPECT_EQ(left, (std::vector<std::string>{"A", "D"}));
    // A bot that falls later stays out for good, even standing again.
    SetPose(bots["A"], Pose::Fallen);
    // A is removed in this call, which leaves D and the appended player. The second scripted 0
    // lands on D, the asker, and moves on to the player.
    EXPECT_EQ(NameOf(rivals->SelectRandomFor(bots["D"].root)), "User");
    SetPose(bots["A"], Pose::Standing);
    EXPECT_EQ(rivals->targetsTotal(), 1);
}

// ---------------------------------------------------------------- blocks

class GameBlockTargets : public test::GameCoreTest {
protected:
    BlocksTargetsProvider* MakeProvider() {
        return world.engine.CreateObject("Blocks")->AddComponent<BlocksTargetsProvider>();
    }
    static std::string Where(const Block* b) {
        if (!b) return "none";
        const Vec3 p = b->transform().Position();
        // Blocks are told apart by their place rounded to whole units, so a slight drift does not
        // change the answer. Height is left out.
        return std::to_string(std::lround(p.x)) + "," + std::to_string(std::lround(p.z));
    }
};

TEST_F(GameBlockTargets, TheNearestFreeRestingBlockByState) {
    struct Case {
        const char* what;
        float nearSpeed;
        bool nearCarried;
        bool nearInHole;
        bool nearDestroyed;
        const char* expect;
        int total;
    };
    // Two things are checked apart: a block moving or carried is merely no candidate, while one in
    // a hole or destroyed leaves the list. The speed limit includes 0.1 itself.
    const Case cases[] = {
        {"both free and resting", 0, false, false, false, "2,0", 2},
        {"speed exactly 0.1 rests", 0.1f, false, false, false, "2,0", 2},
        {"just above 0.1 moves", 0.1001f, false, false, false, "6,0", 1},
        {"carried", 0, true, false, false, "6,0", 1},
        {"fallen through a hole", 0, false, true, false, "6,0", 1},
        {"destroyed", 0, false, false, true, "6,0", 1},
    };
    for (const Case& c : cases) {
        // With the far block first in the list, taking the first candidate instead of the nearest
        // would fail.
        Block* far = test::LooseBlock(world.engine, {6, 0, 0});  // listed first
        Block* near = test::LooseBlock(world.engine, {2, 0, 0});
        test::Fighter carrier = test::MakeFighter(world.engine, "Carrier", {0, 0, 30});
        BlocksTargetsProvider* blocks = MakeProvider();
        EXPECT_EQ(blocks->targetsTotal(), 0) << c.what << ": nothing before the index";
        EXPECT_EQ(blocks->Select({0, 0, 0}), nullptr) << c.what;
        blocks->FindAllBlocks();
        ASSERT_EQ(blocks->targets.size(), 2u) << c.what;
        near->body->SetVelocity({c.nearSpeed, 0, 0});
        if (c.nearCarried) near->SetOwner(carrier.character);
        // The trigger is called directly, so the block counts as fallen without any physics step.
        if (c.nearInHole) near->OnTriggerEnter(*test::TriggerVolume(world.engine, "Hole"));
        if (c.nearDestroyed) {
            world.engine.Destroy(&near->object());
            world.RunFrames(1);
            // The frame run for the removal may have set this block moving, and above 0.1 it would
            // no longer be a candidate.
            far->body->SetVelocity({});
        }
        EXPECT_EQ(blocks->targetsTotal(), c.total) << c.what;
        EXPECT_EQ(Where(blocks->Select({0, 0, 0})), c.expect) << c.what;
        const size_t listed = (c.nearInHole || c.nearDestroyed) ? 1 : 2;
        EXPECT_EQ(blocks->targets.size(), listed) << c.what << ": only blocks out of play leave the list";
        world.engine.Destroy(&far->object());
        // In the destroyed case the near block is already gone and must not be touched again.
        if (!c.nearDestroyed) world.engine.Destroy(&near->object());
        world.engine.Destroy(carrier.root);
        world.engine.Destroy(&blocks->object());
    }
}

TEST_F(GameBlockTargets, DistanceIsStraightIn3DAndCountsTheHeight) {
    Block* low = test::LooseBlock(world.engine, {3, 0, 0});
    Block* high = test::LooseBlock(world.engine, {0, 0, 0});
    Block* late = nullptr;
    BlocksTargetsProvider* blocks = MakeProvider();
    blocks->FindAllBlocks();
    for (Block* b : {low, high}) b->body->SetVelocity({});
    // Moved after the index was built: selection goes by where a block is now, not where it was
    // found.
    high->transform().SetPosition({0, 5, 0});
    EXPECT_EQ(blocks->Select({0, 0, 0}), low) << "5 up is farther than 3 across";
    // From (0, 4, 0) the high block is 1 away and the low one 5, by the 3-4-5 triangle.
    EXPECT_EQ(blocks->Select({0, 4, 0}), high);
    // A block made after the index is never offered, however near.
    late = test::LooseBlock(world.engine, {0, 0, 0.5f});
    late->body->SetVelocity({});
    EXPECT_EQ(blocks->Select({0, 0, 0}), low);
    EXPECT_EQ(blocks->targetsTotal(), 2);
    // A taken block drops out of the candidates but comes back once it lies free again.
    test::Fighter taker = test::MakeFighter(world.engine, "Taker", {0, 0, 30});
    low->SetOwner(taker.character);
    EXPECT_EQ(blocks->Select({0, 0, 0}), high);
    // Indexing twice lists every block twice.
    blocks->FindAllBlocks();
    // Indexing appends without clearing: the 2 earlier entries stay and the 3 blocks now in the
    // scene are added. The late block is therefore listed once, and the carried one is still
    // found.
    EXPECT_EQ(blocks->targets.size(), 5u);
}

}  // namespace
