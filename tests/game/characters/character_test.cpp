// Character: kick power, player or bot tuning, the crown, victims and the power step.
#include <gtest/gtest.h>

#include "engine/render/renderer.h"
#include "game/character_parts/user_character.h"
#include "game/character_parts/victim_added_animation.h"
#include "support/game_core_fixture.h"

namespace {

using test::Fighter;
using test::GameCoreTest;
using test::MakeFighter;

class GameCoreCharacter : public GameCoreTest {};

// Both kinds must start in the same state, which the loop checks. The kind only decides the tuning
// below: a bot kicks with 9 against the player's 10 and runs at 0.475 against 0.5, so mixing up
// the two sets fails here.
TEST_F(GameCoreCharacter, StartsIdleWithItsKindsTuning) {
    Fighter bot = MakeFighter(world.engine, "Bot", {0, 0, 0});
    Fighter user = MakeFighter<game::UserCharacter>(world.engine, "User", {3, 0, 0});
    for (const Fighter* f : {&bot, &user}) {
        EXPECT_TRUE(f->In<game::IdleState>());
        EXPECT_EQ(f->character->physics(), f->physics);
        EXPECT_EQ(f->character->height(), 1);
        EXPECT_TRUE(f->character->alive());
        EXPECT_FALSE(f->label->ActiveSelf());  // the name waits for the match
        EXPECT_FALSE(f->leg->Enabled());       // the kicking animation switches the leg on
        EXPECT_EQ(f->events->KickCollider_Leg.get(), f->leg);
    }
    EXPECT_FLOAT_EQ(bot.character->baseKickPower, 9.0f);
    EXPECT_FLOAT_EQ(bot.physics->maxSpeed, 0.475f);
    EXPECT_FLOAT_EQ(user.character->baseKickPower, 10.0f);
    EXPECT_FLOAT_EQ(user.physics->maxSpeed, 0.5f);
    world.RunFrames(1);
    EXPECT_FLOAT_EQ(bot.body->drag, settings->characterDragAmount);
}

TEST_F(GameCoreCharacter, KickForceGrowsByItsShareForEveryCarriedBlock) {
    struct Case {
        bool user;
        int blocks;
        float force;
    };
    // Force is base + base * blocks * 0.025. A bot with 4 blocks gets 9 + 0.9 = 9.9, a player 10 +
    // 1 = 11. The share is written out instead of read from the settings, so retuning it in the
    // game means changing this table too.
    const Case cases[] = {{false, 0, 9.0f}, {false, 4, 9.0f + 9.0f * 4 * 0.025f}, {true, 0, 10.0f}, {true, 4, 11.0f}};
    float x = 0;
    for (const Case& c : cases) {
        Fighter f = c.user ? MakeFighter<game::UserCharacter>(world.engine, "User", {x, 0, 0})
                           : MakeFighter(world.engine, "Bot", {x, 0, 0});
        // All cases share one world, so each fighter gets its own spot along x.
        x += 3;
        GiveBlocks(f, c.blocks);
        // The character itself counts as one, so an empty stack has height 1.
        EXPECT_EQ(f.character->height(), c.blocks + 1);
        EXPECT_NEAR(f.character->kickForce(), c.force, 1e-5f) << (c.user ? "player" : "bot") << " with " << c.blocks;
    }
}

TEST_F(GameCoreCharacter, CrownRidesTheTopBlockAndComesHomeWhenTheStackEmpties) {
    Fighter f = MakeFighter(world.engine, "Bot", {0, 0, 0});
    int changes = 0;
    f.character->OnHeightChanged.SubscribeFn([&] { ++changes; });
    // Checks the local pose as well as the parent. Moving the crown to a new parent while keeping
    // its world pose would change these local values, so they must equal the settings after each
    // move.
    auto expectOn = [&](eng::SceneObject* parent) {
        EXPECT_EQ(f.crown->Parent(), parent);
        EXPECT_EQ(f.crown->transform().LocalPosition(), settings->Crown_Pos);
        EXPECT_EQ(f.crown->transform().LocalScale(), settings->Crown_Scale);
    };

    game::Block* first = test::LooseBlock(world.engine, {5, 0, 0});
    game::Block* second = test::LooseBlock(world.engine, {6, 0, 0});
    first->SetOwner(f.character);
    // The crown hangs on the first child of the block's object, not on the object itself.
    expectOn(first->object().Child(0));
    second->SetOwner(f.character);
    expectOn(second->object().Child(0));
    EXPECT_EQ(changes, 2);

    // Blocks leave from the top: the second one goes first, and the crown drops back to the block
    // below it.
    f.character->ThrowBlock({0, 0, 1});
    expectOn(first->object().Child(0));
    f.character->ThrowBlock({0, 0, 1});
    expectOn(f.root);
    f.character->ThrowBlock({0, 0, 1});  // nothing left to throw: still a change report
    expectOn(f.root);
    EXPECT_EQ(changes, 5);

    GiveBlocks(f, 3);
    f.character->RemoveAllBlocks();
    expectOn(f.root);
    EXPECT_EQ(f.character->height(), 1);
    // 5 reports so far, 3 for the blocks given and 1 for the removal make 9. RemoveAllBlocks
    // reports once however many blocks it takes away.
    EXPECT_EQ(changes, 9);
}

TEST_F(GameCoreCharacter, EachVictimCountsOnceAndBringsItsBlocks) {
    game::Block* tmpl = test::BlockTemplate(world.engine);
    Fighter bot = MakeFighter(world.engine, "Bot", {0, 0, 0}, 0, tmpl);
    Fighter user = MakeFighter<game::UserCharacter>(world.engine, "User", {3, 0, 0}, 0, tmpl);
    int changes = 0;
    bot.character->OnHeightChanged.SubscribeFn([&] { ++changes; });

    // One call counts as one victim, whatever the argument. The 7 must show up neither in the
    // total nor in the blocks gained.
    bot.character->IncreaseVictims(7);
    EXPECT_EQ(bot.character->victimsTotal(), 1);
    EXPECT_EQ(bot.character->height(), 1 + settings->blocksForKill);
    // Each block gained raises its own report, unlike the single report when a stack is emptied.
    EXPECT_EQ(changes, settings->blocksForKill);
    EXPECT_FLOAT_EQ(bot.animator->GetFloat(game::CharacterPhysics::speedFactorHash), 1.0f);  // bots keep their pace

    user.character->IncreaseVictims(3);
    EXPECT_EQ(user.character->victimsTotal(), 1);
    // For the player the argument does matter: it multiplies the speed step, so 3 gives 1 + 3 *
    // factor.
    EXPECT_NEAR(user.animator->GetFloat(game::CharacterPhysics::speedFactorHash),
                1.0f + 3 * settings->userCharacterSpeedCheatingFactor, 1e-6f);
}

TEST_F(GameCoreCharacter, ThePowerLabelCountsBlocksOnlyOnceTheCharacterMayMove) {
    Fighter f = MakeFighter(world.engine, "Bot", {0, 0, 0});
    eng::SceneObject* labelObject = world.engine.CreateObject("Power", f.root);
    // Hidden from the start, so if the label is active later, the character must have switched it
    // on.
    labelObject->SetActive(false);
    auto* power = labelObject->AddComponent<game::VictimAddedAnimation>();
    f.character->victimAddedAnimation = power;

    GiveBlocks(f, 2);  // a pre-filled stack
    EXPECT_FALSE(labelObject->ActiveSelf());
    EXPECT_EQ(power->shownAmount, 0);

    f.character->LetMove();
    GiveBlocks(f, 3);
    EXPECT_TRUE(labelObject->ActiveSelf());
    // The count is 3, not 5: the two blocks given before LetMove are not added afterwards.
    EXPECT_EQ(power->shownAmount, 3);
}

TEST_F(GameCoreCharacter, SetColorFindsTheBlockHeadRenderersOnlyAsAPair) {
    auto material = std::make_shared<eng::Material>();
    struct Case {
        bool skinned, mesh;
    };
    const Case cases[] = {{true, true}, {true, false}, {false, true}};
    float x = 0;
    for (const Case& c : cases) {
        Fighter f = MakeFighter(world.engine, "Bot", {x, 0, 0});
        x += 3;
        eng::SceneObject* head = world.engine.CreateObject("BlockHead", f.root);
        eng::SkinnedMeshRenderer* skinned = c.skinned ? head->AddComponent<eng::SkinnedMeshRenderer>() : nullptr;
        eng::MeshRenderer* mesh = c.mesh ? head->AddComponent<eng::MeshRenderer>() : nullptr;
        // The renderers are looked up during this call, since the head object is created only
        // after the fighter is built.
        f.character->SetColor(material);
        // The stack takes the material in every case, even when the head stays uncoloured.
        EXPECT_EQ(f.stack->blockMaterial, material);
        const bool coloured = c.skinned && c.mesh;
        if (skinned) {
            // The slot count is tested first because a renderer without slots has no element 0 to
            // read. The whole condition is compared with coloured, so a lone renderer must not
            // carry the material.
            EXPECT_EQ(skinned->SlotCount() > 0 && skinned->Materials()[0] == material, coloured);
        }
        if (mesh) {
            EXPECT_EQ(mesh->SlotCount() > 0 && mesh->Materials()[0] == material, coloured);
        }
        // Each renderer found is stored even without its partner, and the absent one stays null.
        // Only the colouring needs both.
        EXPECT_EQ(f.character->block_Head.get(), skinned);
        EXPECT_EQ(f.character->block_bag.get(), mesh);
    }
}

}  // namespace
