// Component-wise closeness of two points, with what the check is about in the failure message.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/core/math.h"

namespace test {

inline void ExpectNear(eng::Vec3 a, eng::Vec3 b, float tol, const std::string& what = "") {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

}  // namespace test
