// The name label above a character and the "+{0} Power" pop.
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/ui/world_text_label.h"
#include "support/game_parts_world.h"
#include "support/expect_near.h"

namespace {

using eng::Vec3;
using game::Activity;

using test::ExpectNear;

// ---------------------------------------------------------------- name label

class GamePartsNameLabel : public test::GamePartsTest {
protected:
    // Makes a bot of the given scale whose label starts 3 up and tilted by 30 degrees. That pose
    // differs from the one the label takes while following, so a test can tell whether the label
    // has been moved yet.
    test::TestBot Bot(Vec3 feet, float scale) {
        test::TestBot b = test::MakeBot(E(), "Bot", feet);
        b.root->transform().SetLocalScale({scale, scale, scale});
        b.label->transform().SetLocalPosition({0, 3, 0});
        b.label->transform().SetLocalRotation(eng::Quat::Euler(30, 0, 0));
        return b;
    }
    static Vec3 Pos(eng::SceneObject* o) { return o->transform().Position(); }
};

TEST_F(GamePartsNameLabel, SetWritesTheLabelsTextAsGivenRichTextIncluded) {
    test::TestBot b = test::MakeBot(E(), "Bot", {0, 0, 0});
    auto* text = b.label->GetComponent<eng::WorldTextLabel>();
    b.name->Set("Nickname");
    EXPECT_EQ(text->text, "Nickname");
    // Setting the name through the character ends in the same label text as calling Set directly.
    b.character->SetName(R"(<sprite="flags" index=7> Rex)");
    EXPECT_EQ(text->text, R"(<sprite="flags" index=7> Rex)") << "bot labels carry a flag sprite";
}

TEST_F(GamePartsNameLabel, CreatedWhenFirstShownDetachedKeepingItsWorldPose) {
    test::TestBot b = Bot({2, 0, 3}, 1);
    EXPECT_FALSE(b.label->ActiveSelf()) << "the character hides its name at creation";
    // The pose is taken while the label is still hidden and attached, to compare with the pose
    // right after it is shown. No frame runs in between, so following has not moved it yet.
    const Vec3 before = Pos(b.label);
    const eng::Quat turn = b.label->transform().Rotation();
    b.character->ShowName(true);
    EXPECT_EQ(b.label->Parent(), nullptr);
    ExpectNear(Pos(b.label), before, 1e-5f);
    EXPECT_EQ(b.name->character.get(), b.character);
    EXPECT_EQ(b.name->anchor.get(), b.origin);

    // Turning the root now would swing a label that was still its child.
    b.root->transform().SetRotation(eng::Quat::Euler(0, 90, 0));
    Run(1);
    EXPECT_EQ(b.label->transform().Rotation(), turn) << "does not turn with the character";
}

TEST_F(GamePartsNameLabel, StandsAtOnePointFourTimesTheScaleAboveTheGroundBesideTheOrigin) {
    struct Case {
        float scale;
        Vec3 feet;
        float height;
    };
    // At scale 1.5 the height is 1.4 * 1.5 = 2.1. The third bot has its feet at 0.5 and still gets
    // 1.4, because height counts from the ground, not from the feet. The 0.4 offset in z does not
    // grow with the scale.
    const Case cases[] = {{1, {2, 0, 3}, 1.4f}, {1.5f, {-1, 0, 4}, 2.1f}, {1, {0, 0.5f, 0}, 1.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        test::TestBot b = Bot(c.feet, c.scale);
        b.character->ShowName(true);
        Run(1);
        const Vec3 origin = Pos(b.origin);
        ExpectNear(Pos(b.label), {origin.x, c.height, origin.z - 0.4f}, 1e-5f);
        b.root->transform().SetPosition(c.feet + Vec3{0, 0.3f, 1});  // bobbing and walking
        Run(1);
        const Vec3 moved = Pos(b.origin);
        ExpectNear(Pos(b.label), {moved.x, c.height, moved.z - 0.4f}, 1e-5f, "fixed height while alive");
        eng::Destroy(b.root);
        Run(1);
    }
}

TEST_F(GamePartsNameLabel, FallenCharactersLabelSinksWithTheOrigin) {
    test::TestBot b = Bot({0, 0, 0}, 1.5f);
    b.character->ShowName(true);
    b.physics->SetActivity(Activity::Fall);
    // The height rule depends on this state: a living character's label keeps a fixed height, a
    // fallen one's is measured from the origin.
    ASSERT_FALSE(b.character->alive());
    b.root->transform().SetPosition({1, -3, 2});
    Run(1);
    const Vec3 origin = Pos(b.origin);
    // The same 1.4 * 1.5 = 2.1 is now added to the origin's own height, so the label goes down
    // with the body.
    ExpectNear(Pos(b.label), {origin.x, origin.y + 2.1f, origin.z - 0.4f}, 1e-4f);
}

TEST_F(GamePartsNameLabel, HiddenLabelStaysWhereItWasAndFollowsAgainWhenShown) {
    test::TestBot b = Bot({0, 0, 0}, 1);
    b.character->ShowName(true);
    Run(1);
    const Vec3 shownAt = Pos(b.label);
    b.character->ShowName(false);
    b.root->transform().SetPosition({5, 0, 5});
    Run(3);
    ExpectNear(Pos(b.label), shownAt, 1e-6f);
    b.character->ShowName(true);
    Run(1);
    // The first frame after showing brings the label straight to the new place: z is 5 - 0.4 =
    // 4.6.
    ExpectNear(Pos(b.label), {5, 1.4f, 4.6f}, 1e-5f);
}

// ---------------------------------------------------------------- power label

class GamePartsPowerLabel : public test::GamePartsTest {
protected:
    // Frames last 0.05 s, so the tests count time in frames: Run(5) is 0.25 s.
    GamePartsPowerLabel() : GamePartsTest(0.05) {
        bot = test::MakeBot(E(), "Bot", {0, 0, 0});
        bot.stack->blockPrefab = BlockTemplate();
        power = E().CreateObject("Power", bot.root);
        power->SetActive(false);
        anim = power->AddComponent<game::VictimAddedAnimation>();
        anim->amountLabel = E().CreateObject("Text", power)->AddComponent<eng::WorldTextLabel>();
        anim->amountShadow = E().CreateObject("Shadow", power)->AddComponent<eng::WorldTextLabel>();
        // FillStack on the character reaches the pop through this link; the other tests call Show
        // directly.
        bot.character->victimAddedAnimation = anim;
        Run(1);
    }
    std::string Text() const {
        // Each read of the text also checks that the label and its shadow agree.
        EXPECT_EQ(anim->amountLabel->text, anim->amountShadow->text);
        return anim->amountLabel->text;
    }
    float Scale() const { return power->transform().LocalScale().x; }

    test::TestBot bot;
    eng::SceneObject* power = nullptr;
    game::VictimAddedAnimation* anim = nullptr;
};

TEST_F(GamePartsPowerLabel, OnePopCountsUpTheBlocksAddedWhileItRuns) {
    const double start = eng::Time::Now();
    anim->Show(1);
    EXPECT_TRUE(power->ActiveSelf());
    EXPECT_EQ(Text(), "+1 Power");
    EXPECT_FLOAT_EQ(Scale(), 0.0f);

    Run(5);  // 0.25 s: still in the opening delay
    // A Show during a running pop adds to the amount and does not start the pop again.
    anim->Show(1);
    EXPECT_EQ(Text(), "+2 Power");
    EXPECT_FLOAT_EQ(Scale(), 0.0f);

    float peak = 0;
    for (int frame = 6; frame <= 24; ++frame) {  // 0.30 s to 1.20 s
        Run(1);
        // The largest scale is gathered frame by frame, because the label grows past its final
        // size to 1.2 before the pop ends.
        peak = std::max(peak, Scale());
        if (frame == 12) anim->Show(1);  // 0.6 s: the label is growing
    }
    EXPECT_NEAR(eng::Time::Now() - start, 1.2, 1e-6);
    EXPECT_EQ(Text(), "+3 Power") << "one more added after the scale-up began";
    EXPECT_TRUE(power->ActiveSelf()) << "the pop lasts 1.25 s";
    EXPECT_NEAR(peak, 1.2f, 1e-3f);
    // This reaches 1.35 s after the first Show, past the 1.25 s of one pop. Had the Show at 0.25 s
    // restarted it, the label would stay visible until 1.5 s.
    Run(3);
    EXPECT_FALSE(power->ActiveSelf()) << "hidden at the end of the pop";
    EXPECT_FLOAT_EQ(Scale(), 1.0f);

    anim->Show(1);
    // The amount does not carry over: the finished pop reached 3, and this one reads 1, not 4.
    EXPECT_EQ(Text(), "+1 Power") << "a new cycle starts from its own amount";
    EXPECT_FLOAT_EQ(Scale(), 0.0f);
}

TEST_F(GamePartsPowerLabel, AddedBlocksShowOnlyOnceTheCharacterMayMove) {
    bot.character->FillStack(2);
    EXPECT_FALSE(power->ActiveSelf()) << "pre-filled blocks stay quiet";
    bot.character->LetMove();
    bot.character->FillStack(3);
    EXPECT_TRUE(power->ActiveSelf());
    // The count is 3, not 5, so the two blocks filled before LetMove are not added later.
    EXPECT_EQ(Text(), "+3 Power");
}

TEST_F(GamePartsPowerLabel, LabelSwitchedOffMidPopStartsAFullNewPop) {
    anim->Show(1);
    Run(10);
    power->SetActive(false);  // switched off from outside, its pop cut short
    Run(1);
    anim->Show(1);
    // The first pop began 31 frames ago, 1.55 s, and would be over. The new one is 1.0 s old and
    // must still show; ten more frames take it to 1.5 s, past its end.
    Run(20);  // 1.0 s into the new pop: the old one would have hidden the label by now
    EXPECT_TRUE(power->ActiveSelf());
    Run(10);
    EXPECT_FALSE(power->ActiveSelf());
}

}  // namespace
