#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/CPObb.h"
#include "platform/math/Matrix.h"

using namespace plat;

namespace {

constexpr float kPi = 3.14159265f;

// A box placed by an orthonormal 3×3 part (rotation, possibly mirrored) and
// a translation; the reference works in the box's own space.
struct Placed {
    CPObb box;
    Matrix world;
};

Placed MakeBox(Vec3 centre, Vec3 half, const Matrix& world)
{
    Placed p{CPObb({centre.x, centre.y, centre.z, 0}, {half.x, half.y, half.z, 0}), world};
    p.box.worldMatrix = world;
    p.box.Update();
    return p;
}

// Where the point lies in the box, measured in its own space: the largest
// amount by which it stands outside any face (negative inside).
double Outside(const Placed& p, const Vec3& w)
{
    const Matrix& m = p.world;
    double d[3] = {w.x - m.m[3][0], w.y - m.m[3][1], w.z - m.m[3][2]};
    double local[3];
    for (int j = 0; j < 3; ++j)
        local[j] = d[0] * m.m[j][0] + d[1] * m.m[j][1] + d[2] * m.m[j][2];
    const float c[3] = {p.box.centre.x, p.box.centre.y, p.box.centre.z};
    const float h[3] = {p.box.halfSize.x, p.box.halfSize.y, p.box.halfSize.z};
    double worst = -1e30;
    for (int i = 0; i < 3; ++i)
        worst = std::max(worst, std::fabs(local[i] - c[i]) - h[i]);
    return worst;
}

Vec3 UnitOf(const Plane& p)
{
    return Vec3Normalize({p.a, p.b, p.c});
}

void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(ObbTest, AgreesWithSamplingAlongTheRay)
{
    std::mt19937 rng(99);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const int kSamples = 2000;
    int hits = 0, misses = 0, inside = 0, skipped = 0;
    for (int n = 0; n < 3000; ++n) {
        Matrix world = MatrixRotationAxis({uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)},
                                          uniform(-kPi, kPi));
        if (n % 4 == 0)
            world = MatrixScaling(-1, 1, 1) * world;
        world = world * MatrixTranslation(uniform(-10, 10), uniform(-10, 10), uniform(-10, 10));
        Vec3 centre = {uniform(-3, 3), uniform(-3, 3), uniform(-3, 3)};
        Vec3 half = {uniform(0.2f, 5), uniform(0.2f, 5), uniform(0.2f, 5)};
        Placed p = MakeBox(centre, half, world);

        Vec3 origin = {uniform(-25, 25), uniform(-25, 25), uniform(-25, 25)};
        if (n % 10 == 0)  // start some rays in the box
            origin = Vec3TransformCoord(centre, world);
        // Aim near the box, so that hits, misses and near misses all occur.
        Vec3 aim = Vec3TransformCoord({centre.x + half.x * uniform(-1.5f, 1.5f),
                                       centre.y + half.y * uniform(-1.5f, 1.5f),
                                       centre.z + half.z * uniform(-1.5f, 1.5f)},
                                      world);
        Vec3 dir = Vec3Normalize(aim - origin);
        float length = uniform(5, 70);

        // The first sample surely in the box, the first that might be.
        double step = double(length) / kSamples, margin = step;
        int firstSure = -1, firstMaybe = -1;
        for (int s = 0; s <= kSamples && firstSure < 0; ++s) {
            double o = Outside(p, origin + dir * float(s * step));
            if (firstMaybe < 0 && o <= margin)
                firstMaybe = s;
            if (o <= -margin)
                firstSure = s;
        }
        float distance = length;
        Plane plane{};
        bool hit = p.box.IntersectRay(origin, dir, distance, plane);
        if (firstSure == 0) {
            ++inside;
            EXPECT_FALSE(hit) << n;
            EXPECT_EQ(distance, length) << n;
        } else if (firstSure > 0) {
            ++hits;
            ASSERT_TRUE(hit) << n;
            EXPECT_LE(distance, firstSure * step + 1e-4) << n;
            EXPECT_GE(distance, (firstMaybe - 1) * step - 1e-4) << n;
            // The face reported is the one the ray enters through.
            EXPECT_LT(Vec3Dot(UnitOf(plane), dir), 0.0f) << n;
            EXPECT_NEAR(Outside(p, origin + dir * distance), 0.0, 1e-3) << n;
        } else if (firstMaybe < 0) {
            ++misses;
            EXPECT_FALSE(hit) << n;
            EXPECT_EQ(distance, length) << n;
        } else {
            ++skipped;
        }
    }
    // The draw must exercise every outcome and leave few cases undecided.
    EXPECT_GT(hits, 1000);
    EXPECT_GT(misses, 1000);
    EXPECT_GT(inside, 250);
    EXPECT_LT(skipped, 100);
}

