/*
 * Checks how managed objects live and die. A release that brings the count to zero only marks the
 * object released, and CollectGarbage deletes what is still released at that point, including
 * objects that destructors release during the same pass. Thing records each destruction in
 * g_deleted so the tests can compare the order. The last two tests check the string map's bucket
 * sizing, hash, iteration and erase, and the range and repeatability of the seeded random
 * generator.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CPManagedObject.h"
#include "core/CPPtr.h"
#include "core/CPRandom.h"
#include "core/CPStringMap.h"

namespace {

// Holds the name written by each Thing destructor, in deletion order; the fixture empties it
// before every test.
std::vector<std::string> g_deleted;

class Thing : public CPManagedObject {
public:
    explicit Thing(std::string name) : m_name(std::move(name)) {}
    ~Thing() override { g_deleted.push_back(m_name); }
    std::uint32_t GetObjectSize() override { return 32; }
    std::string GetTypeName() override { return "Thing"; }

    // Owned by this Thing: destroying the Thing releases it, which is how the chain test gets
    // children queued while a collection is already running.
    CPPtr<Thing> child;

private:
    std::string m_name;
};

class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Collecting first deletes objects that earlier tests left released, so their destructors
        // cannot add names after g_deleted is cleared.
        CPManagedObject::CollectGarbage();
        g_deleted.clear();
    }
};

TEST_F(ObjectTest, LastReleaseDefersDeletionToTheCollection)
{
    Thing* t = new Thing("a");
    {
        CPPtr<Thing> p = t;
        EXPECT_EQ(t->GetRefCount(), 1);
    }
    EXPECT_TRUE(t->IsReleased());
    EXPECT_TRUE(g_deleted.empty());
    CPManagedObject::CollectGarbage();
    EXPECT_EQ(g_deleted, std::vector<std::string>{"a"});
}

TEST_F(ObjectTest, AddRefBeforeCollectionRevives)
{
    Thing* t = new Thing("b");
    CPPtr<Thing> p = t;
    p = nullptr;
    ASSERT_TRUE(t->IsReleased());
    // The count goes from 0 back to 1 and the released flag clears, so the collection below must
    // leave the object alone.
    t->AddRef();
    EXPECT_FALSE(t->IsReleased());
    CPManagedObject::CollectGarbage();
    EXPECT_TRUE(g_deleted.empty());
    t->Release();
    CPManagedObject::CollectGarbage();
    EXPECT_EQ(g_deleted, std::vector<std::string>{"b"});
}

TEST_F(ObjectTest, ReleasingTwiceListsOnce)
{
    Thing* t = new Thing("c");
    t->AddRef();
    t->Release();
    t->Release();  // count -1, already released
    CPManagedObject::CollectGarbage();
    // The second release of an object that is already released must not queue it again, or the
    // collection would delete it twice.
    EXPECT_EQ(g_deleted.size(), 1u);
}

TEST_F(ObjectTest, ChildrenReleasedByADestructorGoInTheSamePass)
{
    Thing* parent = new Thing("parent");
    parent->child = new Thing("child");
    parent->child->child = new Thing("grandchild");
    CPPtr<Thing> p = parent;
    p = nullptr;
    CPManagedObject::CollectGarbage();
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"parent", "child", "grandchild"}));
}

TEST_F(ObjectTest, SelfAssignmentKeepsTheObject)
{
    CPPtr<Thing> p = new Thing("self");
    Thing* raw = p.Get();
    // Assigning the pointer it already holds must not drop the count to zero along the way, so the
    // count stays 1 and the object is never queued.
    p = raw;
    CPPtr<Thing>& same = p;
    p = same;
    CPManagedObject::CollectGarbage();
    EXPECT_TRUE(g_deleted.empty());
    EXPECT_EQ(p->GetRefCount(), 1);
    EXPECT_FALSE(p->IsReleased());
}

TEST_F(ObjectTest, NeverReferencedObjectStaysLiveAndIsReported)
{
    const std::size_t before = CPManagedObject::GetLiveObjectCount();
    Thing* a = new Thing("never1");
    Thing* b = new Thing("never2");
    CPManagedObject::CollectGarbage();
    EXPECT_TRUE(g_deleted.empty());
    EXPECT_EQ(CPManagedObject::GetLiveObjectCount(), before + 2);
    CPManagedObject::DumpObjects();
    EXPECT_EQ(CPManagedObject::GetClassCount("Thing"), 2);
    EXPECT_TRUE(CPManagedObject::IsKnownObject(a));
    // Objects never held by a CPPtr are deleted directly; the destructor removes them from the set
    // that IsKnownObject checks.
    delete a;
    delete b;
    EXPECT_FALSE(CPManagedObject::IsKnownObject(a));
}

TEST(StringMapTest, HundredBucketsBecome193AndIterationIsStable)
{
    CPStringMap<int> map(100);
    EXPECT_EQ(map.BucketCount(), 193u);
    // For "ab" the hash is 5 × 97 + 98 = 583.
    EXPECT_EQ(CPStringMap<int>::Hash("ab"), 5u * 'a' + 'b');
    for (int i = 0; i < 1000; ++i) map["k" + std::to_string(i)] = i;
    EXPECT_EQ(map.Size(), 1000u);
    int sum = 0;
    map.ForEach([&](const std::string&, int v) { sum += v; });
    // 0 + 1 + … + 999 = 499500, so ForEach visits each of the 1000 keys exactly once.
    EXPECT_EQ(sum, 999 * 1000 / 2);
    ASSERT_NE(map.Find("k500"), nullptr);
    EXPECT_EQ(*map.Find("k500"), 500);
    EXPECT_TRUE(map.Erase("k500"));
    EXPECT_EQ(map.Find("k500"), nullptr);
}

TEST(RandomTest, FifteenBitsAndSeeded)
{
    PSRand(1234);
    int lo = P_RAND_MAX, hi = 0;
    for (int i = 0; i < 100000; ++i) {
        const int r = PRand();
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    // Over 100000 draws from seed 1234, both ends of 0..P_RAND_MAX occur.
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, P_RAND_MAX);
    PSRand(1234);
    const int first = PRand();
    PSRand(1234);
    EXPECT_EQ(PRand(), first);
}

}  // namespace
