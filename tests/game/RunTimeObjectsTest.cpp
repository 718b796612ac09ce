// The level's run-time objects and their index of ground cells: a list
// like the std::list it stands in for, and sphere and ray queries that find
// exactly what a walk of every object finds, in the same order, on seeded
// scenes of moving, added, removed and hand-edited objects (boxes over cell
// edges, over many cells, far off, inside out, of no numbers), with
// spheres and rays of every kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>
#include <random>
#include <vector>

#include "core/CPManagedObject.h"
#include "game/CPGameObject.h"
#include "game/CPRunTimeObjects.h"
#include "game/RayQuery.h"
#include "platform/math/Matrix.h"

namespace {

using ObjectList = std::list<CPPtr<CPGameObject>>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class RunTimeObjectsTest : public ::testing::Test {
protected:
    void TearDown() override { CPManagedObject::CollectGarbage(); }

    static CPPtr<CPGameObject> Box(const Vector3& at, const Vector3& half)
    {
        CPPtr<CPGameObject> o = new CPGameObject("box");
        o->GetPartBoxes().push_back(CPObb({0, 0, 0, 0}, {half.x, half.y, half.z, 0}));
        Move(*o, at);
        return o;
    }
    static void Move(CPGameObject& o, const Vector3& at)
    {
        o.SetPosition(at);
        o.SetDirty();
        o.UpdateTransform();
    }

    // What the level did before the index: every object, in list order.
    static ObjectList WalkSphere(const CPRunTimeObjects& list, const Vector3& centre, float radius)
    {
        ObjectList out;
        for (const CPPtr<CPGameObject>& o : list)
            if (static_cast<const CPGameObject&>(*o).GetPartsBox().IntersectSphere(centre, radius)) out.push_back(o);
        return out;
    }
    static bool WalkRay(const CPRunTimeObjects& list, RayQuery& query)
    {
        bool hit = false;
        for (const CPPtr<CPGameObject>& o : list)
            if (o->IntersectRay(query)) hit = true;
        return hit;
    }
    static std::vector<CPGameObject*> Pointers(const ObjectList& objects)
    {
        std::vector<CPGameObject*> out;
        for (const CPPtr<CPGameObject>& o : objects) out.push_back(o.Get());
        return out;
    }
    static std::vector<CPGameObject*> Pointers(const CPRunTimeObjects& objects)
    {
        std::vector<CPGameObject*> out;
        for (const CPPtr<CPGameObject>& o : objects) out.push_back(o.Get());
        return out;
    }
};

// The newest first; push_back puts one last; an object may stand twice,
// and a removal takes its first entry; a moved object is found where it
// is now, and a box changed by hand as it is now.
TEST_F(RunTimeObjectsTest, AListThatFindsItsObjectsWhereTheyAreNow)
{
    CPRunTimeObjects list;
    CPPtr<CPGameObject> a = Box({0, 0, 0}, {1, 1, 1}), b = Box({3, 0, 0}, {1, 1, 1}), c = Box({50, 50, 0}, {1, 1, 1});
    list.push_front(a);
    list.push_front(b);
    list.push_back(c);
    list.push_front(a);
    EXPECT_EQ(Pointers(list), (std::vector<CPGameObject*>{a.Get(), b.Get(), a.Get(), c.Get()}));
    ObjectList out;
    list.CollectInSphere({1.5f, 0, 0}, 1, out);
    EXPECT_EQ(Pointers(out), (std::vector<CPGameObject*>{a.Get(), b.Get(), a.Get()}));

    EXPECT_TRUE(list.Remove(a));
    EXPECT_EQ(Pointers(list), (std::vector<CPGameObject*>{b.Get(), a.Get(), c.Get()}));
    EXPECT_TRUE(list.Remove(a));
    EXPECT_FALSE(list.Remove(a));
    EXPECT_EQ(a->GetBoxWatch(), nullptr);
    EXPECT_EQ(b->GetBoxWatch(), &list);

    // b drives off to c's cell; the spot it left is empty.
    Move(*b, {52, 50, 0});
    out.clear();
    list.CollectInSphere({3, 0, 0}, 1, out);
    EXPECT_TRUE(out.empty());
    list.CollectInSphere({51, 50, 0}, 0.5f, out);
    EXPECT_EQ(Pointers(out), (std::vector<CPGameObject*>{b.Get(), c.Get()}));

    // A box stretched by hand reaches a cell it was not filed under.
    c->GetPartsBox().maximum.x = 95;
    out.clear();
    list.CollectInSphere({90, 50, 0}, 1, out);
    EXPECT_EQ(Pointers(out), (std::vector<CPGameObject*>{c.Get()}));

    RayQuery q;
    q.origin = {40, 50, 0};
    q.direction = {1, 0, 0};
    q.length = 100;
    EXPECT_TRUE(list.IntersectRay(q));
    EXPECT_EQ(q.hitObject.Get(), c.Get());

    // Corners drawn in by hand: spheres go by the corners, but rays by the
    // centre and half size, and still meet the box where the corners left.
    CPPtr<CPGameObject> d = Box({-10, 20, 0}, {4, 1, 1});
    list.push_front(d);
    d->GetPartsBox().minimum.x = -8;
    out.clear();
    list.CollectInSphere({-13, 20, 0}, 1, out);
    EXPECT_TRUE(out.empty());
    q = RayQuery();
    q.origin = {-13, 10, 0};
    q.direction = {0, 1, 0};
    q.length = 20;
    EXPECT_TRUE(list.IntersectRay(q));
    EXPECT_EQ(q.hitObject.Get(), d.Get());

    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(b->GetBoxWatch(), nullptr);
    EXPECT_EQ(c->GetBoxWatch(), nullptr);
}

// An object another list files already is tested by every query of the
// second, so moves the second is not told of change nothing.
TEST_F(RunTimeObjectsTest, AnObjectOfTwoListsIsFoundByBoth)
{
    CPRunTimeObjects first, second;
    CPPtr<CPGameObject> a = Box({0, 0, 0}, {1, 1, 1});
    first.push_front(a);
    second.push_front(a);
    Move(*a, {200, 0, 0});
    for (CPRunTimeObjects* list : {&first, &second}) {
        ObjectList out;
        list->CollectInSphere({200, 0, 0}, 1, out);
        EXPECT_EQ(out.size(), 1u);
    }
    first.clear();
    second.clear();
}

struct Random {
    std::mt19937 engine;
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(engine); }
};

