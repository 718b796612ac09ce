/*
 * Checks the level's spatial tree, its grid of sleeping objects, its ray, sphere and slab queries,
 * and the game camera. Tree checks build objects with Block, pass the list to Build and call Split
 * before querying. Their answers are compared with known positions or with a brute-force pass over
 * every object. Grid checks use a 1000-unit map split into 100 cells a side, so each cell is 10
 * units wide. The player's position is what decides which part of that grid is awake.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "game/CPCamera.h"
#include "game/CPLevel.h"
#include "game/CPLevelBranch.h"
#include "support/PhysicsFixture.h"
#include "RecordingLevelAI.h"

namespace {

// A box-shaped level object: half size h, standing on the ground at p,
// its part box and main box the same; with a physics body when mass != 0.
CPPtr<CPGameObject> Block(const char* name, Vector3 p, float h = 1, float mass = 0)
{
    // A nonzero mass gives a physics box of side 2h from BuildTestBox; without one the object is a
    // bare CPGameObject.
    CPPtr<CPGameObject> o = mass != 0 ? BuildTestBox(name, 2 * h, 2 * h, 2 * h, mass, p)
                                      : CPPtr<CPGameObject>(new CPGameObject(name));
    // The centre sits h above the origin with half extents h, so the block spans z 0 to 2h: with h
    // 1, a ray at height 1 passes through its middle.
    const CPObb box({0, 0, h, 0}, {h, h, h, 0});
    o->SetObb(box);
    o->GetPartBoxes().push_back(box);
    o->SetDrawable(nullptr, DrawableMesh);
    // Shadows would widen the bounds by whatever light a level set last.
    o->SetShadow(false);
    o->SetPosition(p);
    o->SetDirty();
    o->UpdateTransform();
    return o;
}

// Gives one unit block without a body per position, every one named block.
CPLevelBranch::ObjectList Blocks(std::initializer_list<Vector3> positions)
{
    CPLevelBranch::ObjectList list;
    for (const Vector3& p : positions) list.push_back(Block("block", p));
    return list;
}

TEST(LevelBranch, SplitsOnTheLongestAxisAndKeepsEqualCentresTogether)
{
    CPPtr<CPLevelBranch> same = new CPLevelBranch();
    // Three equal centres give no extent to split on, so Split leaves one leaf holding all three.
    same->Build(Blocks({{5, 5, 0}, {5, 5, 0}, {5, 5, 0}}));
    same->Split();
    EXPECT_TRUE(same->IsLeaf());
    EXPECT_EQ(same->GetObjects().size(), 3u);

    CPPtr<CPLevelBranch> alongZ = new CPLevelBranch();
    alongZ->Build(Blocks({{0, 0, 0}, {0, 0, 10}}));
    alongZ->Split();
    ASSERT_FALSE(alongZ->IsLeaf());
    // Only z differs, so the split is along z and the first child holds the higher object, the one
    // at z 10.
    EXPECT_EQ(alongZ->GetFirst()->GetObjects().front()->GetPosition().z, 10);

    // Equal x and y extents (not below z): x is chosen; the object at mid
    // goes to the second child.
    CPPtr<CPLevelBranch> tie = new CPLevelBranch();
    // The extents here are 10 in x and y and 0 in z, so the first child takes only the object
    // above the middle, the one at x 10.
    tie->Build(Blocks({{0, 0, 0}, {10, 10, 0}, {5, 0, 0}}));
    tie->Split();
    ASSERT_FALSE(tie->IsLeaf());
    ASSERT_EQ(tie->GetFirst()->GetObjects().size(), 1u);
    EXPECT_EQ(tie->GetFirst()->GetObjects().front()->GetPosition().x, 10);
    EXPECT_EQ(tie->GetSecond()->GetObjects().size(), 2u);
    // After its children are made, the root still lists all three objects as static meshes.
    EXPECT_EQ(tie->GetStaticMeshes().size(), 3u);
    CPManagedObject::CollectGarbage();
}

TEST(LevelBranch, RaysFindTheNearestHitAsBruteForceDoes)
{
    // A fixed seed keeps the 300 boxes and 500 rays the same on every run.
    std::mt19937 random(21);
    std::uniform_real_distribution<float> field(-100, 100), unit(-1, 1);
    CPLevelBranch::ObjectList objects;
    // Half size 2 makes each box 4 high, so rays at height 1 run through them.
    for (int i = 0; i < 300; ++i) objects.push_back(Block("block", {field(random), field(random), 0}, 2));
    CPPtr<CPLevelBranch> root = new CPLevelBranch();
    root->Build(objects);
    root->Split();
    int hits = 0;
    for (int i = 0; i < 500; ++i) {
        RayQuery tree, brute;
        tree.origin = brute.origin = {field(random), field(random), 1};
        Vector3 d = {unit(random), unit(random), 0};
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        // Directions too short to normalise are skipped rather than divided by a near-zero length.
        if (len < 1e-3f) continue;
        tree.direction = brute.direction = {d.x / len, d.y / len, 0};
        tree.length = brute.length = 60;
        bool bruteHit = false;
        // The same query goes to every object, so its length ends at the nearest hit, which is
        // what the tree's length must match.
        for (const auto& o : objects)
            if (o->IntersectRay(brute)) bruteHit = true;
        ASSERT_EQ(root->CrossRay(tree), bruteHit) << i;
        // Equal distances (overlapping boxes, rays starting inside) may
        // name either object: the distance is what must agree.
        EXPECT_FLOAT_EQ(tree.length, brute.length) << i;
        hits += bruteHit;
    }
    // More than 50 hits, so agreement is not reached by misses alone.
    EXPECT_GT(hits, 50);
    CPManagedObject::CollectGarbage();
}

TEST(LevelBranch, ModelsWithOnlyPartBoxesAreStillFound)
{
    // A plain mesh model has part boxes but no main box: its bounds are a
    // point at its origin.
    CPLevelBranch::ObjectList objects;
    for (float x : {0.0f, 40.0f}) {
        CPPtr<CPGameObject> house = new CPGameObject("house");
        // The part box has half extents 4, 3 and 2.5 and is centred 2.5 up, so each house spans x
        // ±4, y ±3 and z 0 to 5 about its position.
        house->GetPartBoxes().push_back(CPObb({0, 0, 2.5f, 0}, {4, 3, 2.5f, 0}));
        house->SetShadow(false);
        house->SetPosition({x, 0, 0});
        house->UpdateTransform();
        objects.push_back(house);
    }
    CPPtr<CPLevelBranch> root = new CPLevelBranch();
    root->Build(objects);
    root->Split();
    RayQuery q;
    q.origin = {20, 0, 2};
    q.direction = {1, 0, 0};
    q.length = 40;
    // From x 20 toward +x, the house at 40 is met at its near face, 40 − 4 = 36, so the length
    // shrinks from 40 to 16.
    EXPECT_TRUE(root->CrossRay(q));
    EXPECT_FLOAT_EQ(q.length, 16);
    std::list<CPPtr<CPGameObject>> out;
    // The sphere centre lies 0.5 beyond the first house's y face at 3 and the radius is 1, so that
    // house is found; the other house is 40 away.
    root->CollectInSphere({0, 3.5f, 2}, 1, out);
    EXPECT_EQ(out.size(), 1u);
    CPManagedObject::CollectGarbage();
}

TEST(LevelBranch, SphereQueriesLeaveLandOutOnlyWhenAsked)
{
    CPLevelBranch::ObjectList objects = Blocks({{0, 0, 0}, {30, 0, 0}});
    // The land block and the block at the origin are both within 3 of the query centre; the block
    // at x 30 is out of reach of both queries.
    objects.push_back(Block("land", {2, 0, 0}));
    CPPtr<CPLevelBranch> root = new CPLevelBranch();
    root->Build(objects);
    root->Split();
    std::list<CPPtr<CPGameObject>> all, noLand;
    root->CollectInSphere({0, 0, 1}, 3, all);
    // Here the NoLand query differs from the plain one only by dropping the object named land.
    root->CollectInSphereNoLand({0, 0, 1}, 3, noLand);
    EXPECT_EQ(all.size(), 2u);
    ASSERT_EQ(noLand.size(), 1u);
    EXPECT_EQ(noLand.front()->GetName(), "block");
    CPManagedObject::CollectGarbage();
}

using LevelWithBodies = PhysicsFixture;

TEST_F(LevelWithBodies, LeavesWakeAndSleepWithTheirBodies)
{
    CreateGroundWorld();
    // Two leaves: one at x 0..2, one far away at x 1000.
    CPPtr<CPGameObject> near = Block("near", {1, 0, 0}, 1, 1);
    CPPtr<CPGameObject> far = Block("far", {1001, 0, 0}, 1, 1);
    near->SetStatic(false);  // a dynamic object, which DeactivateObjects reaches
    CPPtr<CPLevelBranch> root = new CPLevelBranch();
    root->Build({near, far});
    root->Split();
    ASSERT_FALSE(root->IsLeaf());

    // 2 + 159 is 159 past the near box's edge at x 2 and within the range 160. The near object
    // wakes with a rigid body, while the far one, about 1000 away, stays without.
    root->UpdateActivation(2 + 159, 0, 160);  // 159 beside the box edge
    EXPECT_TRUE(near->IsActive());
    plat::PhysicsRigidBody* body = near->GetPhysicData()->rigidBody;
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(far->GetPhysicData()->rigidBody, nullptr);
    root->UpdateActivation(2 + 159, 0, 160);  // woken once only
    EXPECT_EQ(near->GetPhysicData()->rigidBody, body);

    // 160 past the edge is out of the leaf's range, so it sleeps and gives its body back. The
    // root's bounds reach x 1002 and still contain the point.
    root->UpdateActivation(2 + 160, 0, 160);  // the parent is still in range
    EXPECT_FALSE(near->IsActive());
    EXPECT_EQ(near->GetPhysicData()->rigidBody, nullptr);

    // The whole tree out of range, then back: the leaf must wake again.
    root->UpdateActivation(2 + 159, 0, 160);
    ASSERT_TRUE(near->IsActive());
    // Far outside the root's bounds, the root itself goes inactive and takes its leaf's object
    // down with it.
    root->UpdateActivation(-5000, 0, 160);
    EXPECT_FALSE(root->IsActive());
    EXPECT_FALSE(near->IsActive());
    EXPECT_EQ(near->GetPhysicData()->rigidBody, nullptr);
    root->UpdateActivation(2 + 159, 0, 160);
    EXPECT_TRUE(near->IsActive());
    EXPECT_NE(near->GetPhysicData()->rigidBody, nullptr);
    // DeactivateObjects puts the dynamic near object to sleep whatever the distance.
    root->DeactivateObjects();
    EXPECT_FALSE(near->IsActive());
    root = nullptr;
    near = far = nullptr;
}

// A 1000 by 1000 map in 100 by 100 cells gives 10-unit sleep cells. Moving the player changes
// which objects UpdateActiveGrid wakes.
class LevelGrid : public PhysicsFixture {
protected:
    LevelGrid()
    {
        CreateGroundWorld();
        level = new CPLevel();
        level->mapWidth = level->mapHeight = 1000;
        level->gridColumns = level->gridRows = 100;
        level->sleepGrid.assign(100 * 100, {});
        player = new CPPlayer();
        player->SetPosition({0, 0, 0});
        player->UpdateTransform();
        level->SetPlayer(player);
    }
    ~LevelGrid() override
    {
        // The level is a raw pointer and is deleted here; the player is managed and only released.
        delete level;
        player = nullptr;
    }
    CPLevel* level = nullptr;
    CPPtr<CPPlayer> player;
};

TEST_F(LevelGrid, SleepersHaveNoBodiesAndEveryObjectOfTheWindowWakes)
{
    CPPtr<CPGameObject> close = Block("close", {20, 20, 0}, 1, 1);
    CPPtr<CPGameObject> edge = Block("edge", {165, 0, 0}, 1, 1);  // a window cell, out of reach
    CPPtr<CPGameObject> outside = Block("outside", {175, 0, 0}, 1, 1);  // past the window
    CPPtr<CPGameObject> hidden = Block("hidden", {-20, 0, 0}, 1, 1);
    hidden->SetCollision(false);
    // AddToGrid files each object in its sleep cell, still without a body.
    for (const auto& o : {close, edge, outside, hidden}) level->AddToGrid(o);
    EXPECT_EQ(close->GetPhysicData()->rigidBody, nullptr);

    // The whole window wakes, its edge cells too, and whatever has physics
    // data gets its body, colliding or not.
    level->UpdateActiveGrid();
    EXPECT_TRUE(close->IsActive());
    EXPECT_NE(close->GetPhysicData()->rigidBody, nullptr);
    // A woken body also joins the physics moving set.
    EXPECT_TRUE(physics->GetMovingObjects().count(close.Get()));
    EXPECT_TRUE(edge->IsActive());
    EXPECT_NE(edge->GetPhysicData()->rigidBody, nullptr);
    EXPECT_FALSE(outside->IsActive());
    EXPECT_EQ(outside->GetPhysicData()->rigidBody, nullptr);
    EXPECT_TRUE(hidden->IsActive());
    EXPECT_NE(hidden->GetPhysicData()->rigidBody, nullptr);
    // close, edge and hidden are awake, while outside stays in its cell.
    EXPECT_EQ(level->awakeObjects.size(), 3u);
    // Out of reach, the edge object sleeps at the next update and its cell
    // wakes it again at once.
    level->UpdateActiveGrid();
    EXPECT_TRUE(edge->IsActive());
    EXPECT_EQ(level->awakeObjects.size(), 3u);

    // 159 along x and 200 along y sleeps; exactly 160 stays awake.
    player->SetPosition({-139, -180, 0});
    // From (−139, −180), the centre of close at (20, 20) is 159 away along x and 200 along y.
    level->UpdateActiveGrid();
    EXPECT_FALSE(close->IsActive());
    EXPECT_EQ(close->GetPhysicData()->rigidBody, nullptr);
    EXPECT_FALSE(physics->GetMovingObjects().count(close.Get()));
    // Now the player is exactly 160 away along x and 0 along y: close wakes and stays awake over
    // the next update too.
    player->SetPosition({-140, 20, 0});
    level->UpdateActiveGrid();
    EXPECT_TRUE(close->IsActive());
    EXPECT_TRUE(hidden->IsActive());
    level->UpdateActiveGrid();
    EXPECT_TRUE(close->IsActive());
}

TEST_F(LevelGrid, RaysFarFromThePlayerMeetOnlyTheTree)
{
    // The awake block has half size 2 at x −450, so it spans x −452 to −448; it is placed straight
    // into the awake list.
    level->awakeObjects.push_back(Block("far", {-450, 0, 0}, 2));
    player->SetPosition({-400, 0, 0});
    RayQuery q;
    q.origin = {100, 0, 1};
    q.direction = {1, 0, 0};
    q.length = 1000;
    // Starts 500 from the player and points away from it.
    EXPECT_FALSE(level->CrossRay(q));
    q.direction = {-1, 0, 0};
    // The length is reset before each query because a hit shortens it.
    q.length = 1000;
    // Turned toward the player, the ray reaches the awake block's near face at x −448.
    EXPECT_TRUE(level->CrossRay(q));
    EXPECT_NEAR(q.end.x, -448, 1e-3f);
    // The player itself is hit only by CrossRayEx.
    player->GetPartBoxes().push_back(CPObb({0, 0, 1, 0}, {1, 1, 1, 0}));
    player->SetDirty();
    player->UpdateTransform();
    q.length = 1000;
    // The player's new box lies on this ray between the start and the block, yet CrossRay names
    // something else.
    level->CrossRay(q);
    EXPECT_NE(q.hitObject.Get(), player.Get());
    q.length = 1000;
    EXPECT_TRUE(level->CrossRayEx(q, false));
    EXPECT_EQ(q.hitObject.Get(), player.Get());
}

TEST_F(LevelGrid, AIGridIsTwoUnitCellsAndThePlayerBlocksWhereItStands)
{
    // A 200 by 200 map in 2-unit cells gives 100 cells a side. Cell (i, j) lies at (2i − 100, 2j −
    // 100), so cell 50, 50 is the origin and cell 53, 50 is x 6.
    level->mapWidth = level->mapHeight = 200;
    level->treeRoot = new CPLevelBranch();
    // The house has half size 3 at (20, 20), so it spans 17 to 23 and covers cell 60, 60.
    level->treeRoot->Build({Block("house", {20, 20, 0}, 3)});
    // The player's part box spans ±2 in x and y about the origin: it covers cell 50 but not cell
    // 53.
    player->GetPartBoxes().push_back(CPObb({0, 0, 1, 0}, {2, 2, 1, 0}));
    player->SetDirty();
    player->UpdateTransform();
    // ai is created before BuildAIGrid, which fills in the width, height, cell size and cells read
    // from it.
    RecordingLevelAI ai;
    level->BuildAIGrid();
    EXPECT_EQ(ai.width, 100);
    EXPECT_EQ(ai.height, 100);
    EXPECT_EQ(ai.cellSize, 2.0f);
    EXPECT_EQ(level->aiColumns, 100);
    EXPECT_EQ(level->aiRows, 100);
    auto cell = [&](int i, int j) { return ai.Cell(i, j); };
    EXPECT_EQ(cell(50, 50), 1);  // (0, 0), where the player stands: no ray skips it
    EXPECT_EQ(cell(53, 50), 0);  // (6, 0), beside it
    EXPECT_EQ(cell(60, 60), 1);  // (20, 20), inside the house
    EXPECT_EQ(cell(0, 0), 0);
}

TEST_F(LevelGrid, SphereAndSlabCollection)
{
    level->treeRoot = new CPLevelBranch();
    level->treeRoot->Build({Block("land", {0, 0, 0}, 3)});
    CPPtr<CPGameObject> sleeper = Block("sleeper", {4, 0, 0}, 1);
    level->AddToGrid(sleeper);
    std::list<CPPtr<CPGameObject>> out;
    // With the last flag true, neither the tree's land nor the grid's sleeper is collected; with
    // it false, both are.
    level->CollectObjectsInSphere({0, 0, 1}, 5, out, true, true, true);
    EXPECT_TRUE(out.empty());
    level->CollectObjectsInSphere({0, 0, 1}, 5, out, true, true, false);
    EXPECT_EQ(out.size(), 2u);

    // Brains told apart by their address: the AI runs the first three, and
    // the third lies dead.
    struct Brains : EnemyBrains {
        int entities[4] = {};
        // Each entity is only the address of one int, so the four addresses are distinct and
        // nothing behind them is read.
        const AI_Entity* At(int i) const { return reinterpret_cast<const AI_Entity*>(&entities[i]); }
        bool HasEntity(const AI_Entity* e) const override { return e == At(0) || e == At(1) || e == At(2); }
        bool IgnoresHits(const AI_Entity& e) const override { return &e == At(2); }
        bool IsWalker(const AI_Entity*) const override { return false; }
        void OnAnimationStopped(AI_Entity&) override {}
        void OnAnimationReport(AI_Entity&, float) override {}
        void OnSecondAnimationReport(AI_Entity&, float) override {}
        void OnDamage(AI_Entity&, const Vector3&, const Vector3&, float, bool, bool, bool) override {}
        void SetGibOnDeath(AI_Entity&, bool) override {}
    } brains;
    auto enemy = [&](float x, int brain) {
        CPPtr<CPGameObject> o = Block("enemy", {x, 0, 0});
        o->SetAIEntity(const_cast<AI_Entity*>(brains.At(brain)));
        level->AddObject(o);
    };
    enemy(0, 0);
    enemy(5, 1);
    enemy(6, 2);  // dead
    enemy(7, 3);  // gone from the AI: a stale pointer
    level->AddObject(Block("crate", {5, 0, 0}));
    const float front[3] = {1, 0, 0}, back[3] = {1, 0, -10};
    std::list<CPPtr<CPGameObject>> slab;
    // Without the AI there are no enemies.
    level->CollectEnemiesInSlab(front, back, slab);
    EXPECT_TRUE(slab.empty());
    // The brains are set only for this call and cleared at once.
    CPGameObject::SetEnemyBrains(&brains);
    level->CollectEnemiesInSlab(front, back, slab);
    CPGameObject::SetEnemyBrains(nullptr);
    ASSERT_EQ(slab.size(), 1u);
    // Of the objects added, only the enemy at x 5 comes back. The crate has no entity, brain 2
    // ignores hits and brain 3 fails HasEntity.
    EXPECT_EQ(slab.front()->GetPosition().x, 5);
}

TEST(LevelWithoutPlayer, QueriesAndTheGridAddNothing)
{
    // A level with no player and a single sleep cell.
    CPLevel level;
    level.gridColumns = level.gridRows = 1;
    level.sleepGrid.assign(1, {});
    level.awakeObjects.push_back(Block("awake", {0, 0, 0}));
    RayQuery q;
    q.direction = {1, 0, 0};
    q.origin = {-5, 0, 1};
    q.length = 10;
    // The ray passes through the awake block at the origin, yet with no player nothing is hit.
    EXPECT_FALSE(level.CrossRay(q));
    level.UpdateActiveGrid();
    std::list<CPPtr<CPGameObject>> out;
    level.CollectObjectsInSphere({0, 0, 0}, 5, out, false, false, false);
    EXPECT_TRUE(out.empty());
    // Far and NaN positions are not placed.
    for (float x : {1e30f, -1e30f, NAN}) level.AddToGrid(Block("x", {x, 0, 0}));
    EXPECT_TRUE(level.sleepGrid[0].empty());
}

TEST(Camera, PlacesItsEyeBehindAndAboveTheTarget)
{
    const float savedZoom = g_cameraZoom;
    // Zoom is a global, so it is saved here and restored at the end.
    g_cameraZoom = -3;
    {
        CPPtr<CPCamera> camera = new CPCamera();
        // The constructor publishes its perspective camera as g_gameCamera, which is null again
        // once the camera is collected.
        EXPECT_EQ(g_gameCamera, camera->GetPerspectiveCamera().Get());
        camera->distance = 40;
        camera->SetYaw(0.78539816f);
        camera->target = {0, 0, 0.1f};
        camera->Update();
        const plat::Vec3 eye = camera->GetPerspectiveCamera()->GetEye();
        EXPECT_NEAR(eye.x, -25.7115f, 1e-3f);
        EXPECT_NEAR(eye.y, 0, 1e-3f);
        // The eye ends 40 from the target: 25.7115² + (30.7418 − 0.1)² ≈ 1600.
        EXPECT_NEAR(eye.z, 30.7418f, 1e-3f);

        camera->shakeOffset = 0.5f;
        camera->Update();
        EXPECT_NEAR(camera->GetPerspectiveCamera()->GetEye().x, -25.2115f, 1e-3f);
        // A shake offset of 0.5 moves the eye and the target by the same 0.5 along x.
        EXPECT_NEAR(camera->GetPerspectiveCamera()->GetTarget().x, 0.5f, 1e-6f);

        const struct {
            float yaw, expected;
        } yaws[] = {{3 * 3.14159265f, 3.14159265f}, {-0.5f, 6.28318530f - 0.5f}, {1.0f, 1.0f}};
        // Yaw wraps into 0 to 2π: 3π gives π, and −0.5 gives 2π − 0.5.
        for (const auto& y : yaws) {
            camera->SetYaw(y.yaw);
            camera->Update();
            EXPECT_NEAR(camera->GetYaw(), y.expected, 1e-5f) << y.yaw;
        }
        camera->SetYaw(1e30f);
        camera->Update();
        // A huge yaw still lands in range; NaN and infinity are then refused, and the yaw is kept.
        EXPECT_GE(camera->GetYaw(), 0);
        EXPECT_LE(camera->GetYaw(), 6.2831854f);
        const float kept = camera->GetYaw();
        camera->SetYaw(NAN);
        camera->SetYaw(INFINITY);
        EXPECT_EQ(camera->GetYaw(), kept);
    }
    CPManagedObject::CollectGarbage();
    EXPECT_EQ(g_gameCamera, nullptr);
    g_cameraZoom = savedZoom;
    CPManagedObject::CollectGarbage();
}

}  // namespace
