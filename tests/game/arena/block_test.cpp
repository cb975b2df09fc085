// The pickable block: picking up by touch, pushes by knocked-down characters and fences, the
// deferred release (throw and scatter), the released look, the hole rule and the jump flag.
#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/physics/collision.h"
#include "game/arena/fence.h"
#include "support/game_parts_world.h"
#include "support/physics_fixture.h"
#include "support/expect_near.h"

namespace {

using eng::Vec3;
using game::Activity;
using game::Block;

using test::ExpectNear;

// Blocks are driven here in two ways: hand-built contacts passed straight to OnCollisionBegin, and
// real contacts or triggers found by the simulation. Picking up takes effect inside the callback,
// while Throw and Free only mark the block and leave the work to the next physics step. That is
// why the tests put a Run(1) between asking for a release and checking its result. Settings() is
// the same object the blocks and characters read, so a test may change a value after creating
// them.
class GamePartsBlock : public test::GamePartsTest {
protected:
    // A contact as the physics reports it to the block: one point, the normal pointing from
    // the touching object towards the block.
    eng::Collision Touch(eng::SceneObject* other, Vec3 normal) {
        // The contact is stored in the fixture because the Collision keeps only a span over it; a
        // local array would be gone once this function returned.
        point_[0] = {Vec3{}, normal, -0.01f};
        eng::Collision c;
        c.otherObject = other;
        c.otherBodyObject = other;
        c.contacts = std::span<const eng::ContactPoint>(point_.data(), 1);
        return c;
    }

    // In V2 a bot pushed by a bot within botKicksBotKnockDownDistance goes down; the distance
    // is stretched so the attacker can stand anywhere.
    void KnockDown(test::TestBot& victim, test::TestBot& attacker) {
        Settings().gamePlayVersion = game::GamePlayVersion::V2;
        Settings().botKicksBotKnockDownDistance = 1000.0f;
        victim.physics->SetActivity(Activity::Move);
        victim.physics->Push(attacker.character, {0, 0, 0});
        // In a helper a failed ASSERT leaves only the helper. The calling test would go on with a
        // standing victim, so look at this failure first.
        ASSERT_TRUE(victim.character->knockedDown());
    }

    // One slot shared by every Touch call: the next call overwrites what an earlier Collision
    // still views, so pass each Collision on before building another.
    std::array<eng::ContactPoint, 1> point_{};
};

// ---------------------------------------------------------------- template and look

TEST_F(GamePartsBlock, CopiesOfTheTemplateStartFreeAliveAndBoundToTheirOwnParts) {
    Block* b = FreeBlock({0, 5, 0}, false);
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->hasOwner());
    EXPECT_TRUE(b->alive());
    EXPECT_FALSE(b->jumping());
    ASSERT_TRUE(b->body);
    EXPECT_EQ(&b->body->object(), &b->object());
    EXPECT_EQ(&b->animator->object(), b->object().Child(0)) << "references remapped to the copy";
    EXPECT_EQ(b->settings, game::GameSettings::instance());
    EXPECT_FLOAT_EQ(b->pushForce(), 2.0f);
    Settings().blockPushForce = 3.5f;
    EXPECT_FLOAT_EQ(b->pushForce(), 3.5f) << "read at every call";
}

// The owner's material is put on first in each round, so the check cannot pass merely because a
// fresh copy already shows the sky colour.
TEST_F(GamePartsBlock, SetEnvironmentGivesTheSkyColourWhateverTheName) {
    for (const char* env : {"sky", "water", "fog", ""}) {
        Block* b = FreeBlock({0, 5, 0}, false);
        b->SetColor(Material("Owner"));
        b->SetEnvironment(env);
        EXPECT_EQ(b->meshRenderer->Materials()[0], b->defaultSkyColor) << env;
    }
}

// ---------------------------------------------------------------- contact rule

