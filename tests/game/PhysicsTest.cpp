/*
 * Drives CPPhysics over a ground world from PhysicsFixture. It checks how frame time becomes fixed
 * steps, how removed bodies are parked and freed later, and how collision ids filter and report
 * contacts. It also checks how ram damage depends on speed. The rest covers how bodies are built,
 * moved and dropped when objects, cars or the whole world go away. Most cases call
 * CreateGroundWorld first, add objects with AddObject, give them bodies with CreateBody or
 * AddBody, and let Frames run the simulation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "support/PhysicsFixture.h"
#include "game/CPCar.h"
#include "platform/math/Matrix.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

using PhysicsTask = PhysicsFixture;

// Returns the rigid body handle, which is null when the object has none, for example when it has
// an animated body instead.
plat::PhysicsRigidBody* Rigid(const CPPtr<CPGameObject>& object)
{
    return object->GetPhysicData()->rigidBody;
}

TEST_F(PhysicsTask, OneFrameAtSixtyRunsThreeStepsAndKeepsTheRest)
{
    CreateGroundWorld();
    // A 1/60 frame counts as 0.025 s here. Steps of 1/150 s fit three times, using 0.02 and
    // leaving 0.005.
    physics->Update();
    EXPECT_EQ(physics->GetSimulator()->GetStepCount(), 3u);
    EXPECT_NEAR(physics->GetTimeRemainder(), 0.005f, 1e-6f);
    physics->Update();  // 0.025 + 0.005: four steps, 1/300 s left
    EXPECT_EQ(physics->GetSimulator()->GetStepCount(), 7u);
    EXPECT_NEAR(physics->GetTimeRemainder(), 1.0f / 300.0f, 1e-6f);
}

TEST_F(PhysicsTask, ZeroFrameOrStoppedTimerChangesNothing)
{
    CreateGroundWorld();
    CPPtr<CPGameObject> crate = BuildTestBox("crate", 1, 1, 1, 1, {0, 0, 5});
    physics->AddObject(crate);
    physics->AddBody(crate, true);
    crate->GetPhysicData()->InitRigidBody();
    physics->Update();
    const float z = crate->GetPosition().z;
    const float remainder = physics->GetTimeRemainder();

    // A zero frame runs no step and leaves the remainder exactly as it was.
    g_frameTime = 0;
    physics->Update();
    EXPECT_EQ(physics->GetSimulator()->GetStepCount(), 3u);
    EXPECT_EQ(physics->GetTimeRemainder(), remainder);

    // A timer started and then stopped halts stepping, even with a normal frame time.
    CPPtr<CPGlobalTimer> timer = new CPGlobalTimer();
    timer->Start();
    timer->Stop();
    g_frameTime = 1.0f / 60.0f;
    physics->Update();
    EXPECT_EQ(physics->GetSimulator()->GetStepCount(), 3u);
    EXPECT_EQ(crate->GetPosition().z, z);
    // No body is made either, and what needs one does nothing.
    CPPtr<CPGameObject> late = BuildTestBox("late", 1, 1, 1, 1, {3, 0, 5});
    physics->AddBody(late, true);
    EXPECT_EQ(late->GetPhysicData()->rigidBody, nullptr);
    late->GetPhysicData()->SetCollisionId(2);
    physics->AddObject(late);
    // late is not added to the moving set while the timer stands still.
    EXPECT_EQ(physics->GetMovingObjects().count(late.Get()), 0u);
    timer = nullptr;
    CPManagedObject::CollectGarbage();
}

TEST_F(PhysicsTask, ParkingRunsDownToTheFloorAndStartsAgain)
{
    CreateGroundWorld();
    std::vector<CPPtr<CPGameObject>> boxes;
    std::vector<float> parked;
    for (int i = 1; i <= 200; ++i) {
        CPPtr<CPGameObject> box = BuildTestBox("box", 1, 1, 1, 1, {0, 0, 5});
        physics->AddBody(box, true);
        plat::PhysicsRigidBody* body = Rigid(box);
        // RemoveBody parks the body rather than freeing it, so its height can still be read
        // through body.
        physics->RemoveBody(box->GetPhysicData());
        EXPECT_EQ(box->GetPhysicData()->rigidBody, nullptr);
        parked.push_back(body->GetPosition().z);
        boxes.push_back(box);
    }
    // Heights fall by 500 per removal from −1000 to −100000, 199 heights in all, since −1000 − 198
    // × 500 = −100000. After that they start again at −1000.
    EXPECT_EQ(parked[0], -1000.0f);
    EXPECT_EQ(parked[197], -99500.0f);
    EXPECT_EQ(parked[198], -100000.0f);
    EXPECT_EQ(parked[199], -1000.0f);
    // A data without a body still moves the height on.
    CPPtr<CPPhysicData> empty = new CPPhysicData(nullptr);
    physics->RemoveBody(empty);
    // The last box used −1000, which moved the next height to −1500; the bodiless data moved it
    // once more, to −2000.
    EXPECT_EQ(physics->GetParkingHeight(), -2000.0f);
}

TEST_F(PhysicsTask, RemovedBodyIsFreedInTheFifthUpdateOnce)
{
    CreateGroundWorld();
    CPPtr<CPGameObject> box = BuildTestBox("box", 1, 1, 1, 1, {0, 0, 5});
    // The body is made directly by CreateBody, so the AddBody below finds one already there.
    box->GetPhysicData()->CreateBody();
    const std::size_t bodies = physics->GetSimulator()->GetBodyCount();
    physics->AddBody(box, true);  // has one: no second body
    EXPECT_EQ(physics->GetSimulator()->GetBodyCount(), bodies);
    box->GetPhysicData()->DestroyBody();
    box->GetPhysicData()->DestroyBody();  // no body: nothing queued
    // Only the first DestroyBody queues a free.
    EXPECT_EQ(physics->GetDelayedFrees().size(), 1u);
    for (int update = 1; update <= 4; ++update) {
        physics->Update();
        EXPECT_EQ(physics->GetSimulator()->GetBodyCount(), bodies) << update;
    }
    // The fifth update frees the body, leaving one fewer in the world, and empties the queue; the
    // sixth frees nothing more.
    physics->Update();
    EXPECT_EQ(physics->GetSimulator()->GetBodyCount(), bodies - 1);
    EXPECT_TRUE(physics->GetDelayedFrees().empty());
    physics->Update();
    EXPECT_EQ(physics->GetSimulator()->GetBodyCount(), bodies - 1);

    // Queued, then the world goes: the record goes with it, unfreed.
    box->GetPhysicData()->CreateBody();
    box->GetPhysicData()->DestroyBody();
    // DestroyWorld drops the queued record along with the world.
    physics->DestroyWorld();
    EXPECT_TRUE(physics->GetDelayedFrees().empty());
}

TEST_F(PhysicsTask, CollisionTableFiltersAndReportsByCollisionId)
{
    CreateGroundWorld();
    // Who reaches the callback, recorded instead of rammed.
    std::set<std::pair<int, int>> reported;
    physics->GetSimulator()->SetCollisionCallback(
        [](const plat::PhysicsCollision& c, void* user) {
            const int a = c.bodyA->GetCollisionId(), b = c.bodyB->GetCollisionId();
            // Ids are stored smaller first, so a pair is recorded once whichever body is A.
            static_cast<std::set<std::pair<int, int>>*>(user)->insert({std::min(a, b), std::max(a, b)});
        },
        &reported);

    // A glass plate (3) at height 6, and columns of falling bodies above
    // it: debris (1), the player (2), a dead enemy (4).
    CPPtr<CPGameObject> glass = BuildTestBox("glass", 40, 40, 0.5f, -1, {0, 0, 6});
    glass->GetPhysicData()->SetAnimatedCollisionId(3);
    physics->AddBody(glass, true);
    struct Faller {
        int id;
        float x;
        CPPtr<CPGameObject> object;
    } fallers[] = {{1, -10, {}}, {2, 0, {}}, {4, 10, {}}};
    for (Faller& f : fallers) {
        f.object = BuildTestBox("faller", 1, 1, 1, 1, {f.x, 0, 8});
        physics->AddObject(f.object);
        f.object->GetPhysicData()->CreateBody();
        f.object->GetPhysicData()->SetCollisionId(f.id);
    }
    Frames(120);
    EXPECT_LT(fallers[0].object->GetPosition().z, 1.0f);  // debris through glass
    EXPECT_GT(fallers[1].object->GetPosition().z, 6.0f);  // the player stands on it
    EXPECT_LT(fallers[2].object->GetPosition().z, 1.0f);  // the dead fall through

    // Debris dropped on the player, a dead enemy dropped on the player,
    // two pieces of debris on each other on the ground.
    CPPtr<CPGameObject> onPlayer = BuildTestBox("debris", 0.5f, 0.5f, 0.5f, 1, {0, 0, 9});
    CPPtr<CPGameObject> deadOnPlayer = BuildTestBox("dead", 0.5f, 0.5f, 0.5f, 1, {0.2f, 0.2f, 11});
    CPPtr<CPGameObject> onDebris = BuildTestBox("debris", 0.5f, 0.5f, 0.5f, 1, {-10, 0, 3});
    for (auto* o : {&onPlayer, &deadOnPlayer, &onDebris}) {
        physics->AddObject(*o);
        (*o)->GetPhysicData()->CreateBody();
    }
    deadOnPlayer->GetPhysicData()->SetCollisionId(4);
    Frames(120);
    EXPECT_GT(onPlayer->GetPosition().z, 7.0f);
    EXPECT_LT(deadOnPlayer->GetPosition().z, 7.0f);
    EXPECT_GT(onDebris->GetPosition().z, 1.0f);  // rests on the debris below

    // Only the player with debris and the player with glass reach the callback; no other pair of
    // ids is reported.
    const std::set<std::pair<int, int>> expected{{1, 2}, {2, 3}};
    EXPECT_EQ(reported, expected);
}

TEST_F(PhysicsTask, NewCollisionIdFiltersAtOnce)
{
    CreateGroundWorld();
    CPPtr<CPGameObject> glass = BuildTestBox("glass", 20, 20, 0.5f, -1, {0, 0, 6});
    glass->GetPhysicData()->SetAnimatedCollisionId(3);
    physics->AddBody(glass, true);
    CPPtr<CPGameObject> box = BuildTestBox("box", 1, 1, 1, 1, {0, 0, 8});
    physics->AddObject(box);
    box->GetPhysicData()->CreateBody();
    // Set after the body exists, the id applies to it at once.
    box->GetPhysicData()->SetCollisionId(2);
    Frames(60);
    ASSERT_GT(box->GetPosition().z, 6.0f);
    // Resting on the glass, it becomes debris and drops through.
    box->GetPhysicData()->SetCollisionId(1);
    Frames(60);
    EXPECT_LT(box->GetPosition().z, 2.0f);
}

TEST(RamTable, SpeedsAroundFiveAndFifteen)
{
    const struct {
        float speed;
        bool hit;
        float amount;
        bool moderate;
    } cases[] = {
        {0, false, 0, false},   {5.0f, false, 0, false}, {5.01f, true, 6.0f, true},
        {15.0f, true, 6.0f, true}, {15.3f, true, 15.3f / 15.0f, false}, {45.0f, true, 3.0f, false},
    };
    // Speeds up to 5 do no ram damage, and speeds above 5 up to 15 give a moderate 6. Above 15 the
    // amount is speed / 15, so 45 gives 3 and 15.3 gives 1.02.
    for (const auto& c : cases) {
        const RamDamage ram = CPPhysics::RamFor(c.speed);
        EXPECT_EQ(ram.hit, c.hit) << c.speed;
        EXPECT_FLOAT_EQ(ram.amount, c.amount) << c.speed;
        EXPECT_EQ(ram.moderate, c.moderate) << c.speed;
    }
}

TEST_F(PhysicsTask, PlayerHittingSomethingClearsItsController)
{
    CreateGroundWorld();
    AddJeep({0, 0, 3});
    CPPtr<CPGameObject> crate = BuildTestBox("crate", 1, 1, 1, 1, {0, 0, 6});
    // The crate falls from height 6 onto the jeep placed at 3, and after 90 frames the flag is
    // cleared.
    crate->GetPhysicData()->addController = true;
    physics->AddObject(crate);
    crate->GetPhysicData()->CreateBody();
    Frames(90);
    EXPECT_FALSE(crate->GetPhysicData()->addController);
}

TEST_F(PhysicsTask, DroppedCrateComesToRest)
{
    CreateGroundWorld();
    CPPtr<CPGameObject> crate = BuildTestBox("crate", 1, 1, 1, 1, {2, 3, 6});
    physics->AddObject(crate);
    crate->GetPhysicData()->CreateBody();
    Frames(300);
    const plat::Vec3 v = Rigid(crate)->GetVelocity();
    EXPECT_LT(plat::Vec3Length(v), 0.01f);
    EXPECT_NEAR(crate->GetPosition().z, 0.5f, 0.05f);
    // m[2][2] near 1 means the box's local z axis still points up.
    EXPECT_GT(crate->GetWorldMatrix().m[2][2], 0.99f);  // flat on a face
}

TEST_F(PhysicsTask, StoredMotionIsImposedEverySecondStep)
{
    CreateGroundWorld();
    CPPtr<CPGameObject> unit = BuildTestBox("unit", 1, 1, 1, 1, {0, 0, 50});
    CPPhysicData& data = *unit->GetPhysicData();
    data.addController = true;
    data.applyStoredMotion = true;
    data.storedVelocity[0] = 4;
    data.storedAngularMomentum[2] = 2;
    data.CreateBody();
    ASSERT_NE(data.controller, nullptr);
    plat::PhysicsWorld& world = *physics->GetSimulator();
    // One step of gravity: 25.8 per second over a step of 1/150 s.
    const float fall = 25.8f / 150.0f;
    for (int step = 1; step <= 6; ++step) {
        // Advance steps the world once directly, without the frame-time accounting that Update
        // does.
        world.Advance();
        const plat::Vec3 v = data.rigidBody->GetVelocity();
        const plat::Vec3 w = data.rigidBody->GetAngularVelocity();
        // Imposed at odd steps, then one step's damping and gravity; at
        // even steps one step more of each.
        const bool imposed = step % 2 == 1;
        const float once = 0.99f, twice = 0.99f * 0.99f;
        EXPECT_NEAR(v.x, 4.0f * (imposed ? once : twice), 1e-4f) << step;
        // At even steps, z is the odd step's −fall damped once, plus another −fall.
        EXPECT_NEAR(v.z, imposed ? -fall : -fall * once - fall, 1e-4f) << step;
        // The momentum goes through the inverse inertia: 2/3 × 1 × 1².
        EXPECT_NEAR(w.z, 3.0f * (imposed ? once : twice), 1e-3f) << step;
    }
}

TEST_F(PhysicsTask, MassZeroIsStaticAndNegativeIsAnimated)
{
    CreateGroundWorld();
    CPPtr<CPGameObject> fixed = BuildTestBox("fixed", 1, 1, 1, 0, {0, 0, 5});
    CPPtr<CPGameObject> animated = BuildTestBox("animated", 1, 1, 1, -1, {3, 0, 5});
    for (auto* o : {&fixed, &animated}) {
        physics->AddObject(*o);
        (*o)->GetPhysicData()->CreateBody();
    }
    ASSERT_NE(fixed->GetPhysicData()->rigidBody, nullptr);
    EXPECT_EQ(fixed->GetPhysicData()->animatedBody, nullptr);
    // Mass 0 gives a rigid body of zero mass, which gravity does not move over the 60 frames.
    EXPECT_EQ(Rigid(fixed)->GetMass(), 0.0f);
    ASSERT_NE(animated->GetPhysicData()->animatedBody, nullptr);
    EXPECT_EQ(animated->GetPhysicData()->rigidBody, nullptr);
    Frames(60);
    EXPECT_FLOAT_EQ(fixed->GetPosition().z, 5.0f);

    // The game moves the animated body; a rigid body stays where it is.
    animated->SetPosition({3, 4, 6});
    EXPECT_FLOAT_EQ(animated->GetPhysicData()->animatedBody->GetPosition().y, 4.0f);
    // SetBodyPosition leaves a zero-mass rigid body at x 0.
    fixed->GetPhysicData()->SetBodyPosition({9, 9, 9});
    EXPECT_FLOAT_EQ(Rigid(fixed)->GetPosition().x, 0.0f);
    const plat::Quaternion quarter = plat::QuaternionRotationYawPitchRoll(0, 0, 1.5707964f);
    animated->SetRotation(quarter);
    EXPECT_NEAR(animated->GetPhysicData()->animatedBody->GetRotation().z, quarter.z, 1e-6f);
    fixed->SetRotation(quarter);
    // Rotating the object leaves the fixed body's rotation at identity.
    EXPECT_EQ(Rigid(fixed)->GetRotation().w, 1.0f);
}

TEST_F(PhysicsTask, BodyPointMapsAlikeThroughObjectAndKit)
{
    CreateGroundWorld();
    CPPtr<CPGameObject> box = BuildTestBox("box", 1, 2, 3, 0, {4, -2, 7});
    box->SetRotation(plat::QuaternionRotationYawPitchRoll(0.7f, -0.4f, 1.9f));
    physics->AddObject(box);
    box->GetPhysicData()->CreateBody();
    plat::PhysicsRigidBody* body = Rigid(box);
    // A sensor's start is the kit's own mapping of a body-space point.
    plat::PhysicsSensor* sensor = body->AddSensor();
    const plat::Vec3 point{0.3f, -1.1f, 0.8f};
    sensor->SetLineSensor(point, {0, 0, -1});
    // One step and a sync bring the object's world matrix to the body's pose before the two
    // mappings are compared.
    physics->GetSimulator()->Advance();
    physics->SyncObjects();
    const plat::Vec3 throughObject = plat::Vec3TransformCoord(point, box->GetWorldMatrix());
    const plat::Vec3 throughKit = sensor->GetLineStart();
    EXPECT_NEAR(throughObject.x, throughKit.x, 1e-5f);
    EXPECT_NEAR(throughObject.y, throughKit.y, 1e-5f);
    EXPECT_NEAR(throughObject.z, throughKit.z, 1e-5f);
    const plat::Vec3 down = plat::Vec3TransformNormal({0, 0, -1}, box->GetWorldMatrix());
    EXPECT_NEAR(down.x, sensor->GetLineUnitVector().x, 1e-5f);
    EXPECT_NEAR(down.z, sensor->GetLineUnitVector().z, 1e-5f);
}

TEST_F(PhysicsTask, StepsPerUpdateAreCapped)
{
    CreateGroundWorld();
    g_frameTime = 1.0f;  // one long frame: 225 steps due
    physics->Update();
    // Of the 225 steps due, only 46 run and 179 are dropped (46 + 179 = 225), and the remainder
    // stays below one step.
    EXPECT_EQ(physics->GetSimulator()->GetStepCount(), 46u);
    EXPECT_LT(physics->GetTimeRemainder(), CPPhysics::StepTime);
    EXPECT_EQ(physics->GetDroppedSteps(), 179u);
    // The longest frame the timer counts drops none, whatever was left over.
    for (int i = 0; i < 40; ++i) {
        g_frameTime = CPGlobalTimer::MaxFrameSeconds;
        physics->Update();
    }
    // The dropped count is unchanged after 40 such frames.
    EXPECT_EQ(physics->GetDroppedSteps(), 179u);
}

TEST_F(PhysicsTask, WorldGoneClearsEveryHandleAndANewWorldMakesNewBodies)
{
    CreateGroundWorld();
    AddJeep({0, 0, 3});
    CPPtr<CPPhysicData> data = jeep->GetPhysicData();
    ASSERT_TRUE(jeep->GetCar()->IsSetUp());
    // Stop clears the body, the geometry and the car's setup, and empties the moving set.
    physics->Stop();
    EXPECT_EQ(data->rigidBody, nullptr);
    EXPECT_EQ(data->geometries[0].geometry, nullptr);
    EXPECT_FALSE(jeep->GetCar()->IsSetUp());
    EXPECT_TRUE(physics->GetMovingObjects().empty());
    physics->Update();  // no world: nothing to step

    CreateGroundWorld();
    // A new world plus CreateBody rebuilds the body and sets the car up again.
    data->CreateBody();
    ASSERT_NE(data->rigidBody, nullptr);
    EXPECT_TRUE(jeep->GetCar()->IsSetUp());  // set up again with the body
    physics->AddObject(jeep);
    Frames(10);
    // The position stays finite after ten frames in the rebuilt world.
    EXPECT_TRUE(std::isfinite(jeep->GetPosition().z));
}

TEST_F(PhysicsTask, ReleasedDataAndCarLeaveTheWorld)
{
    CreateGroundWorld();
    AddJeep({0, 0, 3});
    const std::size_t bodies = physics->GetSimulator()->GetBodyCount();
    CPPtr<CPGameObject> unit = BuildTestBox("unit", 1, 1, 1, 1, {5, 5, 3});
    unit->GetPhysicData()->addController = true;
    unit->GetPhysicData()->applyStoredMotion = true;
    physics->AddObject(unit);
    unit->GetPhysicData()->CreateBody();
    Frames(2);
    unit = nullptr;
    jeep->SetCar(nullptr);
    // After collection, the body count is back to what it was before the unit. The jeep, now
    // without its car, is the one moving object left.
    CPManagedObject::CollectGarbage();
    EXPECT_EQ(physics->GetSimulator()->GetBodyCount(), bodies);
    EXPECT_EQ(physics->GetMovingObjects().size(), 1u);
    Frames(30);  // the jeep's body steps on without its car, as a box
    jeep = nullptr;
    // Releasing the jeep takes away its body and its place in the moving set.
    CPManagedObject::CollectGarbage();
    EXPECT_EQ(physics->GetSimulator()->GetBodyCount(), bodies - 1);
    EXPECT_TRUE(physics->GetMovingObjects().empty());
    Frames(2);

    // A moving object whose body was removed, released: it leaves the set.
    CPPtr<CPGameObject> shot = BuildTestBox("shot", 1, 1, 1, 1, {0, 0, 3});
    physics->AddObject(shot);
    shot->GetPhysicData()->CreateBody();
    // The body is gone before the object is released, and the object still leaves the moving set.
    shot->GetPhysicData()->DestroyBody();
    shot = nullptr;
    CPManagedObject::CollectGarbage();
    EXPECT_TRUE(physics->GetMovingObjects().empty());
    Frames(6);
}

TEST_F(PhysicsTask, ObjectsWithoutRigidBodyAreSkippedWhenSynced)
{
    CreateGroundWorld();
    CPPtr<CPGameObject> wall = BuildTestBox("wall", 1, 1, 1, -1, {0, 0, 1});
    CPPtr<CPGameObject> bare = BuildTestBox("bare", 1, 1, 1, 1, {0, 0, 9});
    physics->AddBody(wall, true);
    physics->AddObject(wall);
    physics->AddObject(bare);
    // wall has an animated body and bare has none; neither moves in three frames.
    Frames(3);
    EXPECT_FLOAT_EQ(wall->GetPosition().z, 1.0f);
    EXPECT_FLOAT_EQ(bare->GetPosition().z, 9.0f);
    physics->RemoveObject(wall);
    // RemoveObject deactivates the animated body and clears bodyActive.
    EXPECT_FALSE(wall->GetPhysicData()->animatedBody->IsActive());
    EXPECT_FALSE(wall->GetPhysicData()->bodyActive);
}

TEST_F(PhysicsTask, GarbledDescriptionsMakeNoShapeAndNothingNonFinite)
{
    CreateGroundWorld();
    const float nan = std::nanf("");
    CPPtr<CPGameObject> box = BuildTestBox("box", 1, 1, 1, 1, {5, 0, 4});
    std::vector<PhysicGeometry>& records = box->GetPhysicData()->geometries;
    // The first record gets a zero quaternion, which each garbled copy inherits.
    records[0].rotation[0] = records[0].rotation[1] = records[0].rotation[2] = records[0].rotation[3] = 0;
    PhysicGeometry garbled = records[0];
    garbled.sizeX = nan;
    records.push_back(garbled);
    garbled = records[0];
    garbled.position[1] = INFINITY;
    records.push_back(garbled);
    garbled = records[0];
    garbled.mass = nan;
    records.push_back(garbled);
    box->SetRotation({0, 0, 0, 0});
    physics->AddObject(box);
    box->GetPhysicData()->CreateBody();
    // Only the first record makes a valid shape; a NaN size, an infinite position or a NaN mass
    // each make an invalid one.
    EXPECT_TRUE(box->GetPhysicData()->geometries[0].geometry->IsValid());
    EXPECT_FALSE(box->GetPhysicData()->geometries[1].geometry->IsValid());
    EXPECT_FALSE(box->GetPhysicData()->geometries[2].geometry->IsValid());
    EXPECT_FALSE(box->GetPhysicData()->geometries[3].geometry->IsValid());
    const plat::Quaternion q = Rigid(box)->GetRotation();
    // The object's zero quaternion still gives the body an identity rotation.
    EXPECT_EQ(q.w, 1.0f);

    // NaN in both mass and position; the only check is that its y stays finite.
    CPPtr<CPGameObject> lost = BuildTestBox("lost", 1, 1, 1, nan, {nan, 0, 4});
    physics->AddObject(lost);
    lost->GetPhysicData()->CreateBody();
    Frames(120);
    // The box still comes to rest 0.5 high despite its garbled records.
    EXPECT_NEAR(box->GetPosition().z, 0.5f, 0.05f);
    EXPECT_TRUE(std::isfinite(lost->GetPosition().y));
}

TEST_F(PhysicsTask, NoLevelMeshMakesNoTerrain)
{
    // With no level mesh added, the world has no terrain.
    physics->CreateWorld();
    EXPECT_FALSE(physics->GetSimulator()->HasTerrain());
    CPPtr<TestMesh> empty = new TestMesh();
    // An empty mesh gives no terrain either.
    physics->AddLevelMesh(empty);
    physics->CreateWorld();
    EXPECT_FALSE(physics->GetSimulator()->HasTerrain());
    Frames(3);
    // The next level's mesh, added while the old world stands, is its terrain.
    CreateGroundWorld();
    EXPECT_TRUE(physics->GetSimulator()->HasTerrain());
}

TEST_F(PhysicsTask, CopiedObjectHasTheDescriptionWithoutABody)
{
    CreateGroundWorld();
    AddJeep({0, 0, 3});
    CPPtr<CPGameObject> copy = new CPGameObject("copy");
    // CopyFrom gives the copy physics data owned by the copy, with the jeep's two geometry records
    // and mass 10. It carries no shape, body, controller or car.
    copy->CopyFrom(jeep);
    CPPtr<CPPhysicData> data = copy->GetPhysicData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->owner, copy.Get());
    EXPECT_EQ(data->geometries.size(), 2u);
    EXPECT_EQ(data->geometries[0].geometry, nullptr);
    EXPECT_EQ(data->mass, 10.0f);
    EXPECT_EQ(data->rigidBody, nullptr);
    EXPECT_EQ(data->controller, nullptr);
    EXPECT_EQ(data->animatedCollisionId, 0);
    EXPECT_FALSE(copy->GetCar());
}

}  // namespace
