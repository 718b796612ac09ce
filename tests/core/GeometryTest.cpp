/*
 * Checks the geometry helpers against hand-worked values: the shadow matrix's starting state,
 * ray-to-plane distances with their negative results for no hit, point-in-triangle tests on
 * triangles leaning toward each axis, and inverse trigonometry that clamps its input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/Geometry.h"
#include "platform/math/Matrix.h"

using namespace plat;

namespace {

TEST(GeometryTest, ShadowMatrixIsZeroUntilALevelSetsIt)
{
    // Every element of the global starts at zero.
    for (const auto& row : g_shadowMatrix.m)
        for (float v : row)
            EXPECT_EQ(v, 0.0f);
}

TEST(GeometryTest, RayPlaneDistance)
{
    const Plane floor = {0, 0, 2, -4};  // z = 2, facing up, not normalised
    // 2z - 4 = 0 places the plane at z = 2, five below the start.
    EXPECT_FLOAT_EQ(RayPlaneDistance({1, 1, 7}, {0, 0, -1}, floor), 5);
    // Along (3,0,-4)/5 the ray drops 0.8 per unit length, so 5 / 0.8 = 6.25.
    EXPECT_FLOAT_EQ(RayPlaneDistance({0, 0, 7}, Vec3Normalize({3, 0, -4}), floor), 6.25f);
    EXPECT_FLOAT_EQ(RayPlaneDistance({1, 1, 7}, {1, 0, 0}, floor), -1);  // parallel
    EXPECT_FLOAT_EQ(RayPlaneDistance({1, 1, 0}, {0, 0, 1}, floor), -1);  // meets the back
    EXPECT_FLOAT_EQ(RayPlaneDistance({1, 1, 0}, {0, 0, -1}, floor), -2);  // plane behind
}

TEST(GeometryTest, PointInTriangleInEveryProjection)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.05f, 0.9f);
    // Triangles facing mostly along z, y and x.
    const Vec3 tris[][3] = {
        {{0, 0, 0}, {4, 0, 0.5f}, {0, 3, -0.5f}},
        {{0, 0, 0}, {4, 0.5f, 0}, {0, -0.5f, 3}},
        {{0, 0, 0}, {0.5f, 4, 0}, {-0.5f, 0, 3}},
    };
    for (const auto& t : tris) {
        for (int i = 0; i < 200; ++i) {
            // The 0.05 floor keeps inside points off two edges, and rejecting a+b above 0.95 keeps
            // them off the third.
            float a = u(rng), b = u(rng);
            if (a + b > 0.95f)
                continue;
            Vec3 inside = t[0] + (t[1] - t[0]) * a + (t[2] - t[0]) * b;
            EXPECT_TRUE(PointInTriangle(inside, t[0], t[1], t[2]));
            // Adding a whole first edge pushes the first coordinate past 1, beyond the far edge.
            Vec3 outside = t[0] + (t[1] - t[0]) * (a + 1) + (t[2] - t[0]) * b;
            EXPECT_FALSE(PointInTriangle(outside, t[0], t[1], t[2]));
            // A negative first coordinate puts the point across the edge from t[0] to t[2].
            Vec3 behind = t[0] - (t[1] - t[0]) * a + (t[2] - t[0]) * b;
            EXPECT_FALSE(PointInTriangle(behind, t[0], t[1], t[2]));
        }
    }
    // Below a vertex, on its u coordinate, both edges that meet there count.
    EXPECT_FALSE(PointInTriangle({0, 1, 0}, {0, 2, 0}, {-2, 0, 0}, {2, 0, 0}));
    EXPECT_TRUE(PointInTriangle({0.1f, 1, 0}, {0, 2, 0}, {-2, 0, 0}, {2, 0, 0}));
}

TEST(GeometryTest, SafeInverseTrigonometry)
{
    // Inputs beyond ±1 are clamped before the inverse, so 1.5 gives 0 and -1.0001 gives π.
    EXPECT_FLOAT_EQ(SafeAcos(1.5f), 0);
    EXPECT_FLOAT_EQ(SafeAcos(-1.0001f), std::acos(-1.0f));
    EXPECT_FLOAT_EQ(SafeAcos(0.5f), std::acos(0.5f));
    EXPECT_FLOAT_EQ(SafeAsin(2), std::asin(1.0f));
    EXPECT_FLOAT_EQ(SafeAsin(-7), std::asin(-1.0f));
    EXPECT_FLOAT_EQ(SafeAsin(0.25f), std::asin(0.25f));
    EXPECT_EQ(FAbs(-2.5f), 2.5f);
}

}  // namespace
