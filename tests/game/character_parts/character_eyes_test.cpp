// The eyes: sphere search on the layer "Character", own character skipped, one entry per
// collider, the field of view around minus the forward axis, random picks.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "support/game_parts_world.h"

namespace {

using eng::Vec3;

// Checks which objects a character's eyes accept. The angle tests move a bare object and ask
// InFieldOfView directly, with no frame run. The search tests place rival bots around the
// fixture's own bot, run one frame, then compare the listed or picked roots. Self stands at the
// origin unless a test moves it, so positions from AtAngle are also positions relative to it.
class GamePartsEyes : public test::GamePartsTest {
protected:
    GamePartsEyes() {
        // Faces +Z, so it looks along -Z.
        self = test::MakeBot(E(), "Self", {0, 0, 0}, Static());
    }
    // Self and the rivals share these options, so they differ only in name and place. The layer
    // test starts from them too and changes one field.
    static test::BotOptions Static() {
        test::BotOptions o;
        o.withBody = false;
        return o;
    }
    test::TestBot Rival(const char* name, Vec3 feet) { return test::MakeBot(E(), name, feet, Static()); }
    // Point at `degrees` from the front (-Z), turning towards +X, `distance` away, level.
    static Vec3 AtAngle(float degrees, float distance) {
        const float r = degrees * eng::kDeg2Rad;
        // AtAngle(60, 1) gives {0.866, 0, -0.5}, the edge of a 120-degree view. AtAngle(180, d)
        // gives {0, 0, d}, straight behind an unturned bot.
        return {std::sin(r) * distance, 0, -std::cos(r) * distance};
    }

