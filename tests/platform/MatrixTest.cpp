/*
 * Checks the plat matrix, quaternion, vector and plane functions against independent
 * double-precision references and hand-worked values. The D3 helpers rotate points by explicit
 * trigonometry, so the library's rotation matrices, quaternions and yaw-pitch-roll composition are
 * compared to geometry rather than to each other. F and D convert between the library's float Vec3
 * and D3. The fixture's generator has a fixed seed, so each test draws the same random points,
 * axes and angles on every run. Quaternions are compared by the absolute value of their dot
 * product, and inverses by their product computed in double.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "platform/math/Matrix.h"

using namespace plat;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Reference rotations written directly from the geometry, in double, so the
// library is checked against something other than itself.
struct D3 {
    double x, y, z;
};

// Rotation about x in right-handed form: at a = π/2 the point (0, 1, 0) becomes (0, cos a, sin a)
// = (0, 0, 1), the turn the first test expects from MatrixRotationX.
D3 RotX(D3 v, double a)
{
    return {v.x, v.y * std::cos(a) - v.z * std::sin(a), v.y * std::sin(a) + v.z * std::cos(a)};
}
// Rotation about y turns z toward x, so (0, 0, 1) at a = π/2 gives (sin a, 0, cos a) = (1, 0, 0).
D3 RotY(D3 v, double a)
{
    return {v.x * std::cos(a) + v.z * std::sin(a), v.y, -v.x * std::sin(a) + v.z * std::cos(a)};
}
// Rotation about z turns x toward y, so (1, 0, 0) at a = π/2 gives (0, 1, 0).
D3 RotZ(D3 v, double a)
{
    return {v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a), v.z};
}
// Rodrigues' formula; a positive angle about z turns x toward y.
D3 RotAxis(D3 v, D3 k, double a)
{
    // The axis is normalized here, so the random, unnormalized axes given to MatrixRotationAxis
    // and QuaternionRotationAxis can be passed unchanged.
    double len = std::sqrt(k.x * k.x + k.y * k.y + k.z * k.z);
    k = {k.x / len, k.y / len, k.z / len};
    double c = std::cos(a), s = std::sin(a);
    double kv = k.x * v.x + k.y * v.y + k.z * v.z;
    D3 kxv = {k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
    // v·cos a + (k × v)·sin a + k(k·v)(1 − cos a): the part of v along k is kept, and the rest
    // turns in the plane perpendicular to k.
    return {v.x * c + kxv.x * s + k.x * kv * (1 - c), v.y * c + kxv.y * s + k.y * kv * (1 - c),
            v.z * c + kxv.z * s + k.z * kv * (1 - c)};
}

Vec3 F(D3 v)
{
    return {float(v.x), float(v.y), float(v.z)};
}
D3 D(Vec3 v)
{
    return {v.x, v.y, v.z};
}

// The default 1e-5 suits unit-sized results. The rotation tests pass 1e-4 because their points
// reach 10 in each coordinate, and float error grows with magnitude.
void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

void ExpectMatrixNear(const Matrix& a, const Matrix& b, float tol = 1e-5f)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << "at " << i << "," << j;
}

// The product in double, so that only the inverse's own error shows, within
// what rounding its entries to float allows.
void ExpectProductIsIdentity(const Matrix& a, const Matrix& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // magnitude sums the absolute terms, so the bound widens where large terms cancel.
            // With translation entries near 100, terms that cancel to 0 may be off by about 1e-4,
            // while a row of small terms must be within about 1e-6.
            double sum = 0, magnitude = 0;
            for (int k = 0; k < 4; ++k) {
                sum += double(a.m[i][k]) * b.m[k][j];
                magnitude += std::fabs(double(a.m[i][k]) * b.m[k][j]);
            }
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-6 * (1 + magnitude)) << "at " << i << "," << j;
        }
}

// q and −q are the same rotation.
void ExpectSameRotation(Quaternion a, Quaternion b, float tol = 1e-5f)
{
    // For unit quaternions the dot product is the cosine of half the angle between the rotations,
    // so its absolute value is 1 exactly when they agree, whatever the sign.
    EXPECT_NEAR(std::fabs(QuaternionDot(a, b)), 1.0f, tol);
}

class MatrixTest : public ::testing::Test {
protected:
    // Each test gets a fresh fixture, so every test sees the same sequence from this seed and a
    // failure repeats.
    std::mt19937 rng{1234};
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    // Each coordinate is uniform in [−r, r], so the vectors are not unit length.
    Vec3 RandomVec(float r) { return {Uniform(-r, r), Uniform(-r, r), Uniform(-r, r)}; }
};

TEST_F(MatrixTest, AxisRotationsTurnTheNextAxisTowardTheOneAfter)
{
    // Each rotation by π/2 carries the next axis, in x, y, z order, onto the one after it, the
    // same right-handed sense the D3 references use.
    ExpectNear(Vec3TransformNormal({0, 1, 0}, MatrixRotationX(kPi / 2)), {0, 0, 1});
    ExpectNear(Vec3TransformNormal({0, 0, 1}, MatrixRotationY(kPi / 2)), {1, 0, 0});
    ExpectNear(Vec3TransformNormal({1, 0, 0}, MatrixRotationZ(kPi / 2)), {0, 1, 0});
}

TEST_F(MatrixTest, RotationsMatchTheGeometricReference)
{
    // 200 random points within 10 units, with angles over two full turns in each direction, so
    // angles beyond ±π are covered.
    for (int i = 0; i < 200; ++i) {
        Vec3 p = RandomVec(10);
        Vec3 axis = RandomVec(1);
        float a = Uniform(-2 * kPi, 2 * kPi);
        ExpectNear(Vec3TransformCoord(p, MatrixRotationX(a)), F(RotX(D(p), a)), 1e-4f);
        ExpectNear(Vec3TransformCoord(p, MatrixRotationY(a)), F(RotY(D(p), a)), 1e-4f);
        ExpectNear(Vec3TransformCoord(p, MatrixRotationZ(a)), F(RotZ(D(p), a)), 1e-4f);
        ExpectNear(Vec3TransformCoord(p, MatrixRotationAxis(axis, a)),
                   F(RotAxis(D(p), D(axis), a)), 1e-4f);
        // The quaternion path must give the same point as the matrix path about the same axis.
        ExpectNear(Vec3TransformCoord(p, MatrixRotationQuaternion(QuaternionRotationAxis(axis, a))),
                   F(RotAxis(D(p), D(axis), a)), 1e-4f);
    }
}

TEST_F(MatrixTest, YawPitchRollIsRollThenPitchThenYaw)
{
    for (int i = 0; i < 200; ++i) {
        Vec3 p = RandomVec(10);
        float yaw = Uniform(-kPi, kPi), pitch = Uniform(-kPi, kPi), roll = Uniform(-kPi, kPi);
        // Roll about z is applied first, then pitch about x, then yaw about y. With pitch and roll
        // at 0, this reduces to RotY alone.
        Vec3 expected = F(RotY(RotX(RotZ(D(p), roll), pitch), yaw));
        ExpectNear(Vec3TransformCoord(p, MatrixRotationYawPitchRoll(yaw, pitch, roll)), expected,
                   1e-4f);
        Quaternion q = QuaternionRotationYawPitchRoll(yaw, pitch, roll);
        ExpectNear(Vec3TransformCoord(p, MatrixRotationQuaternion(q)), expected, 1e-4f);
    }
}

TEST_F(MatrixTest, QuaternionMatrixRoundTripCoversEveryBranch)
{
    // Angles near π drive the trace negative, so each diagonal branch is taken.
    const Vec3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {-1, 2, 0.5f}};
    // The trace of a rotation matrix is 1 + 2·cos a, which is negative once |a| exceeds 2π/3
    // (about 2.09). So 2.9, π and −3.1 take the diagonal branches, and the x, y and z axes make a
    // different diagonal entry the largest in each.
    const float angles[] = {0, 0.3f, -1.2f, 2.9f, kPi, -3.1f};
    for (Vec3 axis : axes)
        for (float a : angles) {
            Quaternion q = QuaternionRotationAxis(axis, a);
            ExpectSameRotation(QuaternionRotationMatrix(MatrixRotationQuaternion(q)), q);
        }
    for (int i = 0; i < 200; ++i) {
        Quaternion q = QuaternionRotationAxis(RandomVec(1), Uniform(-kPi, kPi));
        ExpectSameRotation(QuaternionRotationMatrix(MatrixRotationQuaternion(q)), q);
    }
}

TEST_F(MatrixTest, QuaternionProductComposesLikeTheMatrixProduct)
{
    for (int i = 0; i < 100; ++i) {
        Quaternion a = QuaternionRotationAxis(RandomVec(1), Uniform(-kPi, kPi));
        Quaternion b = QuaternionRotationAxis(RandomVec(1), Uniform(-kPi, kPi));
        // The quaternion product a·b must compose in the same order as the row-vector matrix
        // product M(a)·M(b).
        ExpectMatrixNear(MatrixRotationQuaternion(QuaternionMultiply(a, b)),
                         MatrixRotationQuaternion(a) * MatrixRotationQuaternion(b));
        // The conjugate is the inverse rotation, and the inverse of a rotation matrix is its
        // transpose.
        ExpectMatrixNear(MatrixRotationQuaternion(QuaternionConjugate(a)),
                         MatrixTranspose(MatrixRotationQuaternion(a)));
    }
}

TEST_F(MatrixTest, SlerpHalfwayIsHalfTheAngle)
{
    Quaternion a = QuaternionIdentity();
    Quaternion b = QuaternionRotationAxis({0, 0, 1}, 2.0f);
    ExpectSameRotation(QuaternionSlerp(a, b, 0.5f), QuaternionRotationAxis({0, 0, 1}, 1.0f));
    ExpectSameRotation(QuaternionSlerp(a, b, 0.0f), a);
    ExpectSameRotation(QuaternionSlerp(a, b, 1.0f), b);
    // −b is the same rotation; the shorter arc is still taken.
    Quaternion nb = {-b.x, -b.y, -b.z, -b.w};
    // If the shorter arc were not taken, slerping toward −b would go the long way round, 2π − 2
    // radians, and stop halfway at 1 − π radians instead of 1.
    ExpectSameRotation(QuaternionSlerp(a, nb, 0.5f), QuaternionRotationAxis({0, 0, 1}, 1.0f));
}

TEST_F(MatrixTest, InverseTimesMatrixIsIdentity)
{
    for (int i = 0; i < 200; ++i) {
        // Scale in [0.2, 5], a random rotation and a translation up to 100, composed in row-vector
        // order.
        Matrix m = MatrixScaling(Uniform(0.2f, 5), Uniform(0.2f, 5), Uniform(0.2f, 5)) *
                   MatrixRotationAxis(RandomVec(1), Uniform(-kPi, kPi)) *
                   MatrixTranslation(Uniform(-100, 100), Uniform(-100, 100), Uniform(-100, 100));
        m.m[0][3] = Uniform(-0.1f, 0.1f);  // a projective column too
        std::optional<Matrix> inv = MatrixInverse(m);
        ASSERT_TRUE(inv);
        // Both products are checked, because rounding can leave one side closer to the identity
        // than the other.
        ExpectProductIsIdentity(*inv, m);
        ExpectProductIsIdentity(m, *inv);
    }
    // A zero y scale makes the determinant 0, so MatrixInverse returns an empty optional.
    Matrix singular = MatrixScaling(1, 0, 1);
    EXPECT_FALSE(MatrixInverse(singular));
}

TEST_F(MatrixTest, DeterminantOfKnownMatrices)
{
    EXPECT_FLOAT_EQ(MatrixDeterminant(MatrixIdentity()), 1.0f);
    // Diagonal scaling gives 2·3·4 = 24.
    EXPECT_FLOAT_EQ(MatrixDeterminant(MatrixScaling(2, 3, 4)), 24.0f);
    EXPECT_NEAR(MatrixDeterminant(MatrixRotationAxis({1, 2, 3}, 0.7f)), 1.0f, 1e-6f);
    // Mirroring one axis flips orientation, giving −1.
    EXPECT_FLOAT_EQ(MatrixDeterminant(MatrixScaling(-1, 1, 1)), -1.0f);
    // Swapping two rows flips the sign; a translation changes nothing.
    Matrix m = MatrixScaling(2, 3, 4) * MatrixTranslation(5, 6, 7);
    // The translation sits in the bottom row, so the matrix is lower triangular with diagonal 2,
    // 3, 4, 1, and the determinant stays 24.
    EXPECT_FLOAT_EQ(MatrixDeterminant(m), 24.0f);
    // std::swap exchanges the two whole rows of the 4×4 array.
    std::swap(m.m[0], m.m[1]);
    EXPECT_FLOAT_EQ(MatrixDeterminant(m), -24.0f);
}

TEST_F(MatrixTest, TransformsAsPointDirectionAndFourVector)
{
    Matrix m = MatrixRotationZ(kPi / 2) * MatrixTranslation(10, 20, 30);
    // Row-vector order: (1, 0, 0) is first turned to (0, 1, 0), then moved by (10, 20, 30) to (10,
    // 21, 30).
    ExpectNear(Vec3TransformCoord({1, 0, 0}, m), {10, 21, 30});
    // A direction ignores the translation row, so only the rotation applies.
    ExpectNear(Vec3TransformNormal({1, 0, 0}, m), {0, 1, 0});
    Vec4 v = Vec3Transform({1, 0, 0}, m);
    EXPECT_NEAR(v.y, 21, 1e-5f);
    EXPECT_FLOAT_EQ(v.w, 1.0f);
    // Translation first, then rotation: the order of a row-vector product.
    ExpectNear(Vec3TransformCoord({1, 0, 0}, MatrixTranslation(1, 0, 0) * MatrixRotationZ(kPi / 2)),
               {0, 2, 0});
    // A projective matrix divides by w.
    Matrix p = MatrixScaling(2, 2, 2);
    p.m[3][3] = 4;
    // The scale takes (1, 2, 3, 1) to (2, 4, 6) with w = 4, and dividing by w gives (0.5, 1, 1.5).
    ExpectNear(Vec3TransformCoord({1, 2, 3}, p), {0.5f, 1, 1.5f});
}

TEST_F(MatrixTest, VectorHelpers)
{
    ExpectNear(Vec3Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
    EXPECT_FLOAT_EQ(Vec3Dot({1, 2, 3}, {4, 5, 6}), 32.0f);
    ExpectNear(Vec3Normalize({3, 0, 4}), {0.6f, 0, 0.8f});
    // The zero vector normalizes to zero rather than dividing by zero.
    ExpectNear(Vec3Normalize({0, 0, 0}), {0, 0, 0});
    EXPECT_FLOAT_EQ(Vec3Length({3, 0, 4}), 5.0f);
    // t = 0.25 gives a quarter of the way from 0 to (2, 4, 6).
    ExpectNear(Vec3Lerp({0, 0, 0}, {2, 4, 6}, 0.25f), {0.5f, 1, 1.5f});
}

TEST_F(MatrixTest, LookAtPutsTheTargetAheadOnPositiveZ)
{
    // Left-handed: looking along +z with +y up, +x is to the right.
    Matrix v = MatrixLookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
    // The eye is 5 units behind the origin, so the target lands at view depth 5.
    ExpectNear(Vec3TransformCoord({0, 0, 0}, v), {0, 0, 5});
    // Offsets across the view keep their x and y, since x is right and y is up for this eye.
    ExpectNear(Vec3TransformCoord({1, 2, 0}, v), {1, 2, 5});
    for (int i = 0; i < 50; ++i) {
        Vec3 eye = RandomVec(50), at = RandomVec(50);
        Matrix m = MatrixLookAtLH(eye, at, {0, 0, 1});
        ExpectNear(Vec3TransformCoord(eye, m), {0, 0, 0}, 1e-4f);
        // The target lands straight ahead at its distance from the eye. That distance can approach
        // 170 here, hence the looser float tolerance.
        ExpectNear(Vec3TransformCoord(at, m), {0, 0, Vec3Length(at - eye)}, 1e-3f);
        // Up stays up in view space: world +z never maps to negative view y.
        EXPECT_GE(Vec3TransformNormal({0, 0, 1}, m).y, -1e-6f);
        // A determinant of 1 means the view matrix is a rigid motion, with no scale or mirror.
        EXPECT_NEAR(MatrixDeterminant(m), 1.0f, 1e-4f);
    }
}

TEST_F(MatrixTest, PerspectiveMapsTheFrustumToTheUnitBoxWithDepthZeroToOne)
{
    float fov = 1.0995574f, aspect = 4.0f / 3.0f, zn = 0.1f, zf = 1000.0f;
    Matrix p = MatrixPerspectiveFovLH(fov, aspect, zn, zf);
    // t is the half-height of the view at depth 1. At depth 10 the top edge is 10·t and the right
    // edge is 10·t·aspect.
    float t = std::tan(fov / 2);
    // The near plane maps to depth 0 and the far plane to 1.
    ExpectNear(Vec3TransformCoord({0, 0, zn}, p), {0, 0, 0});
    // The far plane is 10,000 times the near distance, which costs float precision in depth, hence
    // 1e-4.
    ExpectNear(Vec3TransformCoord({0, 0, zf}, p), {0, 0, 1}, 1e-4f);
    // The top-right edge of the view at depth 10 lands on the corner.
    Vec3 corner = Vec3TransformCoord({10 * t * aspect, 10 * t, 10}, p);
    EXPECT_NEAR(corner.x, 1, 1e-5f);
    EXPECT_NEAR(corner.y, 1, 1e-5f);
    // Depth 10 lies between near and far, so its mapped depth is strictly inside (0, 1).
    EXPECT_GT(corner.z, 0);
    EXPECT_LT(corner.z, 1);
    // w carries the view depth.
    EXPECT_NEAR(Vec3Transform({3, 4, 10}, p).w, 10, 1e-5f);
}

TEST_F(MatrixTest, OrthographicMapsTheBoxToUnitRangeWithDepthZeroToOne)
{
    // An 800 by 600 box centred on the axis, with depth 1 to 11. The half-extents 400 and 300 map
    // to ±1, and depths 1 and 11 map to 0 and 1.
    Matrix o = MatrixOrthoLH(800, 600, 1, 11);
    ExpectNear(Vec3TransformCoord({400, 300, 1}, o), {1, 1, 0});
    ExpectNear(Vec3TransformCoord({-400, -300, 11}, o), {-1, -1, 1});
    // Pixel space, origin top left, y down.
    Matrix px = MatrixOrthoOffCenterLH(0, 1024, 768, 0, 0, 1);
    // Left 0, right 1024, bottom 768, top 0, so pixel (0, 0) in the top left corner maps to (−1,
    // 1).
    ExpectNear(Vec3TransformCoord({0, 0, 0}, px), {-1, 1, 0});
    ExpectNear(Vec3TransformCoord({1024, 768, 1}, px), {1, -1, 1});
    // The screen centre (512, 384) maps to the origin, and depth 0.5 stays 0.5 because the depth
    // range is already 0 to 1.
    ExpectNear(Vec3TransformCoord({512, 384, 0.5f}, px), {0, 0, 0.5f});
}

TEST_F(MatrixTest, ShadowFlattensOntoTheGroundWithPositiveW)
{
    // Plane (0, 0, −1, 0) is the plane z = 0 with its normal pointing down.
    const Plane ground = {0, 0, -1, 0};
    const Vec3 down = {0.3f, -0.2f, -1.0f};
    // The direction of travel and the direction toward the light both work.
    for (Vec4 light : {Vec4{down.x, down.y, down.z, 0}, Vec4{-down.x, -down.y, -down.z, 0}}) {
        Matrix s = MatrixShadow(light, ground);
        for (int i = 0; i < 50; ++i) {
            Vec3 p = {Uniform(-50, 50), Uniform(-50, 50), Uniform(0, 20)};
            Vec4 h = Vec3Transform(p, s);
            // Positive w is required so that dividing by w does not flip the projected point.
            EXPECT_GT(h.w, 0);
            // With p.z between 0 and 20 and down.z = −1, k equals p.z, so p + down·k has z = 0.
            float k = -p.z / down.z;  // steps along the light down to z = 0
            ExpectNear({h.x / h.w, h.y / h.w, h.z / h.w}, p + down * k, 1e-3f);
        }
    }
    // A point light at (0, 0, 10): a point at height 5 under it lands twice as far out.
    Matrix s = MatrixShadow({0, 0, 10, 1}, ground);
    // On the ray from the light (0, 0, 10) through (1, 2, 5), height falls by 5 for each unit of
    // offset, so z reaches 0 at twice the offset: (2, 4, 0).
    Vec4 h = Vec3Transform({1, 2, 5}, s);
    EXPECT_GT(h.w, 0);
    ExpectNear({h.x / h.w, h.y / h.w, h.z / h.w}, {2, 4, 0});
}

TEST_F(MatrixTest, Planes)
{
    // Three points on z = 2 in this winding give the normal +z, so c = 1 and d = −2.
    Plane p = PlaneFromPoints({0, 0, 2}, {1, 0, 2}, {0, 1, 2});
    EXPECT_FLOAT_EQ(p.c, 1);
    EXPECT_FLOAT_EQ(p.d, -2);
    // DotCoord includes d, giving 7 − 2 = 5. DotNormal ignores d and gives 7.
    EXPECT_FLOAT_EQ(PlaneDotCoord(p, {5, 5, 7}), 5);
    EXPECT_FLOAT_EQ(PlaneDotNormal(p, {5, 5, 7}), 7);
    // The normal (0, 3, 4) has length 5, so all four components, d included, are divided by 5: (0,
    // 0.6, 0.8, 2).
    Plane n = PlaneNormalize({0, 3, 4, 10});
    EXPECT_FLOAT_EQ(n.b, 0.6f);
    EXPECT_FLOAT_EQ(n.d, 2);
    // PlaneDot uses all four components: 0.6·3 + 0.8·4 + 2·0 = 5.
    EXPECT_FLOAT_EQ(PlaneDot(n, {0, 3, 4, 0}), 5);
}

}  // namespace