TEST(ObbTest, FacePlanesPointOutOfTheBox)
{
    // Face order: −z, +x, +y, −x, −y, +z.
    const Vec3 outward[6] = {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    Placed p = MakeBox({1, 2, 3}, {1, 2, 3}, MatrixIdentity());
    for (int f = 0; f < 6; ++f)
        ExpectNear(UnitOf(p.box.planes[f]), outward[f]);
    // Still outward when the world matrix mirrors the box.
    Placed m = MakeBox({1, 2, 3}, {1, 2, 3}, MatrixScaling(1, -1, 1));
    Vec3 centre = {1, -2, 3};
    for (const Plane& plane : m.box.planes)
        EXPECT_LT(PlaneDotCoord(plane, centre), 0.0f);
}

TEST(ObbTest, EveryFaceIsHitFromOutside)
{
    Matrix world = MatrixRotationYawPitchRoll(0.4f, -0.3f, 1.1f) * MatrixTranslation(5, -2, 7);
    Placed p = MakeBox({1, 2, 3}, {1, 2, 3}, world);
    const Vec3 outward[6] = {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    for (int f = 0; f < 6; ++f) {
        // From 10 units out in front of the face, a little off its centre,
        // straight at it.
        const Vec3 centre = {1, 2, 3}, half = {1, 2, 3}, off = {0.3f, -0.2f, 0.1f};
        Vec3 n = outward[f];
        Vec3 local = centre + off - n * Vec3Dot(n, off) + n * (std::fabs(Vec3Dot(n, half)) + 10);
        Vec3 origin = Vec3TransformCoord(local, world);
        Vec3 dir = Vec3TransformNormal(-outward[f], world);
        float distance = 100;
        Plane plane{};
        ASSERT_TRUE(p.box.IntersectRay(origin, dir, distance, plane)) << f;
        EXPECT_NEAR(distance, 10, 1e-4f) << f;
        ExpectNear(UnitOf(plane), Vec3TransformNormal(outward[f], world), 1e-5f);
    }
}

TEST(ObbTest, HitNarrowsTheDistanceAndAShorterOneMisses)
{
    Placed p = MakeBox({0, 0, 0}, {1, 1, 1}, MatrixIdentity());
    float distance = 10;
    Plane plane{};
    ASSERT_TRUE(p.box.IntersectRay({5, 0.2f, 0.3f}, {-1, 0, 0}, distance, plane));
    EXPECT_FLOAT_EQ(distance, 4);
    ExpectNear(UnitOf(plane), {1, 0, 0});

    distance = 3.5f;
    plane = {7, 7, 7, 7};
    EXPECT_FALSE(p.box.IntersectRay({5, 0.2f, 0.3f}, {-1, 0, 0}, distance, plane));
    EXPECT_EQ(distance, 3.5f);
    EXPECT_EQ(plane.a, 7);
}

TEST(ObbTest, RaysFromInsideEnterNoFace)
{
    // A shot or blast starting in its own box passes out of it and still
    // meets the box ahead.
    Placed own = MakeBox({0, 0, 0}, {2, 1, 1}, MatrixTranslation(3, 0, 0));
    Placed ahead = MakeBox({0, 0, 0}, {1, 1, 1}, MatrixTranslation(10, 0, 0));
    for (Vec3 dir : {Vec3{1, 0, 0}, Vec3{0, 0, -1}, Vec3{0.6f, 0.8f, 0}}) {
        float distance = 50;
        Plane plane{7, 7, 7, 7};
        EXPECT_FALSE(own.box.IntersectRay({4.5f, 0.1f, 0}, dir, distance, plane));
        EXPECT_EQ(distance, 50);
        EXPECT_EQ(plane.a, 7);
    }
    float distance = 50;
    Plane plane{};
    EXPECT_FALSE(own.box.IntersectRay({4.5f, 0.1f, 0}, {1, 0, 0}, distance, plane));
    ASSERT_TRUE(ahead.box.IntersectRay({4.5f, 0.1f, 0}, {1, 0, 0}, distance, plane));
    EXPECT_FLOAT_EQ(distance, 4.5f);
    ExpectNear(UnitOf(plane), {-1, 0, 0});
}

TEST(ObbTest, GrazingRaysMiss)
{
    Placed p = MakeBox({0, 0, 0}, {1, 1, 1}, MatrixIdentity());
    // Parallel to a face and just outside it: along the top, along a side.
    struct Case {
        Vec3 origin, dir;
    };
    const Case outside[] = {
        {{-5, 0, 1.001f}, {1, 0, 0}},
        {{0, -5, 1.001f}, {0, 1, 0}},
        {{1.001f, -5, 0}, {0, 1, 0}},
        {{0.5f, -1.001f, -5}, {0, 0, 1}},
    };
    for (const Case& c : outside) {
        float distance = 20;
        Plane plane{};
        EXPECT_FALSE(p.box.IntersectRay(c.origin, c.dir, distance, plane));
        EXPECT_EQ(distance, 20);
    }
    // Exactly in the plane of the top face: never reported as the top.
    float distance = 20;
    Plane plane{};
    if (p.box.IntersectRay({-5, 0.3f, 1}, {1, 0, 0}, distance, plane)) {
        EXPECT_NE(plane.c, p.box.planes[5].c);
    }
}

TEST(ObbTest, UpdateKeepsAMinimumThicknessAndTheWorldBounds)
{
    Placed p = MakeBox({0, 0, 5}, {2, 3, 0}, MatrixTranslation(1, 1, 1));
    EXPECT_FLOAT_EQ(p.box.halfSize.z, 0.001f);
    EXPECT_NEAR(p.box.worldMax.z - p.box.worldMin.z, 0.002f, 1e-6f);
    ExpectNear(p.box.worldMin, {-1, -2, 6 - 0.001f});
    ExpectNear(p.box.worldMax, {3, 4, 6 + 0.001f});
    for (const Vec4& c : p.box.corners)
        EXPECT_EQ(c.w, 1.0f);
    // Corner 6 is the + + + corner.
    ExpectNear({p.box.corners[6].x, p.box.corners[6].y, p.box.corners[6].z}, p.box.worldMax);

    // Before the first Update only the bounds are set.
    CPObb fresh({1, 1, 1, 0}, {1, 2, 3, 0});
    ExpectNear(fresh.worldMin, {0, -1, -2});
    ExpectNear(fresh.worldMax, {2, 3, 4});
    EXPECT_EQ(fresh.GetTypeName(), "CPObb");
    float distance = 10;
    Plane plane{};
    EXPECT_FALSE(fresh.IntersectRay({1, 1, 1}, {1, 0, 0}, distance, plane));
}

}  // namespace