TEST_F(GamePartsBlock, ContactRuleByWhatTouchesTheFreeBlock) {
    Settings().fencePushForce = 3.0f;  // told apart from blockPushForce (2)
    // A unit vector (0.36 + 0.64 = 1) with two non-zero parts, so both strength and direction are
    // checked: an impulse of 2 must give the velocity (1.2, 0, 1.6).
    const Vec3 n{0.6f, 0, 0.8f};

    struct Case {
        const char* name;
        bool expectOwner;
        // Not read when expectOwner is true; the 0 in the standing row is only a filler.
        float expectImpulse;  // along n
    };
    const Case cases[] = {
        {"standing", true, 0},   {"knocked down", false, 2},   {"knocked down and fallen", false, 2},
        {"fallen", false, 0},    {"fence", false, 3},          {"untagged", false, 0},
    };
    int at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one world, so each gets its own spot 10 units along x, out of reach of
        // the characters and blocks left by earlier cases.
        const float x = float(at++) * 10.0f;
        test::TestBot victim = test::MakeBot(E(), "Victim", {x, 0, 0});
        test::TestBot attacker = test::MakeBot(E(), "Attacker", {x, 0, 5});
        eng::SceneObject* other = victim.root;
        const std::string name = c.name;
        // The knock-down has to come before the fall: KnockDown sets the activity to Move and
        // would wipe out a Fall set earlier.
        if (name == "knocked down" || name == "knocked down and fallen") KnockDown(victim, attacker);
        if (name == "knocked down and fallen" || name == "fallen") victim.physics->SetActivity(Activity::Fall);
        if (name == "fence") {
            other = E().CreateObject("Fence");
            other->SetTag("Fence");
            other->AddComponent<game::Fence>();
        }
        if (name == "untagged") other = E().CreateObject("Rock");

        // At height 20 the block is far above the characters, so the hand-built contact is the
        // only one it gets. With false it gains no falling speed, which the exact velocity check
        // needs.
        Block* b = FreeBlock({x, 20, 0}, false);
        Run(1);
        b->OnCollisionBegin(Touch(other, n));
        Run(1);
        EXPECT_EQ(b->hasOwner(), c.expectOwner);
        // Also checked for the fence and the rock, where the victim was not the touching object
        // and must stay empty-handed.
        EXPECT_EQ(victim.stack->count(), c.expectOwner ? 1 : 0);
        if (!c.expectOwner) ExpectNear(b->body->Velocity(), n * c.expectImpulse, 1e-4f);
    }
}

TEST_F(GamePartsBlock, PickedUpBlockIsFrozenLightAndOnTheCarriersStack) {
    test::TestBot bot = test::MakeBot(E(), "Bot", {0, 0, 0});
    int heightEvents = 0;
    // Subscribed before the touch, so the single expected event is the one raised by this pick-up.
    bot.character->OnHeightChanged.SubscribeFn([&] { ++heightEvents; });
    Block* b = FreeBlock({0, 20, 0}, false);
    Run(1);
    b->OnCollisionBegin(Touch(bot.root, {0, 0, 1}));

    // No step runs between the contact and these checks: ownership, freezing, mass and parent must
    // all be in place when the callback returns.
    EXPECT_TRUE(b->hasOwner());
    EXPECT_EQ(b->body->Constraints(), eng::Constraints::FreezeAll);
    EXPECT_FLOAT_EQ(b->body->Mass(), 0.0001f);
    EXPECT_EQ(bot.stack->top(), b);
    EXPECT_EQ(b->object().Parent(), &bot.stack->object());
    EXPECT_EQ(bot.crown->Parent(), b->object().Child(0)) << "AddBlock ran: the crown moved onto the block";
    EXPECT_EQ(heightEvents, 1);
    // Height is not the block count: with one block on the stack it reads 2.
    EXPECT_EQ(bot.character->height(), 2);
}