// A ground coordinate: mostly near the middle, some on cell edges, some
// far off, a few of no number.
float Coordinate(Random& r)
{
    const int kind = r.Int(0, 99);
    if (kind < 70) return r.Uniform(-120, 120);
    if (kind < 88) return static_cast<float>(r.Int(-12, 12) * 10);
    if (kind < 97) return r.Uniform(-1e7f, 1e7f);
    return kind < 99 ? kNaN : kInf;
}

Vector3 Place(Random& r)
{
    return {Coordinate(r), Coordinate(r), r.Uniform(-5, 5)};
}

CPPtr<CPGameObject> MakeObject(Random& r)
{
    CPPtr<CPGameObject> o = new CPGameObject("o");
    const auto half = [&] {
        return r.Chance(0.1) ? r.Uniform(20, 400) : r.Uniform(0.05f, 4);
    };
    // None: a box turned inside out.
    for (int i = r.Int(0, 3); i > 0; --i)
        o->GetPartBoxes().push_back(
            CPObb({r.Uniform(-3, 3), r.Uniform(-3, 3), r.Uniform(0, 3), 0}, {half(), half(), half(), 0}));
    if (r.Chance(0.15)) {
        CPPtr<CPGameObject> child = new CPGameObject("part");
        child->GetPartBoxes().push_back(CPObb({0, 0, 0, 0}, {half(), half(), 1, 0}));
        child->SetPosition({r.Uniform(-15, 15), r.Uniform(-15, 15), 0});
        o->AddChild(child);
    }
    if (r.Chance(0.1)) o->SetCollision(false);
    const Vector3 at = Place(r);
    o->SetPosition(at);
    o->SetDirty();
    o->UpdateTransform();
    return o;
}

// Near an object of the scene, on a cell edge, anywhere, or of no number.
Vector3 QueryPoint(Random& r, const std::vector<CPPtr<CPGameObject>>& pool)
{
    const int kind = r.Int(0, 99);
    if (kind < 60 && !pool.empty()) {
        const Vector3& p = pool[static_cast<std::size_t>(r.Int(0, static_cast<int>(pool.size()) - 1))]->GetPosition();
        return {p.x + r.Uniform(-6, 6), p.y + r.Uniform(-6, 6), r.Uniform(-4, 6)};
    }
    if (kind < 97) return Place(r);
    return {kNaN, 0, 0};
}

float Radius(Random& r)
{
    const int kind = r.Int(0, 99);
    if (kind < 75) return r.Uniform(0, 8);
    if (kind < 80) return 0;
    if (kind < 85) return -r.Uniform(0, 8);
    if (kind < 93) return r.Uniform(50, 2000);
    if (kind < 96) return 1e7f;
    return kind < 98 ? kNaN : kInf;
}

