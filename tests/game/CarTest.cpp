/*
 * Checks CPCar's static step functions against tables of inputs with the results worked out, then
 * drives a jeep on the physics test ground through the physics system's frames. In the JeepDrive
 * fixture each frame sets the car controls and then runs one physics update. The scenarios test
 * resting height, top speed, turning forward and in reverse, braking against coasting, walls, ten
 * minutes of random input, refusals logged to stderr, and a car attached before its body exists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "support/PhysicsFixture.h"
#include "game/CPCar.h"
#include "platform/math/Matrix.h"
#include "platform/physics/PhysicsBody.h"

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// --- The step's pieces ------------------------------------------------------

TEST(CarStep, DriveFactor)
{
    // Full throttle (1 or −1) gives 1 at speeds of 0 and ±40. Throttle 0.4 falls from 1 at rest to
    // 0.5 at 7.5 and bottoms out at 0.1 from 13.5 upward. The factor never drops below 0.1 in the
    // table.
    const struct {
        float throttle, vf, k;
    } cases[] = {
        {1.0f, 0, 1.0f},     {1.0f, 40, 1.0f},    {1.0f, -40, 1.0f},  {0.4f, 0, 1.0f},
        {0.4f, 7.5f, 0.5f},  {0.4f, 13.5f, 0.1f}, {0.4f, 15, 0.1f},   {0.4f, 20, 0.1f},
        {0.4f, -15, 0.5f},   {0.4f, -27, 0.1f},   {0.4f, -31, 0.1f},  {-1.0f, -30, 0.1f},
        {-1.0f, -45, 0.1f},  {-1.0f, 0, 1.0f},    {20.0f, -12, 0.6f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CPCar::DriveFactor(c.throttle, c.vf), c.k, 1e-6f) << c.throttle << " at " << c.vf;
}

TEST(CarStep, Grip)
{
    const float dt = 1.0f / 150.0f, mass = 10.0f;
    // 960 × (1/150) × 4 / 10 = 2.56 is the sideways speed that one step of full grip on four
    // wheels removes.
    const float stopping = 960.0f * dt * 4.0f / mass;  // 2.56
    const struct {
        plat::Vec3 l;
        plat::Vec3 front;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},                  // no sideways speed, no force, no NaN
        {{1e-4f, 0, 0}, {-1e-4f * 960.0f / stopping, 0, 0}},
        {{1, 0, 0}, {-960.0f / stopping, 0, 0}},  // a slow slide is stopped, not reversed
        {{0, 5, 0}, {0, -960, 0}},               // past one step's worth: full grip
        {{-3, 4, 0}, {960 * 0.6f, -960 * 0.8f, 0}},
    };
    for (const auto& c : cases) {
        const plat::Vec3 f = CPCar::FrontGrip(c.l, mass, dt);
        EXPECT_NEAR(f.x, c.front.x, 1e-3f);
        EXPECT_NEAR(f.y, c.front.y, 1e-3f);
        // One step of it never turns the slide round.
        const float after = c.l.x + 4 * f.x * dt / mass;
        EXPECT_GE(after * c.l.x, -1e-6f);
    }
    // The rear grip takes neither mass nor dt; a sideways speed of 2 gives −800.
    const plat::Vec3 rear = CPCar::RearGrip({0, 2, 0});
    EXPECT_FLOAT_EQ(rear.y, -800.0f);
}

TEST(CarStep, UprightTorque)
{
    // Any pose with the body's Z pointing down gets no torque. On its side the torque is −π/2 ×
    // 40000 about y, and tilted forward by 0.1 it is −0.1π × 40000 about x.
    const struct {
        const char* pose;
        plat::Vec3 Z;
        plat::Vec3 torque;
    } cases[] = {
        {"upright", {0, 0, 1}, {0, 0, 0}},
        {"upside down", {0, 0, -1}, {0, 0, 0}},
        {"upside down, tilted", {0.3f, 0, -0.95f}, {0, 0, 0}},
        {"on its side", {1, 0, 0}, {0, -Pi / 2 * 40000.0f, 0}},
        {"tilted forward", {0, -0.1f, 0.995f}, {-0.1f * Pi * 40000.0f, 0, 0}},
    };
    for (const auto& c : cases) {
        const plat::Vec3 t = CPCar::UprightTorque(c.Z);
        EXPECT_NEAR(t.x, c.torque.x, 1.0f) << c.pose;
        EXPECT_NEAR(t.y, c.torque.y, 1.0f) << c.pose;
        EXPECT_NEAR(t.z, c.torque.z, 1.0f) << c.pose;
    }
}

TEST(CarStep, SteeringTorque)
{
    // The torque about z must come out the same whether the body is unturned or turned 1.2 rad,
    // with no x part. Its sign is negative for positive steering with throttle at 0 or above and
    // flips when reversing; steering 0.5 gives 40000 × 0.5 × sin 0.5 ≈ 9589.
    const plat::Matrix upright;
    const plat::Matrix turned = plat::MatrixRotationZ(1.2f);
    const struct {
        float steering, throttle, sign;
    } cases[] = {{0.5f, 1, -1}, {0.5f, 0, -1}, {0.5f, 20, -1}, {0.5f, -1, 1}, {-0.5f, 1, 1}, {0, 1, 0}};
    for (const auto& c : cases) {
        for (const plat::Matrix& rotation : {upright, turned}) {
            const plat::Vec3 t = CPCar::SteeringTorque(rotation, c.steering, c.throttle);
            // About the body's Z, sized 200² × |s| × sin|s|.
            EXPECT_NEAR(t.z, c.sign * 40000.0f * std::fabs(c.steering) * std::sin(std::fabs(c.steering)), 1.0f)
                << c.steering << ", " << c.throttle;
            EXPECT_NEAR(t.x, 0, 1e-2f);
        }
    }
}

// Without speed the level is 1; DustLevel(20, 0.4) gives back 0.4.
TEST(CarStep, DustLevel)
{
    EXPECT_FLOAT_EQ(CPCar::DustLevel(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(CPCar::DustLevel(0, 4), 1.0f);
    EXPECT_FLOAT_EQ(CPCar::DustLevel(1, 4), -0.5f);  // raised to 0.2 by the step
    EXPECT_FLOAT_EQ(CPCar::DustLevel(20, 0.4f), 0.4f);
}

// --- The jeep on the test ground, through the task --------------------------

class JeepDrive : public PhysicsFixture {
protected:
    float Rest() const { return JeepMeasures::RestDepth(); }
    plat::Vec3 Velocity() const { return jeep->GetPhysicData()->rigidBody->GetVelocity(); }
    float Speed() const { return plat::Vec3Length(Velocity()); }
    void Drive(float throttle, float steering, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            physics->SetCarControls(jeep, throttle, steering);
            physics->Update();
        }
    }
    // A wall as the level places one: an animated box.
    CPPtr<CPGameObject> AddWall(float x, float y, float sizeX, float sizeY)
    {
        // Eight high and centred at z 4, so the wall's base sits on the ground.
        CPPtr<CPGameObject> wall = BuildTestBox("wall", sizeX, sizeY, 8, -1, {x, y, 4});
        physics->AddBody(wall, true);
        walls.push_back(wall);
        return wall;
    }
    std::vector<CPPtr<CPGameObject>> walls;
};

TEST_F(JeepDrive, RestsAtThePredictedHeight)
{
    CreateGroundWorld();
    // Dropped 0.3 above rest, the jeep must settle within 2 % of the rest height in three seconds,
    // standing still, raising no dust and upright.
    AddJeep({0, 0, Rest() + 0.3f});
    Drive(0, 0, 180);
    EXPECT_NEAR(jeep->GetPosition().z, Rest(), Rest() * 0.02f);
    EXPECT_LT(Speed(), 0.01f);
    EXPECT_LT(jeep->GetCar()->speed, 0.01f);
    EXPECT_EQ(jeep->GetCar()->GetDustSpawned(), 0u);
    EXPECT_GT(jeep->GetWorldMatrix().m[2][2], 0.999f);
}

TEST_F(JeepDrive, DrivesAlongMinusYToASteadyTopSpeed)
{
    CreateGroundWorld();
    AddJeep({0, 80, Rest()});
    Drive(20, 0, 300);
    const float at5 = Speed();
    Drive(20, 0, 60);
    const float at6 = Speed();
    EXPECT_NEAR(at6, at5, at5 * 0.01f);
    // Per-step damping of 1 % against 4 × 3.5 × 20 × (30 − v) / 30.
    EXPECT_NEAR(at6, 11.5f, 1.0f);
    // Forward is −Y: almost all of the velocity must lie along −y.
    EXPECT_LT(Velocity().y, -0.99f * at6);
    EXPECT_NEAR(jeep->GetPosition().x, 0, 1.0f);
    EXPECT_GT(jeep->GetCar()->GetDustSpawned(), 0u);
}

TEST_F(JeepDrive, TurnsAsTheTorqueSays)
{
    CreateGroundWorld();
    AddJeep({0, 80, Rest()});
    Drive(20, 0, 120);
    const plat::Vec3 before = Velocity();
    // Positive steering: a torque of −200² × s × sin s about Z, clockwise.
    Drive(20, 0.3f, 60);
    const plat::Vec3 after = Velocity();
    // The z of before × after is negative when the path turns clockwise.
    EXPECT_LT(before.x * after.y - before.y * after.x, 0);
    EXPECT_LT(jeep->GetPhysicData()->rigidBody->GetAngularVelocity().z, 0);
}

TEST_F(JeepDrive, SteeringWhileReversingTurnsTheBodyTheOtherWay)
{
    // The same steering turns the body clockwise going forward (along -y)
    // and anticlockwise backing up (along +y), as a car's does.
    const struct {
        float throttle, startY;
        float travelY;  // the sign of the speed along y
        float turn;     // the sign of the turn about z
    } cases[] = {{20, 60, -1, -1}, {-20, -40, 1, 1}};
    // Row 1 of the world matrix is the body's Y axis in world space.
    auto bodyY = [this] {
        const plat::Matrix& m = jeep->GetWorldMatrix();
        return plat::Vec3{m.m[1][0], m.m[1][1], m.m[1][2]};
    };
    for (const auto& c : cases) {
        CreateGroundWorld();
        AddJeep({0, c.startY, Rest()});
        Drive(c.throttle, 0, 120);
        const plat::Vec3 axisBefore = bodyY(), before = Velocity();
        ASSERT_GT(before.y * c.travelY, 2.0f) << c.throttle << ": not under way";
        Drive(c.throttle, 0.3f, 60);
        const plat::Vec3 axisAfter = bodyY(), after = Velocity();
        // The body has turned, and the path with it.
        EXPECT_GT((axisBefore.x * axisAfter.y - axisBefore.y * axisAfter.x) * c.turn, 0.05f) << c.throttle;
        EXPECT_GT((before.x * after.y - before.y * after.x) * c.turn, 0) << c.throttle;
        EXPECT_GT(jeep->GetPhysicData()->rigidBody->GetAngularVelocity().z * c.turn, 0) << c.throttle;
    }
}

TEST_F(JeepDrive, BrakesSoonerThanItCoasts)
{
    // Each call builds a new world and jeep, runs 180 frames at throttle 20, then counts frames
    // until the forward speed falls below 0.5, stopping at 1200.
    auto framesToStop = [this](float throttle) {
        CreateGroundWorld();
        AddJeep({0, 80, Rest()});
        Drive(20, 0, 180);
        int frames = 0;
        // Forward is −Y; braking goes on into reverse.
        while (-Velocity().y > 0.5f && frames < 1200) {
            Drive(throttle, 0, 1);
            ++frames;
        }
        return frames;
    };
    const int coasting = framesToStop(0);
    const int braking = framesToStop(-20);
    EXPECT_LT(coasting, 180);  // rolls out within three seconds
    EXPECT_LT(braking, coasting);
}

TEST_F(JeepDrive, StopsAtAWallAtTopSpeed)
{
    CreateGroundWorld();
    AddJeep({0, 60, Rest()});
    // The wall is 2 thick and centred at y −20, so its face is at −19, which the jeep must never
    // pass.
    AddWall(0, -20, 20, 2);
    for (int i = 0; i < 600; ++i) {
        Drive(20, 0, 1);
        ASSERT_GT(jeep->GetPosition().y, -19.0f) << i;
        ASSERT_TRUE(std::isfinite(jeep->GetPosition().z)) << i;
    }
    EXPECT_LT(Speed(), 1.0f);
    // A world matrix m[2][2] above 0.7 means the jeep stayed on its wheels.
    EXPECT_GT(jeep->GetWorldMatrix().m[2][2], 0.7f);
}

TEST_F(JeepDrive, TenMinutesOfRandomInputs)
{
    CreateGroundWorld();
    AddWall(0, 99, 200, 2);
    AddWall(0, -99, 200, 2);
    AddWall(99, 0, 2, 200);
    AddWall(-99, 0, 2, 200);
    AddJeep({0, 0, Rest()});
    // Seed 20 makes the run the same every time. Three of the seven throttles are 20, so full
    // forward is drawn most often.
    std::mt19937 random(20);
    std::uniform_real_distribution<float> steer(-0.5f, 0.5f);
    const float throttles[] = {-20, 0, 20, 20, 20, 0.4f, 1};
    float throttle = 0, steering = 0;
    float lowestUp = 1, highest = 0;
    bool visited[3] = {};
    // 60 × 600 frames are ten minutes at 60 frames per second, with new inputs drawn each second.
    for (int frame = 0; frame < 60 * 600; ++frame) {
        if (frame % 60 == 0) {
            throttle = throttles[random() % std::size(throttles)];
            steering = steer(random);
        }
        Drive(throttle, steering, 1);
        const Vector3& p = jeep->GetPosition();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << frame;
        ASSERT_GT(p.z, TestGround::LowestAround(p.x, p.y) + 0.5f) << frame << " at " << p.x << ", " << p.y;
        const float up = jeep->GetWorldMatrix().m[2][2];
        // The bins are x > 30, x < −30 and the middle between them.
        visited[p.x > 30 ? 0 : p.x < -30 ? 1 : 2] = true;
        highest = std::max(highest, TestGround::Height(p.x, p.y));
        lowestUp = std::min(lowestUp, up);
        ASSERT_GT(up, 0.7f) << frame << " at " << p.x << ", " << p.y;
    }
    RecordProperty("lowest Z.z", std::to_string(lowestUp));
    // The drive went over the hills, the ramp's plateau and the middle.
    EXPECT_TRUE(visited[0] && visited[1] && visited[2]);
    EXPECT_GT(highest, 2.5f);
}

TEST_F(JeepDrive, VehicleWithoutWheelsGetsNoCar)
{
    CreateGroundWorld();
    CPPtr<CPGameObject> cart = BuildTestBox("cart", 2, 4, 1, 10, {0, 0, 3});
    physics->AddBody(cart, true);
    // Both refusals are written to stderr, which is captured so the exact messages can be checked.
    testing::internal::CaptureStderr();
    physics->AttachCar(cart);
    EXPECT_FALSE(cart->GetCar());
    CPPtr<CPGameObject> wall = BuildTestBox("wall", 2, 4, 1, -1, {0, 0, 3});
    physics->AttachCar(wall, "The wall", "Data\\Meshes\\wall.rdf");
    EXPECT_FALSE(wall->GetCar());
    physics->SetCarControls(wall, 1, 1);  // no car: nothing to drive
    // Said in words, with the model's file when there is one.
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("cart gets no car: it has no wheel \"fr\", so it cannot drive\n"), std::string::npos) << log;
    EXPECT_NE(log.find("The wall gets no car: its model Data\\Meshes\\wall.rdf has no rigid body, so it cannot "
                       "drive\n"),
              std::string::npos)
        << log;
}

// A car attached while the global timer is stopped is not set up yet. CreateBody sets it up and
// gives the body its 4 sensors, after which the jeep must drive faster than 5 within two seconds.
TEST_F(JeepDrive, AttachedWhileStoppedIsSetUpWithItsBody)
{
    CreateGroundWorld();
    CPPtr<CPGlobalTimer> timer = new CPGlobalTimer();
    timer->Start();
    timer->Stop();
    AddJeep({0, 0, Rest()});
    ASSERT_TRUE(jeep->GetCar());
    EXPECT_FALSE(jeep->GetCar()->IsSetUp());
    physics->SetCarControls(jeep, 20, 0);
    timer = nullptr;
    // Collecting garbage after the last reference to the timer is dropped releases it before the
    // body is created.
    CPManagedObject::CollectGarbage();
    g_frameTime = 1.0f / 60.0f;  // the timer's start had cleared it
    jeep->GetPhysicData()->CreateBody();
    EXPECT_TRUE(jeep->GetCar()->IsSetUp());
    EXPECT_EQ(jeep->GetPhysicData()->rigidBody->GetSensors().size(), 4u);
    physics->AddObject(jeep);
    Drive(20, 0, 120);
    EXPECT_GT(Speed(), 5.0f);
}

}  // namespace