// The same contact is sent three times: while carried, after the release was asked for, and after
// the step that carried it out. Only the owner state differs, and only the last touch may move the
// block to the rival.
TEST_F(GamePartsBlock, CarriedBlockIgnoresEveryContactUntilItsReleaseHasRun) {
    test::TestBot carrier = test::MakeBot(E(), "Carrier", {0, 0, 0});
    test::TestBot rival = test::MakeBot(E(), "Rival", {5, 0, 0});
    carrier.stack->blockPrefab = BlockTemplate();
    carrier.stack->Fill(1);
    Block* b = carrier.stack->top();
    ASSERT_TRUE(b);

    b->OnCollisionBegin(Touch(rival.root, {1, 0, 0}));
    EXPECT_EQ(carrier.stack->top(), b) << "a carried block cannot be taken by touch";
    EXPECT_EQ(rival.stack->count(), 0);

    carrier.character->RemoveAllBlocks();  // Free(): the release waits for the next step
    EXPECT_TRUE(b->hasOwner());
    b->OnCollisionBegin(Touch(rival.root, {1, 0, 0}));
    EXPECT_EQ(rival.stack->count(), 0) << "still owned until the physics step";

    Run(1);
    ASSERT_FALSE(b->hasOwner());
    b->OnCollisionBegin(Touch(rival.root, {1, 0, 0}));
    EXPECT_EQ(rival.stack->top(), b) << "free again: the next touch picks it up";
}

// The same rule through real contacts: a block dropped against a character's capsule.
TEST_F(GamePartsBlock, TouchingCharactersInTheWorld) {
    struct Case {
        const char* name;
        bool expectOwner;
        // Looked at only when the block stays free; for a picked-up block it has no effect.
        bool expectPushedAway;
    };
    const Case cases[] = {{"standing", true, false}, {"knocked down", false, true}, {"fallen", false, false}};
    int at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float x = float(at++) * 10.0f;
        test::Floor(E(), {4, 1, 4}, {x, 0, 0});
        test::TestBot bot = test::MakeBot(E(), "Bot", {x, 0, 0});
        // The attacker stands on the side away from the block, which is dropped at positive z, so
        // it cannot touch the block itself.
        test::TestBot attacker = test::MakeBot(E(), "Attacker", {x, 0, -5});
        if (std::string(c.name) == "knocked down") KnockDown(bot, attacker);
        if (std::string(c.name) == "fallen") bot.physics->SetActivity(Activity::Fall);
        Run(1);
        // Level with the capsule's middle, 1 cm into it, behind the character.
        Block* b = FreeBlock({x, 0.6f, 0.49f}, false);
        Run(5);
        EXPECT_EQ(b->hasOwner(), c.expectOwner);
        if (!c.expectOwner) {
            const Vec3 v = b->body->Velocity();
            const float away = v.z;
            // The two limits leave a gap between 0.5 and 1.5: a real push of 2 lands well above it
            // and mere separation of the overlap below it, so neither can be mistaken for the
            // other.
            if (c.expectPushedAway) EXPECT_GT(away, 1.5f) << "blockPushForce 2 along the normal";
            else EXPECT_LT(away, 0.5f) << "only the contact's own separation";
        }
    }
}

// ---------------------------------------------------------------- release

TEST_F(GamePartsBlock, ThrowStartsAtOriginPlusAimAndFliesWithAimTimesThrowForce) {
    const Vec3 origins[] = {{0, 10, 0}, {3, 10, -2}};
    // The lengths are 1, 2 and 0.5, giving speeds of 15, 30 and 7.5. A throw that normalised the
    // aim would fail on the last two.
    const Vec3 aims[] = {{1, 0, 0}, {0, 0, 2}, {0.3f, 0.4f, 0}};
    for (Vec3 origin : origins) {
        for (Vec3 aim : aims) {
            // Created well away from both origins, so the move to the throw's starting point is
            // visible.
            Block* b = FreeBlock({20, 10, 20}, false);
            Run(1);
            b->Throw(origin, aim);
            EXPECT_TRUE(b->releasePending);
            EXPECT_TRUE(b->thrown);
            ExpectNear(b->object().transform().Position(), {20, 10, 20}, 1e-5f, "nothing moves before the step");
            Run(1);
            const Vec3 v = b->body->Velocity();
            ExpectNear(v, aim * 15.0f, 1e-3f, "impulse aim x blockThrowForce on mass 1");
            // The block is placed and then flies for one 0.02 s step. With origin (0, 10, 0) and
            // aim (1, 0, 0), x ends at 1 + 15 * 0.02 = 1.3.
            ExpectNear(b->object().transform().Position(), origin + aim + v * 0.02f, 1e-3f);
            EXPECT_FALSE(b->thrown);
            EXPECT_FALSE(b->releasePending);
        }
    }
}