TEST_F(RunTimeObjectsTest, SeededScenesFindWhatAWalkOfEveryObjectFinds)
{
    Random r{std::mt19937(2024)};
    int sphereHits = 0, rayHits = 0, queries = 0;
    for (int scene = 0; scene < 120; ++scene) {
        CPRunTimeObjects list;
        ObjectList mirror;
        std::vector<CPPtr<CPGameObject>> pool;
        for (int i = r.Int(0, 150); i > 0; --i) pool.push_back(MakeObject(r));
        if (pool.empty()) pool.push_back(MakeObject(r));
        const auto any = [&] { return pool[static_cast<std::size_t>(r.Int(0, static_cast<int>(pool.size()) - 1))]; };

        for (int step = 0; step < 200; ++step) {
            SCOPED_TRACE(testing::Message() << "scene " << scene << ", step " << step);
            // Something happens to the list or its objects.
            const int what = r.Int(0, 99);
            if (what < 35) {
                CPPtr<CPGameObject> o = any();
                list.push_front(o);
                mirror.push_front(o);
            } else if (what < 42) {
                CPPtr<CPGameObject> o = any();
                list.push_back(o);
                mirror.push_back(o);
            } else if (what < 55) {
                CPPtr<CPGameObject> o = any();
                const auto it = std::find(mirror.begin(), mirror.end(), o);
                EXPECT_EQ(list.Remove(o), it != mirror.end());
                if (it != mirror.end()) mirror.erase(it);
            } else if (what < 85) {
                CPPtr<CPGameObject> o = any();
                if (r.Chance(0.8)) {
                    const Vector3 p = o->GetPosition();
                    Move(*o, r.Chance(0.7) ? Vector3{p.x + r.Uniform(-12, 12), p.y + r.Uniform(-12, 12), p.z}
                                           : Place(r));
                } else {
                    // A part turned or moved on its own leaves the object's
                    // box as it was until the object's own update.
                    if (!o->GetChildren().empty()) Move(*o->GetChildren()[0], {r.Uniform(-30, 30), 0, 0});
                }
            } else if (what < 97) {
                // A hand on the box, which may leave it out of true.
                CPAabb& box = any()->GetPartsBox();
                switch (r.Int(0, 5)) {
                case 0:
                    box.halfSize.z *= 4;
                    box.minimum = box.centre - box.halfSize;
                    box.maximum = box.centre + box.halfSize;
                    break;
                case 1:
                    box.maximum.x += r.Uniform(0, 60);
                    break;
                case 2:
                    box.centre.y += r.Uniform(-40, 40);
                    break;
                case 3:
                    // Corners drawn in: the segment test still reads the
                    // centre and half size.
                    box.minimum.x += r.Uniform(0, 8);
                    break;
                case 4:
                    box.maximum.y -= r.Uniform(0, 8);
                    break;
                default:
                    box.halfSize.x = r.Uniform(-5, 30);
                    break;
                }
            } else if (what < 98) {
                list.clear();
                mirror.clear();
            }
            ASSERT_EQ(Pointers(list), Pointers(mirror));

            // A sphere query and a ray query against the walk.
            ++queries;
            const Vector3 centre = QueryPoint(r, pool);
            const float radius = Radius(r);
            ObjectList found;
            list.CollectInSphere(centre, radius, found);
            const ObjectList walked = WalkSphere(list, centre, radius);
            ASSERT_EQ(Pointers(found), Pointers(walked))
                << "sphere at " << centre.x << ", " << centre.y << ", " << centre.z << " of " << radius;
            sphereHits += walked.empty() ? 0 : 1;

            RayQuery q;
            q.origin = QueryPoint(r, pool);
            const int way = r.Int(0, 99);
            if (way < 80) {
                const float a = r.Uniform(0, 6.2831853f), z = r.Uniform(-0.3f, 0.3f);
                q.direction = {std::cos(a), std::sin(a), z};
                const float n = std::sqrt(q.direction.x * q.direction.x + q.direction.y * q.direction.y + z * z);
                q.direction = {q.direction.x / n, q.direction.y / n, z / n};
                if (r.Chance(0.6)) {
                    // At an object of the scene from near it.
                    const Vector3 p = any()->GetPosition();
                    q.origin = {p.x + r.Uniform(-15, 15), p.y + r.Uniform(-15, 15), p.z + r.Uniform(-1, 3)};
                    const Vector3 to{p.x - q.origin.x, p.y - q.origin.y, p.z + 1 - q.origin.z};
                    const float n = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
                    if (n > 0) q.direction = {to.x / n, to.y / n, to.z / n};
                }
            } else if (way < 92) {
                q.direction = r.Chance(0.5) ? Vector3{1, 0, 0} : Vector3{0, -1, 0};
            } else {
                q.direction = way < 97 ? Vector3{0, 0, 0} : Vector3{kNaN, 0, 0};
            }
            const int far = r.Int(0, 99);
            q.length = far < 80 ? r.Uniform(0, 60) : far < 90 ? r.Uniform(100, 3000) : far < 95 ? -5.0f : kInf;
            if (r.Chance(0.2)) q.skip = any();
            RayQuery walk = q;
            const bool hit = list.IntersectRay(q);
            const bool walkHit = WalkRay(list, walk);
            ASSERT_EQ(hit, walkHit);
            ASSERT_EQ(q.hitObject.Get(), walk.hitObject.Get());
            ASSERT_EQ(q.hitOwner.Get(), walk.hitOwner.Get());
            if (!std::isnan(walk.length)) {
                ASSERT_EQ(q.length, walk.length);
            }
            ASSERT_EQ(q.plane.a, walk.plane.a);
            ASSERT_EQ(q.plane.d, walk.plane.d);
            rayHits += walkHit ? 1 : 0;
        }
        list.clear();
    }
    // Both kinds of query found something often, and often nothing.
    EXPECT_GT(sphereHits, queries / 5);
    EXPECT_LT(sphereHits, queries * 4 / 5);
    EXPECT_GT(rayHits, queries / 10);
    EXPECT_LT(rayHits, queries * 9 / 10);
}

}  // namespace
