// Angle and rotation conventions, and the random draws' ranges.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/math.h"
#include "engine/core/random.h"
#include "support/harness.h"

using eng::Quat;
using eng::Vec3;

namespace {

TEST(MathConventions, YawTurnsForwardToSinCos) {
    for (float yaw : {0.0f, 30.0f, 90.0f, 180.0f, 270.0f, -45.0f}) {
        // Yaw 0 faces +Z and 90 faces +X, so x follows the sine and z the cosine. A yaw of -45
        // gives about (-0.707, 0, 0.707).
        Vec3 f = Quat::Euler(0, yaw, 0) * Vec3::Forward();
        EXPECT_NEAR(f.x, std::sin(yaw * eng::kDeg2Rad), 1e-5f) << yaw;
        EXPECT_NEAR(f.z, std::cos(yaw * eng::kDeg2Rad), 1e-5f) << yaw;
    }
}

TEST(MathConventions, EulerAppliesZThenXThenY) {
    Quat q = Quat::Euler(30, 40, 50);
    // In a quaternion product the rightmost factor acts first, so the order written here is the
    // reverse of the order applied.
    Quat manual = Quat::AngleAxis(40, Vec3::Up()) * Quat::AngleAxis(30, Vec3::Right()) *
                  Quat::AngleAxis(50, Vec3::Forward());
    EXPECT_TRUE(q == manual);
    // Pitch 90 looks down: forward becomes -Y.
    EXPECT_EQ(Quat::Euler(90, 0, 0) * Vec3::Forward(), Vec3(0, -1, 0));
}

TEST(MathConventions, EulerAnglesRoundTrip) {
    struct Case {
        // The angles come back between 0 and 360: -10 returns as 350, and 370 as 10.
        Vec3 in, out;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},       {{10, 20, 30}, {10, 20, 30}},   {{-10, -20, -30}, {350, 340, 330}},
        {{0, 370, 0}, {0, 10, 0}},    {{45, 0, 0}, {45, 0, 0}},       {{0, 180, 0}, {0, 180, 0}},
        {{89, 10, 5}, {89, 10, 5}},
    };
    for (const auto& c : cases) {
        Vec3 e = Quat::Euler(c.in).EulerAngles();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(e[i], c.out[i], 2e-3f) << c.in.x << "," << c.in.y << "," << c.in.z;
    }
    // Straight down: the roll folds into the yaw.
    Vec3 e = Quat::Euler(90, 30, 20).EulerAngles();
    EXPECT_NEAR(e.x, 90, 1e-2f);
    EXPECT_NEAR(e.z, 0, 1e-3f);
    EXPECT_TRUE(Quat::Euler(e) == Quat::Euler(90, 30, 20));
}

TEST(MathConventions, AnglesAndCross) {
    EXPECT_FLOAT_EQ(eng::Angle(Vec3(1, 0, 0), Vec3(0, 0, 1)), 90.0f);
    EXPECT_FLOAT_EQ(eng::Angle(Vec3(1, 0, 0), Vec3(-2, 0, 0)), 180.0f);
    EXPECT_FLOAT_EQ(eng::Angle(Vec3(0, 0, 0), Vec3(1, 0, 0)), 0.0f) << "zero length gives 0";
    EXPECT_NEAR(eng::Angle(Vec3(1, 0, 0), Vec3(1, 1, 0)), 45.0f, 1e-4f);
    Vec3 a(1, 2, 3), b(4, 5, 6);
    // With these numbers both sides are 3 * 4 - 1 * 6 = 6.
    EXPECT_FLOAT_EQ(eng::Cross(a, b).y, a.z * b.x - a.x * b.z);
    // Turning from forward to right is a positive cross y: a right turn.
    EXPECT_GT(eng::Cross(Vec3::Forward(), Vec3::Right()).y, 0.0f);
    // A length this small counts as zero, so the result is the zero vector and not a unit vector
    // made from rounding noise.
    EXPECT_TRUE(Vec3(1e-6f, 0, 0).Normalized().IsZero());
    // The length is 5, so each component is divided by 5.
    EXPECT_EQ(eng::ClampMagnitude(Vec3(3, 4, 0), 1), Vec3(0.6f, 0.8f, 0));
}

TEST(RandomDraws, RangesAndEnds) {
    eng::SeededRandom r(42);
    // Collects the values drawn, so the test also notices if one of the five never turns up.
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = r.Range(5);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
        seen.insert(v);
        int w = r.RangeInclusive(-2, 2);
        ASSERT_GE(w, -2);
        ASSERT_LE(w, 2);
        float f = r.Value(1.5f, 2.5f);
        ASSERT_GE(f, 1.5f);
        ASSERT_LE(f, 2.5f);
        // The upper end is excluded here, while the ranged Value above may return it.
        ASSERT_LT(r.Frand01(), 1.0f);
        ASSERT_NEAR(r.OnUnitSphere().Magnitude(), 1.0f, 1e-4f);
    }
    EXPECT_EQ(seen.size(), 5u);
    // Starts capturing after the loop, so the count covers the two empty ranges below, one warning
    // for each.
    test::LogCapture log;
    EXPECT_EQ(r.Range(0), 0);
    EXPECT_EQ(r.Range(-3), 0);
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 2);
}

TEST(RandomDraws, BothEndsOfValueAreReachable) {
    // Fixes the raw 32-bit draw at its lowest and highest value, which random seeds would hardly
    // ever hit.
    test::ScriptedRandom low({0x00000000u});
    test::ScriptedRandom high({0xFFFFFFFFu});
    EXPECT_EQ(low.Value(2.0f, 3.0f), 2.0f);
    EXPECT_EQ(high.Value(2.0f, 3.0f), 3.0f);
    EXPECT_EQ(high.Value(0.0f, 1.0f), 1.0f);
    EXPECT_EQ(low.RangeInclusive(3, 7), 3);
    EXPECT_EQ(high.RangeInclusive(3, 7), 7);
    // The bound itself is excluded, so the highest draw gives 3, where RangeInclusive reached its
    // upper bound.
    EXPECT_EQ(high.Range(4), 3);
    // Dividing this draw by 2^32 and rounding to float would give exactly 1, so the open end needs
    // its own check.
    EXPECT_LT(high.Frand01(), 1.0f);
}

TEST(RandomDraws, SameSeedSameSequence) {
    eng::SeededRandom a(7), b(7), c(8);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        uint32_t x = a.NextU32();
        EXPECT_EQ(x, b.NextU32());
        // Accumulates over the loop, so single draws that happen to agree do not matter.
        differs |= x != c.NextU32();
    }
    EXPECT_TRUE(differs);
}

}  // namespace