// A pending throw wins over a free in either order, and a later throw replaces an earlier one. Had
// the impulses added up, the velocity would match neither aim times 15 nor the scatter speed.
TEST_F(GamePartsBlock, ThrowAndFreeBeforeTheStepCombineIntoOneRelease) {
    struct Case {
        const char* name;
        std::vector<std::string> calls;  // "T1", "T2" (two different throws) or "F"
        Vec3 expectVelocity;             // zero: a scatter
    };
    const Vec3 aim1{1, 0, 0}, aim2{0, 0, -1};
    const Case cases[] = {
        {"throw then free", {"T1", "F"}, aim1 * 15.0f},
        {"free then throw", {"F", "T1"}, aim1 * 15.0f},
        {"two throws", {"T1", "T2"}, aim2 * 15.0f},
        {"free only", {"F"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Block* b = FreeBlock({0, 10, 0}, false);
        Run(1);
        for (const std::string& call : c.calls) {
            if (call == "T1") b->Throw({0, 10, 0}, aim1);
            if (call == "T2") b->Throw({5, 10, 0}, aim2);
            if (call == "F") b->Free();
        }
        Run(1);
        const Vec3 v = b->body->Velocity();
        // A scatter's direction is random, so only its length is compared; 5 cannot be confused
        // with a throw's 15.
        if (c.expectVelocity.IsZero()) EXPECT_NEAR(v.Magnitude(), 5.0f, 1e-3f) << "scatter: stackDestroyForce";
        else ExpectNear(v, c.expectVelocity, 1e-3f);
    }
}

TEST_F(GamePartsBlock, ScatterImpulseIsTheRandomSourcesUnitDirectionTimesStackDestroyForce) {
    // Differs from the 5 that the scatter has by default, so a fixed force would show up.
    Settings().stackDestroyForce = 7.0f;
    Block* b = FreeBlock({0, 10, 0}, false);
    Run(1);
    eng::Random::Seed(4242);
    const Vec3 expected = eng::Random::OnUnitSphere() * 7.0f;
    // Seeding again rewinds the source, so the block draws the same direction that expected was
    // built from. Any other draw between here and the block's own would break the match.
    eng::Random::Seed(4242);
    b->Free();
    Run(1);
    ExpectNear(b->body->Velocity(), expected, 1e-3f);
}

TEST_F(GamePartsBlock, ReleaseDetachesUnfreezesAndResetsScaleAndMass) {
    // A plain (unscaled) stack object, so the bottom block carries its tiny stack scale.
    test::BotOptions opt;
    opt.stackScale = Vec3::One();
    test::TestBot bot = test::MakeBot(E(), "Bot", {0, 0, 0}, opt);
    bot.stack->blockPrefab = BlockTemplate();
    bot.stack->Fill(1);
    Block* b = bot.stack->top();
    ASSERT_TRUE(b);
    // Proves the block really is shrunk before the release; otherwise the later check for scale
    // one could pass without any reset.
    ExpectNear(b->object().transform().LossyScale(), test::kBottomBlockScale, 1e-6f);

    bot.character->ThrowBlock({0, 0, 1});
    Run(1);
    EXPECT_FALSE(b->hasOwner());
    EXPECT_EQ(b->object().Parent(), nullptr);
    ExpectNear(b->object().transform().LocalScale(), Vec3::One(), 1e-6f);
    EXPECT_EQ(b->body->Constraints(), eng::Constraints::None);
    EXPECT_FLOAT_EQ(b->body->Mass(), 1.0f);
}

// A scattered block leaves the stack where it stands: its world place and turn are kept, and
// from there only its own impulse moves it.
TEST_F(GamePartsBlock, ScatteredBlockKeepsItsWorldPlaceAndTurn) {
    test::Floor(E(), {4, 1, 4}, {0, 0, 0});
    test::BotOptions opt;
    // An eighth of a turn, 45 degrees about the vertical, so a release that reset the rotation
    // would be noticed.
    opt.facing = Vec3{1, 0, 1}.Normalized();
    test::TestBot bot = test::MakeBot(E(), "Bot", {0, 0, 0}, opt);
    bot.stack->blockPrefab = BlockTemplate();
    bot.stack->Fill(1);
    // 20 steps are 0.4 s, longer than the 0.3 s jump clip, so the block is at rest on the stack
    // when its place is recorded.
    Run(20);
    Block* b = bot.stack->top();
    ASSERT_TRUE(b && b->object().ActiveSelf());
    const Vec3 place = b->object().transform().Position();
    const eng::Quat turn = b->object().transform().Rotation();
    ASSERT_GT(eng::Angle(turn, eng::Quat::Identity()), 10.0f) << "the carrier's turn shows on the block";

    bot.character->RemoveAllBlocks();
    Run(1);
    ASSERT_FALSE(b->hasOwner());
    // The scatter has already moved the block for one step, about 5 * 0.02 = 0.1 units, so that
    // travel is added to the old place.
    ExpectNear(b->object().transform().Position(), place + b->body->Velocity() * 0.02f, 2e-3f);
    EXPECT_LT(eng::Angle(b->object().transform().Rotation(), turn), 0.5f);
}

TEST_F(GamePartsBlock, ReleasedBlockShowsTheTemplatesReleasedLookNotItsCarriersColour) {
    test::TestBot bot = test::MakeBot(E(), "Bot", {0, 0, 0});
    bot.stack->blockPrefab = BlockTemplate();
    bot.character->SetColor(Material("Owner"));
    bot.stack->Fill(2);
    Run(10);  // both shown
    Block* top = bot.stack->top();
    // Fetched before any release, because the stack gives its blocks up. The top block then leaves
    // by a throw and this one by a scatter, covering both ways out.
    Block* bottom = bot.stack->blocks[0].get();
    EXPECT_EQ(top->meshRenderer->Materials()[0], Material("Owner")) << "carried: the carrier's colour";

    bot.character->ThrowBlock({0, 0, 1});
    Run(1);
    EXPECT_EQ(top->meshRenderer->Materials()[0], Material("BlockReleased"));
    bot.character->RemoveAllBlocks();
    Run(1);
    EXPECT_EQ(bottom->meshRenderer->Materials()[0], Material("BlockReleased"));
}

class GamePartsBlockWithoutReleasedLook : public test::GamePartsTest {
protected:
    // Same 0.02 s step, but with false the template is built without a released material. It is a
    // constructor argument, hence the separate fixture.
    GamePartsBlockWithoutReleasedLook() : GamePartsTest(0.02, false) {}
};

TEST_F(GamePartsBlockWithoutReleasedLook, ReleasedBlockFallsBackToItsSkyColour) {
    test::TestBot bot = test::MakeBot(E(), "Bot", {0, 0, 0});
    bot.stack->blockPrefab = BlockTemplate();
    ASSERT_FALSE(BlockTemplate()->releasedMaterial);
    bot.character->SetColor(Material("Owner"));
    bot.stack->Fill(1);
    Block* b = bot.stack->top();
    bot.character->ThrowBlock({0, 0, 1});
    Run(1);
    ASSERT_FALSE(b->hasOwner());
    // Checked first because the comparison below would also hold if both the slot and the sky
    // colour were empty.
    ASSERT_TRUE(b->meshRenderer->Materials()[0]);
    EXPECT_EQ(b->meshRenderer->Materials()[0], b->defaultSkyColor) << "never an empty slot or the carrier's colour";
}

TEST_F(GamePartsBlock, HiddenBlockCarriesOutNoRelease) {
    test::TestBot bot = test::MakeBot(E(), "Bot", {0, 0, 0});
    bot.stack->blockPrefab = BlockTemplate();
    bot.stack->Fill(2);
    Block* waiting = bot.stack->top();
    ASSERT_FALSE(waiting->object().ActiveSelf()) << "second block still waits for its jump";
    eng::SceneObject* parent = waiting->object().Parent();

    bot.character->ThrowBlock({1, 0, 0});
    // Long enough, at 0.4 s, for the first block's jump to end and for a block still queued to
    // have had its turn.
    Run(20);
    EXPECT_FALSE(waiting->object().ActiveSelf()) << "taken out of the queue: never shown";
    EXPECT_TRUE(waiting->hasOwner());
    // The request stays pending together with the owner and the parent: nothing of the release is
    // done by halves while the block is hidden.
    EXPECT_TRUE(waiting->releasePending);
    EXPECT_EQ(waiting->object().Parent(), parent);
}

// ---------------------------------------------------------------- hole and jump

TEST_F(GamePartsBlock, EnteringAHoleIsFinalWhetherFreeOrCarried) {
    // Builds a trigger box centred on the given point, with the tag doubling as the object's name.
    // Its height is 1, so the water at y = 3 spans 2.5 to 3.5 and the hole at y = 0 spans -0.5 to
    // 0.5.
    auto trigger = [&](const char* tag, Vec3 at) {
        eng::SceneObject* o = E().CreateObject(tag);
        o->SetTag(tag);
        o->transform().SetPosition(at);
        auto* box = o->AddComponent<eng::BoxCollider>();
        box->isTrigger = true;
        box->size = {2, 1, 2};
        return box;
    };
    // Falling free through a water volume, then a hole volume.
    trigger("Water", {0, 3, 0});
    trigger("Hole", {0, 0, 0});
    Block* falling = FreeBlock({0, 5, 0});
    // Below 3 the block's centre is past the middle of the water box, so the water has been
    // entered by the time alive is checked. The limit of 200 steps turns a block that does not
    // fall into a failure, not an endless loop.
    ASSERT_TRUE(world.RunUntil([&] { return falling->object().transform().Position().y < 3.0f; }, 200));
    EXPECT_TRUE(falling->alive()) << "only a hole counts";
    ASSERT_TRUE(world.RunUntil([&] { return !falling->alive(); }, 200));
    // The hole's upper face is at 0.5, so the flag must have gone at the hole and not somewhere on
    // the way down.
    EXPECT_LT(falling->object().transform().Position().y, 0.6f);

    // Carried: the flag goes and stays gone after the release.
    test::TestBot bot = test::MakeBot(E(), "Bot", {20, 0, 0});
    bot.stack->blockPrefab = BlockTemplate();
    bot.stack->Fill(1);
    Block* carried = bot.stack->top();
    // Called directly, since this hole is 20 units from the carrier and the simulation would not
    // report it.
    carried->OnTriggerEnter(*trigger("Hole", {40, 0, 0}));
    EXPECT_FALSE(carried->alive());
    EXPECT_TRUE(carried->hasOwner());
    bot.character->RemoveAllBlocks();
    Run(2);
    EXPECT_FALSE(carried->hasOwner());
    EXPECT_FALSE(carried->alive());
}

TEST_F(GamePartsBlock, JumpingFromJumpOnStackToTheEndOfTheJumpClip) {
    test::TestBot bot = test::MakeBot(E(), "Bot", {0, 0, 0});
    bot.stack->blockPrefab = BlockTemplate();
    bot.stack->Fill(1);  // shown at once: JumpOnStack
    Block* b = bot.stack->top();
    EXPECT_TRUE(b->jumping());
    Run(10);  // 0.2 s of a 0.3 s clip
    EXPECT_TRUE(b->jumping());
    EXPECT_TRUE(b->animator->IsInState("Jump"));
    // Makes 16 steps in all, 0.32 s, just past the end of the 0.3 s clip.
    Run(6);
    EXPECT_FALSE(b->jumping()) << "the clip's end event cleared it";

    b->JumpOnStack();
    EXPECT_TRUE(b->jumping());
    b->JumpOnStack();  // a second trigger before the end keeps it set until the next end
    // Waits for the flag without fixing the moment, because the second trigger may shift the end;
    // 60 steps, 1.2 s, bound the wait if it stays set.
    ASSERT_TRUE(world.RunUntil([&] { return !b->jumping(); }, 60));
}

}  // namespace