    test::TestBot self;
};

TEST_F(GamePartsEyes, FieldOfViewIsHalfTheSettingEitherSideOfMinusForwardEdgeIncluded) {
    struct Case {
        float fov;
        Vec3 target;
        bool inside;
        const char* what;
    };
    // A setting of 120 allows 60 degrees to each side. Height counts as well: a target 1 ahead and
    // 2 up lies at atan(2/1) = 63.4 degrees and is refused, though it is straight ahead on the
    // ground plane.
    const Case cases[] = {
        {120, AtAngle(0, 1), true, "straight ahead"},
        {120, {0.8660254f, 0, -0.5f}, true, "exactly half the angle"},
        {120, {-1.7320508f, 0, -1}, true, "exactly half, other side"},
        {120, AtAngle(60.1f, 1), false, "just beyond"},
        {120, AtAngle(180, 1), false, "behind"},
        {120, {0, 2, -1}, false, "1 ahead and 2 up: 63.4 degrees in three dimensions"},
        {120, {0, 1.5f, -1}, true, "1 ahead and 1.5 up: 56.3 degrees"},
        {120, {0, 0, 0}, true, "same point: angle 0"},
        {90, AtAngle(45, 2), true, "narrower view: its edge"},
        {90, AtAngle(46, 2), false, "narrower view: beyond"},
    };
    eng::SceneObject* target = E().CreateObject("Target");
    for (const Case& c : cases) {
        // The same eyes serve each case, so the setting must be read at each call. With 120
        // remembered from the earlier cases, the 46-degree target of the last one would wrongly
        // count as inside.
        Settings().characterFieldOfView = c.fov;
        target->transform().SetPosition(c.target);
        EXPECT_EQ(self.eyes->InFieldOfView(target), c.inside) << c.what;
    }
}

// The edge holds wherever the character stands and whichever way it faces: the angle comes
// out a few thousandths of a degree high for some headings.
TEST_F(GamePartsEyes, TheEdgeIsInsideAtEveryHeadingAndPlace) {
    Settings().characterFieldOfView = 120;
    eng::SceneObject* target = E().CreateObject("Target");
    int outside = 0;
    // Three places, 52 headings (0 to 357 in steps of 7), four distances and two sides give 1248
    // edge positions.
    for (const Vec3 at : {Vec3{0, 0, 0}, Vec3{2.3f, 0, -1.7f}, Vec3{-7.9f, 0.4f, 11.3f}}) {
        for (int yaw = 0; yaw < 360; yaw += 7) {
            const eng::Quat turn = eng::Quat::AngleAxis(float(yaw), {0, 1, 0});
            self.root->transform().SetPositionAndRotation(at, turn);
            for (float distance : {0.5f, 1.0f, 1.5f, 3.0f})
                for (float side : {-60.0f, 60.0f}) {
                    // The offset is turned by the same rotation as the character, so the target
                    // stays 60 degrees off its view axis at each yaw.
                    target->transform().SetPosition(at + turn * AtAngle(side, distance));
                    if (!self.eyes->InFieldOfView(target)) {
                        // Only the first three misses are reported one by one; the total is
                        // checked after the loops.
                        if (++outside <= 3) ADD_FAILURE() << "edge outside at yaw " << yaw << ", " << distance << " away";
                    }
                }
        }
    }
    EXPECT_EQ(outside, 0);
    // This is 0.05 degrees past the edge, so the rounding allowance must stay smaller than that.
    // The root goes back to the origin unturned because AtAngle measures from there.
    target->transform().SetPosition(AtAngle(60.05f, 1));
    self.root->transform().SetPositionAndRotation({}, eng::Quat::Identity());
    EXPECT_FALSE(self.eyes->InFieldOfView(target)) << "the allowance is for rounding only";
}

TEST_F(GamePartsEyes, FieldOfViewFollowsTheEyesOwnTurn) {
    eng::SceneObject* target = E().CreateObject("Target");
    target->transform().SetPosition({2, 0, 0});
    // The target is 90 degrees off the view axis, so the default setting has to be below 180 for
    // this to hold.
    EXPECT_FALSE(self.eyes->InFieldOfView(target));
    self.root->transform().SetRotation(eng::Quat::LookRotation({-1, 0, 0}));  // now looks along +X
    EXPECT_TRUE(self.eyes->InFieldOfView(target));
}

TEST_F(GamePartsEyes, SearchesFindOtherCharactersInReachOfTheirColliders) {
    // Capsules of radius 0.3: a root 1.25 from the centre is in reach of a 1-unit sphere, one
    // 1.35 away is not. The centre is the "origin" child, 0.6 up, level with the capsules' middle.
    test::TestBot ahead = Rival("Ahead", AtAngle(10, 1.25f));
    test::TestBot behind = Rival("Behind", AtAngle(170, 0.8f));
    Rival("Far", AtAngle(0, 1.35f));
    Run(1);

    // Despite its name, this search applies no view test: the rival at 170 degrees is listed too.
    // FindTargets with false is the one that drops it.
    const auto all = self.eyes->FindAllTargetInsideFieldOfView(1.0f);
    EXPECT_EQ(all, (std::vector<eng::SceneObject*>{ahead.root, behind.root})) << "in collider order, self skipped";
    const auto inView = self.eyes->FindTargets(1.0f, false);
    EXPECT_EQ(inView, (std::vector<eng::SceneObject*>{ahead.root}));
    // With radius 2 the sphere also reaches the rival at 1.35.
    EXPECT_EQ(self.eyes->FindAllTargetInsideFieldOfView(2.0f).size(), 3u);

    // Picks are random, so one draw would prove little. Only one rival is in view, so all 50 draws
    // must return it.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(self.eyes->FindTargetInsideFieldOfView(1.0f), ahead.root);
    bool sawBehind = false;
    for (int i = 0; i < 50; ++i) sawBehind |= self.eyes->FindTargetAround(1.0f) == behind.root;
    EXPECT_TRUE(sawBehind) << "the look-around has no view test";
}

// The sphere's centre moves to z = -2. NearOrigin at z = -2.5 is then 0.5 away and NearSelf at z =
// 0.5 is 2.5 away. A sphere around the character itself would find exactly the other one.
TEST_F(GamePartsEyes, SphereIsCentredOnTheOriginNotOnTheCharacter) {
    self.origin->transform().SetLocalPosition({0, 0.6f, -2});  // two units ahead
    test::TestBot nearOrigin = Rival("NearOrigin", AtAngle(0, 2.5f));
    Rival("NearSelf", AtAngle(180, 0.5f));
    Run(1);
    EXPECT_EQ(self.eyes->FindAllTargetInsideFieldOfView(1.0f), (std::vector<eng::SceneObject*>{nearOrigin.root}));
}

// The character's own collider must not count as a result. With no candidate, the list is empty
// and both picks return null.
TEST_F(GamePartsEyes, AloneThereIsNothingToFind) {
    Run(1);
    EXPECT_TRUE(self.eyes->FindAllTargetInsideFieldOfView(5.0f).empty());
    EXPECT_EQ(self.eyes->FindTargetAround(5.0f), nullptr);
    EXPECT_EQ(self.eyes->FindTargetInsideFieldOfView(5.0f), nullptr);
}

TEST_F(GamePartsEyes, CharacterWithTwoCollidersIsListedTwiceAndPickedTwiceAsOften) {
    test::TestBot twice = Rival("Twice", AtAngle(0, 0.8f));
    // The second collider sits on a child object, yet its entry in the list is the character's
    // root.
    eng::SceneObject* extra = E().CreateObject("Arm", twice.root);
    extra->SetLayer(eng::Layers::NameToLayer("Character"));
    extra->AddComponent<eng::SphereCollider>()->radius = 0.2f;
    extra->transform().SetLocalPosition({0, 0.6f, 0});
    test::TestBot once = Rival("Once", AtAngle(30, 0.8f));
    Run(1);

    const auto all = self.eyes->FindAllTargetInsideFieldOfView(1.0f);
    EXPECT_EQ(std::count(all.begin(), all.end(), twice.root), 2);
    EXPECT_EQ(std::count(all.begin(), all.end(), once.root), 1);

    // A fixed seed makes the draws repeatable, so the measured share does not vary between runs.
    eng::Random::Seed(99);
    int hits = 0;
    const int draws = 3000;
    for (int i = 0; i < draws; ++i) hits += self.eyes->FindTargetAround(1.0f) == twice.root;
    // The list holds three entries, two of them for the same root, so an even pick among entries
    // gives it 2/3 of the draws.
    EXPECT_NEAR(double(hits) / draws, 2.0 / 3.0, 0.03);
}

TEST_F(GamePartsEyes, SearchConsidersAtMostAHundredColliders) {
    for (int i = 0; i < 120; ++i) Rival("Crowd", AtAngle(float(i) * 3.0f, 1.0f + 0.002f * float(i)));
    // All 121 capsules are in reach: the farthest rival stands 1.238 away and the radius is 3. The
    // search keeps 100 and then skips its own, which leaves 99; skipping first would give 100.
    Run(1);
    // The overlap reports colliders by ascending id; the own capsule is the first of them.
    EXPECT_EQ(self.eyes->FindAllTargetInsideFieldOfView(3.0f).size(), 99u);
}

TEST_F(GamePartsEyes, OnlyTheCharacterLayerCounts) {
    test::BotOptions opt = Static();
    // The rival stands 0.8 away, well inside the radius of 2, so only its layer can keep it out.
    opt.layer = "Default";
    test::MakeBot(E(), "Rival", AtAngle(0, 0.8f), opt);
    Run(1);
    EXPECT_TRUE(self.eyes->FindAllTargetInsideFieldOfView(2.0f).empty());
}

}  // namespace
