/*
 * Checks Vector3's arithmetic, in-place mutators, named constants, truncation, projection, cone
 * clamping and conversion to plat::Vec3 against hand-worked values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AI/Vector3.h"
#include "AI/VectorExpect.h"

namespace {

TEST(VectorTest, Arithmetic)
{
    Vector3 a(1, 2, 3), b(4, -5, 6);
    ExpectNear(a + b, {5, -3, 9}, 1e-6f);
    ExpectNear(a.Minus(b), {-3, 7, -3}, 1e-6f);
    ExpectNear(a.Negated(), {-1, -2, -3}, 1e-6f);
    ExpectNear(a.ScaledBy(2), {2, 4, 6}, 1e-6f);
    ExpectNear(b.DividedBy(2), {2, -2.5f, 3}, 1e-6f);
    // The dot product is 1*4 + 2*(-5) + 3*6 = 12, and the length is the root of 4 + 9 + 36 = 49,
    // which is 7.
    EXPECT_DOUBLE_EQ(a.Dot(b), 12.0);
    EXPECT_DOUBLE_EQ(Vector3::Length({2, 3, 6}), 7.0);
    // A weight of 0.25 lands a quarter of the way from zero to (4, 8, -4).
    ExpectNear(BlendVectors(0.25f, {0, 0, 0}, {4, 8, -4}), {1, 2, -1}, 1e-6f);

    Vector3 c(1, 1, 1);
    // ScaleBy changes c and also returns the result, unlike ScaledBy, as the next check shows.
    ExpectNear(c.ScaleBy(3), {3, 3, 3}, 1e-6f);
    ExpectNear(c, {3, 3, 3}, 1e-6f);
    ExpectNear(c.Set(7, 8, 9), {7, 8, 9}, 1e-6f);
    ExpectNear(c.Assign(a), a, 1e-6f);
    c.SetZero();
    ExpectNear(c, Vector3::Zero, 1e-6f);
    ExpectNear(Vector3::UnitZ, {0, 0, 1}, 1e-6f);
    ExpectNear(Vector3::NegUnitY, {0, -1, 0}, 1e-6f);
    ExpectNear(Vector3::UnitX, {1, 0, 0}, 1e-6f);
}

TEST(VectorTest, DivideByMultipliesByTheReciprocal)
{
    Vector3 v(1, 10, 100);
    v.DivideBy(3);
    float r = 1.0f / 3.0f;
    // Exact equality expects DivideBy to multiply each component by the single reciprocal 1/3f.
    EXPECT_EQ(v.x, 1 * r);
    EXPECT_EQ(v.y, 10 * r);
    EXPECT_EQ(v.z, 100 * r);
}

TEST(VectorTest, TruncatedTo)
{
    Vector3 exact(3, 0, 4);
    // (3, 0, 4) has length exactly 5, so it must come back bit for bit. (30, 0, 40) has length 50
    // and is scaled by 5/50.
    Vector3 same = exact.TruncatedTo(5);
    EXPECT_EQ(same.x, 3);
    EXPECT_EQ(same.z, 4);
    Vector3 cut = Vector3(30, 0, 40).TruncatedTo(5);
    ExpectNear(cut, {3, 0, 4}, 1e-5f);
    ExpectNear(Vector3(1, 1, 0).TruncatedTo(5), {1, 1, 0}, 1e-6f);
}

TEST(VectorTest, ParallelTo)
{
    ExpectNear(Vector3(3, 4, 5).ParallelTo({0, 1, 0}), {0, 4, 0}, 1e-6f);
    // The dot with the unit vector (0.6, 0.8, 0) is 1.2, so the result is 1.2 times that vector.
    ExpectNear(Vector3(2, 0, 0).ParallelTo({0.6f, 0.8f, 0}), {0.72f, 0.96f, 0}, 1e-6f);
}

TEST(VectorTest, ClampDirectionToCone)
{
    const Vector3 basis(0, 1, 0);
    const float cos45 = std::sqrt(0.5f);
    ExpectNear(ClampDirectionToCone(true, Vector3::Zero, cos45, basis), Vector3::Zero, 1e-6f);
    // Inside the cone: unchanged; outside: onto the cone, length kept.
    ExpectNear(ClampDirectionToCone(true, {1, 2, 0}, cos45, basis), {1, 2, 0}, 1e-6f);
    Vector3 clamped = ClampDirectionToCone(true, {4, 0, 0}, cos45, basis);
    // (4, 0, 0) lies 90 degrees off the basis. Pulled onto the 45-degree edge with its length of 4
    // kept, it becomes (4cos45, 4cos45, 0).
    ExpectNear(clamped, {4 * cos45, 4 * cos45, 0}, 1e-5f);
    // inside false keeps vectors out of the cone instead.
    ExpectNear(ClampDirectionToCone(false, {4, 0, 0}, cos45, basis), {4, 0, 0}, 1e-6f);
    ExpectNear(ClampDirectionToCone(false, {0, 2, 0.1f}, cos45, basis),
               Vector3(0, cos45, cos45).ScaledBy(float(Vector3::Length({0, 2, 0.1f}))), 1e-5f);
    // Cosine 1: anything off the basis comes back along it.
    ExpectNear(ClampDirectionToCone(true, {3, -4, 0}, 1, basis), {0, 5, 0}, 1e-5f);
}

TEST(VectorTest, ConvertsToAndFromTheLibraryVector)
{
    plat::Vec3 v = Vector3(1, 2, 3);
    Vector3 back = v;
    ExpectNear(back, {1, 2, 3}, 1e-6f);
}

}  // namespace
