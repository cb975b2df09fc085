// Tweens: start rule, exact durations, sequences, completion order, kills, dead targets.
#include <gtest/gtest.h>

#include "engine/render/material.h"
#include "engine/tween/tween.h"
#include "support/harness.h"

using eng::Tween;
using eng::Tweens;
using eng::Vec3;

namespace {

class Tweening : public ::testing::Test {
protected:
    Tweening() : world("", 1.0 / 60.0) { target = world.engine.CreateObject("Target"); }
    test::World world;
    eng::SceneObject* target;
};

TEST_F(Tweening, ThreeChainedPopsTakeExactlyThreeSeconds) {
    double doneAt = -1;
    std::vector<double> links;
    auto& t = target->transform();
    double start = eng::Time::Now();
    Tweens::Scale(t, {2, 2, 2}, 1.0f).OnComplete([&] {
        links.push_back(eng::Time::Now() - start);
        Tweens::Scale(t, {1, 1, 1}, 1.0f).OnComplete([&] {
            links.push_back(eng::Time::Now() - start);
            Tweens::Scale(t, {3, 3, 3}, 1.0f).OnComplete([&] { doneAt = eng::Time::Now() - start; });
        });
    });
    world.RunUntil([&] { return doneAt >= 0; }, 400);
    ASSERT_EQ(links.size(), 2u);
    // The first tick comes in the frame the tween was made in (it was made between frames, so
    // that is the next frame's tween phase) and advances by nothing.
    const double frame = 1.0 / 60.0;
    EXPECT_NEAR(links[0], 1.0 + frame, frame * 0.01);
    EXPECT_NEAR(links[1], 2.0 + frame, frame * 0.01);
    EXPECT_NEAR(doneAt, 3.0 + frame, frame * 0.01);
    EXPECT_EQ(t.LocalScale(), Vec3(3, 3, 3)) << "the end value is written exactly";
}

TEST_F(Tweening, OutQuadByDefaultAndFirstTickTakesTheStartValue) {
    world.SetDt(0.1);
    target->transform().SetLocalScale({1, 1, 1});
    Tweens::Scale(target->transform(), {3, 3, 3}, 1.0f);
    target->transform().SetLocalScale({2, 2, 2});  // changed before the first tick: that is the start
    world.RunFrames(1);
    EXPECT_EQ(target->transform().LocalScale(), Vec3(2, 2, 2));
    world.RunFrames(5);  // u = 0.5
    float f = 1.0f - 0.25f;
    EXPECT_NEAR(target->transform().LocalScale().x, 2.0f + f, 1e-4f);
}

TEST_F(Tweening, SequencesLastTheSumOfTheirPartsAndCallBackInOrder) {
    world.SetDt(0.3);
    std::vector<std::string> order;
    auto seq = Tweens::Sequence();
    seq.Append(Tweens::Scale(target->transform(), {2, 2, 2}, 0.5f).OnComplete([&] { order.push_back("grow"); }))
        .AppendInterval(0.2f)
        .AppendCallback([&] { order.push_back("callback"); })
        .Append(Tweens::Scale(target->transform(), {1, 1, 1}, 0.5f))
        .OnComplete([&] { order.push_back("done"); });
    world.RunFrames(1);  // first tick: nothing advances
    world.RunFrames(2);  // 0.6 s: the grow is over, 0.1 into the interval
    EXPECT_EQ(order, (std::vector<std::string>{"grow"}));
    world.RunFrames(1);  // 0.9 s: interval over at 0.7, callback, 0.2 into the shrink
    EXPECT_EQ(order, (std::vector<std::string>{"grow", "callback"}));
    world.RunFrames(1);  // 1.2 s = 0.5 + 0.2 + 0.5
    EXPECT_EQ(order, (std::vector<std::string>{"grow", "callback", "done"}));
    EXPECT_EQ(target->transform().LocalScale(), Vec3(1, 1, 1));
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(Tweening, KillDoesNotCompleteAndDeadTargetsEndSilently) {
    bool completed = false;
    auto t = Tweens::Scale(target->transform(), {5, 5, 5}, 1.0f).OnComplete([&] { completed = true; });
    world.RunFrames(10);
    Vec3 mid = target->transform().LocalScale();
    t.Kill();
    world.RunFrames(100);
    EXPECT_FALSE(completed);
    EXPECT_EQ(target->transform().LocalScale(), mid);
    EXPECT_FALSE(t.IsActive());
    // A fade whose owner is destroyed just stops; an owner-guarded callback is skipped.
    auto material = std::make_shared<eng::Material>();
    auto* owner = world.engine.CreateObject("Footprint");
    bool hidden = false, guarded = false;
    Tweens::FadeAlpha(material, 0.0f, 1.0f, owner).OnComplete([&] { hidden = true; });
    auto* other = world.engine.CreateObject("Other");
    Tweens::Scale(other->transform(), {2, 2, 2}, 0.2f)
        .OnComplete([&] { guarded = true; }, eng::Ref<eng::SceneObject>(owner));
    world.RunFrames(5);
    eng::Destroy(owner);
    world.RunFrames(100);
    EXPECT_FALSE(hidden);
    EXPECT_FALSE(guarded);
    EXPECT_GT(material->color.a, 0.0f);
    // Zero duration completes at the first tick; Kill(true) completes at once.
    bool zero = false, forced = false;
    Tweens::FadeAlpha(material, 0.25f, 0.0f, nullptr).OnComplete([&] { zero = true; });
    auto f = Tweens::Scale(target->transform(), {9, 9, 9}, 5.0f).OnComplete([&] { forced = true; });
    world.RunFrames(1);
    EXPECT_TRUE(zero);
    EXPECT_FLOAT_EQ(material->color.a, 0.25f);
    f.Kill(true);
    EXPECT_TRUE(forced);
    EXPECT_EQ(target->transform().LocalScale(), Vec3(9, 9, 9));
}

TEST_F(Tweening, TweensKeepRunningOnInactiveTargets) {
    world.SetDt(0.5);
    target->SetActive(false);
    bool done = false;
    Tweens::Scale(target->transform(), {4, 4, 4}, 1.0f).OnComplete([&] { done = true; });
    world.RunFrames(3);
    EXPECT_TRUE(done);
}

}  // namespace
