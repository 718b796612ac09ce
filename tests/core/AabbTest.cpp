/*
 * Tests the axis-aligned box against brute force and against exact cases. Random boxes from a
 * fixed seed are checked by sampling: segments by stepping along them, spheres by the nearest
 * point of a grid through the box. Borderline cases that sampling cannot settle are counted and
 * must stay few. The remaining tests pin down what Merge, Add, FitObbs and SetFromObb each update.
 * They also show how ExtendTransformed grows a box by its projection under the global shadow
 * matrix, and that very wide boxes keep their exact edges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/CPAabb.h"
#include "core/Geometry.h"
#include "platform/math/Matrix.h"

using namespace plat;

namespace {

CPAabb MakeAabb(Vec3 lo, Vec3 hi)
{
    CPAabb box;
    box.minimum = lo;
    box.maximum = hi;
    // Sets the corners, then Update derives centre and halfSize from them.
    box.Update();
    return box;
}

// How far the point stands outside the box along its worst axis (negative inside).
float Outside(const CPAabb& b, Vec3 p)
{
    // The largest of the six signed gaps; it changes by at most the distance moved, which the
    // segment test relies on.
    return std::max({b.minimum.x - p.x, p.x - b.maximum.x, b.minimum.y - p.y, p.y - b.maximum.y,
                     b.minimum.z - p.z, p.z - b.maximum.z});
}

void ExpectEq(Vec3 a, Vec3 b)
{
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
    EXPECT_FLOAT_EQ(a.z, b.z);
}

class AabbTest : public ::testing::Test {
protected:
    // A fixed seed draws the same boxes on every run, so counts and failures repeat.
    std::mt19937 rng{7};
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    Vec3 RandomVec(float r) { return {Uniform(-r, r), Uniform(-r, r), Uniform(-r, r)}; }
    CPAabb RandomBox()
    {
        // Half sizes from 0.2 to 4 keep every box from being flat on any axis.
        Vec3 c = RandomVec(5), h = {Uniform(0.2f, 4), Uniform(0.2f, 4), Uniform(0.2f, 4)};
        return MakeAabb(c - h, c + h);
    }
};

TEST_F(AabbTest, SegmentTestAgreesWithSampling)
{
    const int kSamples = 2000;
    int hits = 0, misses = 0, skipped = 0;
    for (int n = 0; n < 3000; ++n) {
        CPAabb box = RandomBox();
        Vec3 origin = RandomVec(20);
        // Aiming within 1.6 half sizes of the centre yields both hits and misses in good numbers.
        Vec3 aim = box.centre + Vec3{box.halfSize.x * Uniform(-1.6f, 1.6f),
                                     box.halfSize.y * Uniform(-1.6f, 1.6f),
                                     box.halfSize.z * Uniform(-1.6f, 1.6f)};
        Vec3 dir = Vec3Normalize(aim - origin);
        float length = Uniform(2, 50);
        float step = length / kSamples;
        bool sure = false, maybe = false;
        // Samples are one step apart, and Outside moves by at most one step between them. A sample
        // more than a step inside proves a hit, and no sample within a step of the box proves a
        // miss.
        for (int s = 0; s <= kSamples && !sure; ++s) {
            float o = Outside(box, origin + dir * (s * step));
            maybe = maybe || o <= step;
            sure = o <= -step;
        }
        bool hit = box.IntersectSegment(origin, dir, length);
        if (sure) {
            ++hits;
            EXPECT_TRUE(hit) << n;
        } else if (!maybe) {
            ++misses;
            EXPECT_FALSE(hit) << n;
        } else {
            ++skipped;
        }
    }
    EXPECT_GT(hits, 1000);
    EXPECT_GT(misses, 1000);
    EXPECT_LT(skipped, 100);
}

TEST_F(AabbTest, SphereTestAgreesWithTheNearestSampledPoint)
{
    int skipped = 0;
    for (int n = 0; n < 500; ++n) {
        CPAabb box = RandomBox();
        Vec3 p = RandomVec(10);
        float radius = Uniform(0, 6);
        // The nearest of a grid of points through the box.
        const int kGrid = 24;
        float nearest = 1e9f;
        for (int i = 0; i <= kGrid; ++i)
            for (int j = 0; j <= kGrid; ++j)
                for (int k = 0; k <= kGrid; ++k) {
                    // The grid includes both faces on each axis, 25 points a side.
                    Vec3 q = box.minimum + Vec3{(box.maximum.x - box.minimum.x) * i / kGrid,
                                                (box.maximum.y - box.minimum.y) * j / kGrid,
                                                (box.maximum.z - box.minimum.z) * k / kGrid};
                    nearest = std::min(nearest, Vec3Length(q - p));
                }
        // The grid overestimates by at most half a cell's diagonal.
        float slack = Vec3Length(box.halfSize) / kGrid;
        // A grid point within the radius proves the sphere reaches the box; a miss is certain only
        // beyond the radius plus the slack.
        if (nearest <= radius)
            EXPECT_TRUE(box.IntersectSphere(p, radius)) << n;
        else if (nearest - slack > radius)
            EXPECT_FALSE(box.IntersectSphere(p, radius)) << n;
        else
            ++skipped;
    }
    EXPECT_LT(skipped, 50);
    // On the unit box, the point (2,2,0.5) is √2 ≈ 1.414 from the nearest edge, just beyond 1.4.
    CPAabb box = MakeAabb({0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(box.IntersectSphere({0.5f, 0.5f, 0.5f}, 0));
    EXPECT_TRUE(box.IntersectSphere({2, 0.5f, 0.5f}, 1));  // touching counts
    EXPECT_FALSE(box.IntersectSphere({2, 2, 0.5f}, 1.4f));
}

TEST_F(AabbTest, AWideBoxKeepsItsOwnEdgesThoughItsCentreRounds)
{
    // Boxes whose centre cannot be held exactly: a ray straight down each
    // edge, and a point on each, still touch them.
    const struct {
        float lo, hi;
    } cases[] = {{-239.999985f, -80}, {-80, 239.999985f}, {0.1f, 1000.3f}, {-1e5f, 3.7f}, {-40, -30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lo);
        const CPAabb box = MakeAabb({c.lo, c.lo, -1}, {c.hi, c.hi, 0});
        for (const float edge : {c.lo, c.hi}) {
            // Each ray starts at z=1 and runs 3 down, through the box's z range of -1 to 0,
            // exactly along an edge.
            EXPECT_TRUE(box.IntersectSegment({edge, (c.lo + c.hi) / 2, 1}, {0, 0, -1}, 3)) << edge;
            EXPECT_TRUE(box.IntersectSegment({(c.lo + c.hi) / 2, edge, 1}, {0, 0, -1}, 3)) << edge;
            EXPECT_TRUE(box.IntersectSphere({edge, edge, -0.5f}, 0)) << edge;
        }
        // A little outside (more than the rounding of so wide a box) stays
        // outside.
        const float out = (c.hi - c.lo) * 1.6e-5f + 1e-3f;
        EXPECT_FALSE(box.IntersectSegment({c.hi + out, (c.lo + c.hi) / 2, 1}, {0, 0, -1}, 3));
    }
}

TEST_F(AabbTest, UnionsAndFits)
{
    CPAabb a = MakeAabb({0, 0, 0}, {1, 1, 1});
    CPAabb b = MakeAabb({-1, 2, 0.5f}, {0.5f, 3, 4});
    CPAabb merged = a;
    merged.Merge(b);
    ExpectEq(merged.minimum, {-1, 0, 0});
    ExpectEq(merged.maximum, {1, 3, 4});
    ExpectEq(merged.centre, {0.5f, 0.5f, 0.5f});  // merge leaves the centre
    // Add recomputes from the merged corners (-1,0,0) and (1,3,4): centre (0,1.5,2), half size
    // (1,1.5,2).
    a.Add(b);
    ExpectEq(a.centre, {0, 1.5f, 2});
    ExpectEq(a.halfSize, {1, 1.5f, 2});

    // An empty fit is inverted, so that adding a box gives exactly that box.
    CPAabb fit = MakeAabb({5, 5, 5}, {6, 6, 6});
    fit.FitObbs({});
    // The inverted limits are 1e6 and -1e6, while the centre keeps its old 5.5.
    ExpectEq(fit.minimum, {1e6f, 1e6f, 1e6f});
    ExpectEq(fit.maximum, {-1e6f, -1e6f, -1e6f});
    ExpectEq(fit.centre, {5.5f, 5.5f, 5.5f});
    fit.Add(b);
    ExpectEq(fit.minimum, b.minimum);
    ExpectEq(fit.maximum, b.maximum);
    ExpectEq(fit.centre, b.centre);

    // The expected values fit the first box spanning -1 to 1 on z and the second, turned a quarter
    // about z and raised 5, reaching y = -2 and z 4 to 6; the fit spans z -1 to 6, centre 2.5.
    std::vector<CPObb> obbs = {CPObb({0, 0, 0, 0}, {1, 1, 1, 0}), CPObb({0, 0, 0, 0}, {2, 1, 1, 0})};
    obbs[1].worldMatrix = MatrixRotationZ(3.14159265f / 2) * MatrixTranslation(0, 0, 5);
    for (CPObb& o : obbs)
        o.Update();
    fit.FitObbs(obbs);
    EXPECT_NEAR(fit.minimum.y, -2, 1e-5f);
    EXPECT_NEAR(fit.maximum.z, 6, 1e-5f);
    EXPECT_NEAR(fit.centre.z, 2.5f, 1e-5f);

    CPAabb from = MakeAabb({9, 9, 9}, {9, 9, 9});
    // Only the turned box's half sizes are taken, its 2 along x now along y.
    from.SetFromObb(obbs[1]);
    EXPECT_NEAR(from.halfSize.y, 2, 1e-5f);
    ExpectEq(from.centre, {9, 9, 9});  // left for Update
}

TEST_F(AabbTest, ExtendTransformedHoldsTheShadow)
{
    // g_shadowMatrix is global, so it is saved here and restored at the end.
    const Matrix saved = g_shadowMatrix;
    CPAabb box = MakeAabb({0, 0, 4}, {1, 1, 6});
    // The zero matrix projects nothing.
    CPAabb untouched = box;
    untouched.ExtendTransformed();
    ExpectEq(untouched.minimum, box.minimum);
    ExpectEq(untouched.maximum, box.maximum);

    // Light falling along (1, 0, −1): the top corners land 6 units out on x.
    g_shadowMatrix = MatrixShadow({1, 0, -1, 0}, {0, 0, -1, 0});
    // The top at z=6 projects 6 along x to z=0, so maximum.x becomes 1+6 = 7 and minimum.z 0,
    // while the box's own minimum.x 0 and maximum.z 6 remain.
    box.ExtendTransformed();
    EXPECT_NEAR(box.minimum.z, 0, 1e-5f);
    EXPECT_NEAR(box.maximum.x, 7, 1e-5f);
    EXPECT_NEAR(box.minimum.x, 0, 1e-5f);
    EXPECT_NEAR(box.maximum.z, 6, 1e-5f);
    g_shadowMatrix = saved;
}

TEST_F(AabbTest, SegmentEdgeCases)
{
    CPAabb box = MakeAabb({0, 0, 0}, {2, 2, 2});
    EXPECT_TRUE(box.IntersectSegment({1, 1, 1}, {1, 0, 0}, 0.1f));  // inside
    EXPECT_TRUE(box.IntersectSegment({-1, 1, 1}, {1, 0, 0}, 1));     // touches the face
    // One hundredth short of the face misses.
    EXPECT_FALSE(box.IntersectSegment({-1, 1, 1}, {1, 0, 0}, 0.99f));
    EXPECT_FALSE(box.IntersectSegment({-1, 1, 1}, {-1, 0, 0}, 10));  // points away
    // Passes beside a corner, though within reach on every axis alone.
    EXPECT_FALSE(box.IntersectSegment({-1, 2.5f, 1}, Vec3Normalize({1, 1, 0}), 4));
}

}  // namespace
