#pragma once
#include <gtest/gtest.h>

#include "AI/Vector3.h"

// Each component of a within tolerance of b's.
inline void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
