#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/physics/PhysicsBody.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

using plat::Vec3;

// A world with a flat square of terrain, 40 units across, at z = 0.
class PhysicsWorldTest : public ::testing::Test {
protected:
    PhysicsWorldTest()
    {
        world.SetTerrainMesh({{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}}, {0, 1, 2, 0, 2, 3}, 0);
    }

    plat::PhysicsRigidBody* Box(float size, const Vec3& at, float mass = 1)
    {
        plat::PhysicsRigidBody* body = world.CreateRigidBody();
        body->AddGeometry()->SetBoxSize(size, size, size);
        body->UpdateBoundingInfo();
        body->SetMass(mass);
        const float i = 2.0f / 3.0f * mass * size * size;
        body->SetInertiaTensor({i, i, i});
        body->SetPosition(at);
        return body;
    }

    void Steps(int count)
    {
        for (int i = 0; i < count; ++i) world.Advance();
    }

    plat::PhysicsWorld world{{0, 0, -25.8f}, 1.0f / 150.0f};
};

TEST_F(PhysicsWorldTest, SmallFastBodiesAreSweptThroughTheStep)
{
    const struct {
        float speed;
        bool continuous;
        bool through;
    } cases[] = {{50, false, true}, {50, true, false}, {200, true, false}};
    for (const auto& c : cases) {
        plat::PhysicsRigidBody* box = Box(0.2f, {0, 0, 3});
        box->SetContinuousCollision(c.continuous);
        box->SetVelocity({0, 0, -c.speed});
        Steps(60);
        EXPECT_EQ(box->GetPosition().z < -1, c.through) << c.speed << (c.continuous ? " swept" : "");
        world.FreeBody(box);
    }
}

TEST_F(PhysicsWorldTest, LineSensorReportsDepthPointAndNormalAndSkipsItsOwn)
{
    plat::PhysicsRigidBody* body = Box(1, {0, 0, 1.5f}, 0);
    plat::PhysicsSensor* sensor = body->AddSensor();
    // From inside the body 2.5 down: passes the body, meets the ground 1.0 in.
    sensor->SetLineSensor({0.2f, 0.1f, 0}, {0, 0, -2.5f});
    world.Advance();
    EXPECT_NEAR(sensor->GetDetectDepth(), 1.0f, 1e-4f);
    EXPECT_NEAR(sensor->GetDetectContactPoint().x, 0.2f, 1e-4f);
    EXPECT_NEAR(sensor->GetDetectContactPoint().z, 0.0f, 1e-4f);
    EXPECT_NEAR(sensor->GetDetectNormal().z, 1.0f, 1e-4f);

    // A body of an ignored id is not seen; one of another id is.
    plat::PhysicsAnimatedBody* plate = world.CreateAnimatedBody();
    plate->AddGeometry()->SetBoxSize(4, 4, 0.2f);
    plate->SetCollisionId(3);
    plate->UpdateBoundingInfo();
    plate->SetPosition({0, 0, 0.5f});
    body->SetCollisionId(1);
    world.SetCollisionResponse(1, 3, plat::PhysicsIgnore);
    world.Advance();
    EXPECT_NEAR(sensor->GetDetectDepth(), 1.0f, 1e-4f);
    world.SetCollisionResponse(1, 3, plat::PhysicsImpulse);
    world.Advance();
    EXPECT_NEAR(sensor->GetDetectDepth(), 1.6f, 1e-4f);
    EXPECT_EQ(sensor->GetDetectBody(), plate);

    // Nothing under it: depth 0.
    body->SetPosition({0, 0, 9});
    world.Advance();
    EXPECT_EQ(sensor->GetDetectDepth(), 0.0f);
}

TEST_F(PhysicsWorldTest, PlacingAnAnimatedBodyIsNoBlow)
{
    plat::PhysicsAnimatedBody* platform = world.CreateAnimatedBody();
    platform->AddGeometry()->SetBoxSize(4, 4, 1);
    platform->UpdateBoundingInfo();
    platform->SetPosition({0, 0, 2});
    plat::PhysicsRigidBody* crate = Box(1, {0, 0, 3.2f});
    Steps(150);
    ASSERT_NEAR(crate->GetPosition().z, 3.0f, 0.05f);
    // Jump sideways and up a little: the crate is not thrown.
    platform->SetPosition({0.5f, 0, 2.05f});
    Steps(5);
    EXPECT_LT(std::fabs(crate->GetVelocity().x), 0.5f);
    EXPECT_LT(crate->GetVelocity().z, 2.0f);
}

TEST_F(PhysicsWorldTest, ImpulseWakesARestingBody)
{
    plat::PhysicsRigidBody* crate = Box(1, {0, 0, 0.6f});
    Steps(600);  // settles and sleeps
    ASSERT_LT(std::fabs(crate->GetVelocity().z), 1e-3f);
    crate->ApplyImpulse({0, 3, 0}, {0, 0, 1.0f});  // at the top face
    Steps(1);
    EXPECT_GT(crate->GetVelocity().y, 1.0f);
    // The offset point also turned it.
    EXPECT_GT(std::fabs(crate->GetAngularVelocity().x), 0.1f);
}

// Counts its calls and pushes up with the body's weight.
struct Lift : plat::PhysicsControllerCallback {
    void OnControllerStep(plat::PhysicsController* controller, float) override
    {
        ++calls;
        controller->SetControllerForce({0, 0, 25.8f * controller->GetRigidBody()->GetMass()});
    }
    int calls = 0;
};

TEST_F(PhysicsWorldTest, ControllerPeriodAndLastForceEveryStep)
{
    plat::PhysicsRigidBody* body = Box(1, {0, 0, 10}, 2);
    Lift every, everySecond;
    plat::PhysicsController* first = body->AddController(&every, 0);
    Steps(6);
    EXPECT_EQ(every.calls, 6);
    // Floats: the force counts in the step it is set.
    EXPECT_NEAR(body->GetVelocity().z, 0.0f, 1e-5f);

    body->RemoveController(first);
    body->AddController(&everySecond, 1);
    Steps(6);
    EXPECT_EQ(everySecond.calls, 3);
    // Set at one step, still applied at the skipped ones.
    EXPECT_NEAR(body->GetVelocity().z, 0.0f, 1e-5f);
    EXPECT_NEAR(body->GetPosition().z, 10.0f, 1e-4f);
}

}  // namespace
