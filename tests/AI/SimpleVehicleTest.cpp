// The steering vehicle: its defaults and serial numbers, the speed rule,
// the low-speed cone, the blend of the acceleration, the three steering
// routines with the intercept's time factors, and no NaN from rest, zero
// distances or zero limits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AI/SimpleVehicle.h"
#include "AI/VectorExpect.h"
#include "core/CPManagedObject.h"
#include "core/CPPtr.h"

namespace {

class SimpleVehicleTest : public ::testing::Test {
protected:
    void TearDown() override { CPManagedObject::CollectGarbage(); }
};

TEST_F(SimpleVehicleTest, NewVehiclesHaveTheDefaultsAndSerialsInConstructionOrder)
{
    const std::int32_t first = SimpleVehicle::SerialCounter;
    CPPtr<SimpleVehicle> a = new SimpleVehicle(), b = new SimpleVehicle(), c = new SimpleVehicle();
    EXPECT_EQ(a->serialNumber, first);
    EXPECT_EQ(b->serialNumber, first + 1);
    EXPECT_EQ(c->serialNumber, first + 2);
    EXPECT_EQ(SimpleVehicle::SerialCounter, first + 3);

    for (SimpleVehicle* v : {a.Get(), b.Get(), c.Get()}) {
        EXPECT_EQ(v->GetSpeed(), 0);
        ExpectNear(v->GetVelocity(), Vector3::Zero);
        EXPECT_EQ(v->GetMaxSpeed(), 1.0f);
        EXPECT_EQ(v->GetMaxForce(), 0.1f);
        EXPECT_EQ(v->GetMass(), 1.0f);
        EXPECT_EQ(v->GetRadius(), 0.5f);
        ExpectNear(v->GetForward(), {0, 1, 0});
        ExpectNear(v->GetSide(), {-1, 0, 0});
        ExpectNear(v->GetUp(), {0, 0, 1});
        ExpectNear(v->GetPosition(), Vector3::Zero);
        ExpectNear(v->smoothedAcceleration, Vector3::Zero);
        EXPECT_EQ(v->GetTypeName(), "SimpleVehicle");
    }

    // Reset brings the defaults back and keeps the serial number.
    b->SetMaxSpeed(7);
    b->SetMass(3);
    b->SetPosition(1, 2, 3);
    b->wanderSide = 0.5f;
    b->DriveByForce({0, 1, 0}, 0.5f);
    b->Reset();
    EXPECT_EQ(b->serialNumber, first + 1);
    EXPECT_EQ(b->GetMaxSpeed(), 1.0f);
    EXPECT_EQ(b->GetMass(), 1.0f);
    EXPECT_EQ(b->wanderSide, 0);
    ExpectNear(b->GetPosition(), Vector3::Zero);
    ExpectNear(b->smoothedAcceleration, Vector3::Zero);
}

TEST_F(SimpleVehicleTest, AMovingVehicleReportsItsMaximumSpeed)
{
    CPPtr<SimpleVehicle> v = new SimpleVehicle();
    v->SetMaxSpeed(5);
    v->SetSpeed(0.3f);
    EXPECT_EQ(v->speed, 0.3f);
    EXPECT_EQ(v->GetSpeed(), 5);
    v->SetForward(0, 0.5f, 0);
    ExpectNear(v->GetVelocity(), {0, 2.5f, 0});
    ExpectNear(v->PredictPosition(2), {0, 5, 0});
    v->SetSpeed(0);
    EXPECT_EQ(v->GetSpeed(), 0);
}

TEST_F(SimpleVehicleTest, FromRestAForceIsTurnedOntoTheHeadingAndAMovingVehicleIsNeverLimited)
{
    struct Case {
        const char* name;
        float maxSpeed;
        float storedSpeed;
        Vector3 force;
        Vector3 expected;
    };
    const Case cases[] = {
        // At rest: turned onto forward (0, 1, 0), its length kept.
        {"sideways from rest", 2, 0, {3, 0, 0}, {0, 3, 0}},
        {"backwards from rest", 2, 0, {0, -4, 0}, {0, 4, 0}},
        {"slanted from rest", 2, 0, {3, 4, 0}, {0, 5, 0}},
        {"along the heading", 2, 0, {0, 2, 0}, {0, 2, 0}},
        {"zero force", 2, 0, {0, 0, 0}, {0, 0, 0}},
        // Moving: the reported speed is the maximum, above 0.9 of it.
        {"sideways while moving", 2, 0.1f, {3, 0, 0}, {3, 0, 0}},
        // No maximum speed: nothing to compare, the force stays (no NaN).
        {"maximum speed 0", 0, 0, {3, 0, 0}, {3, 0, 0}},
        {"maximum speed 0 moving", 0, 1, {3, 0, 0}, {3, 0, 0}},
        {"negative maximum speed", -1, 1, {3, 0, 0}, {3, 0, 0}},
    };
    for (const Case& c : cases) {
        CPPtr<SimpleVehicle> v = new SimpleVehicle();
        v->SetMaxSpeed(c.maxSpeed);
        v->SetSpeed(c.storedSpeed);
        const Vector3 out = v->LimitForceAtLowSpeed(c.force, 0.1f);
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(IsFinite(out));
        ExpectNear(out, c.expected, 1e-4f);
    }
}

TEST_F(SimpleVehicleTest, TheAccelerationBlendsAtARateBetweenPointNineAndOne)
{
    struct Case {
        float dt;
        float rate;
    };
    for (const Case& c : {Case{0.02f, 0.9f}, Case{0.5f, 0.9f}, Case{0.95f, 0.95f}, Case{1.0f, 1.0f},
                          Case{1.2f, 1.0f}, Case{2.0f, 1.0f}}) {
        CPPtr<SimpleVehicle> v = new SimpleVehicle();
        v->SetMaxForce(10);
        v->SetMaxSpeed(100);
        v->SetMass(2);
        // Along the heading, so the low-speed cone leaves the force alone.
        v->DriveByForce({0, 4, 0}, c.dt);
        SCOPED_TRACE(c.dt);
        // From zero: the smoothed acceleration is rate × force / mass.
        ExpectNear(v->smoothedAcceleration, {0, 2 * c.rate, 0});
        ExpectNear(v->GetPosition(), {0, 2 * c.rate * c.dt * c.dt, 0});
    }
    // A second step blends from the first.
    CPPtr<SimpleVehicle> v = new SimpleVehicle();
    v->SetMaxForce(10);
    v->SetMaxSpeed(100);
    v->DriveByForce({0, 1, 0}, 0.02f);
    v->DriveByForce({0, 0, 0}, 0.02f);
    ExpectNear(v->smoothedAcceleration, {0, 0.9f * 0.1f, 0});
}

TEST_F(SimpleVehicleTest, ForceAndVelocityAreCutToTheirLimits)
{
    // Force 10 along the heading, limit 2, mass 4: acceleration 0.5 after the cut.
    CPPtr<SimpleVehicle> v = new SimpleVehicle();
    v->SetMaxForce(2);
    v->SetMaxSpeed(100);
    v->SetMass(4);
    v->DriveByForce({0, 10, 0}, 1.0f);
    ExpectNear(v->smoothedAcceleration, {0, 0.5f, 0});
    ExpectNear(v->GetPosition(), {0, 0.5f, 0});

    // A velocity beyond the maximum speed is cut before the position moves.
    CPPtr<SimpleVehicle> w = new SimpleVehicle();
    w->SetMaxForce(100);
    w->SetMaxSpeed(3);
    w->DriveByForce({0, 50, 0}, 1.0f);
    EXPECT_FLOAT_EQ(w->speed, 3);
    ExpectNear(w->GetPosition(), {0, 3, 0});
    ExpectNear(w->GetForward(), {0, 1, 0});
}

TEST_F(SimpleVehicleTest, OneStepsVelocityIsWhatTheNextStepReads)
{
    CPPtr<SimpleVehicle> v = new SimpleVehicle();
    v->SetMaxSpeed(4);
    v->SetMaxForce(1);
    v->DriveByForce({0, 1, 0}, 1.0f);
    // Velocity (0, 1, 0): forward is v / maximum speed, a quarter long.
    ExpectNear(v->GetForward(), {0, 0.25f, 0});
    ExpectNear(v->GetVelocity(), {0, 1, 0});
    EXPECT_FLOAT_EQ(v->speed, 1);
    EXPECT_EQ(v->GetSpeed(), 4);

    // Moving, a sideways force is not turned: the heading follows it.
    v->DriveByForce({1, 0, 0}, 1.0f);
    ExpectNear(v->GetVelocity(), {1, 1, 0});
    ExpectNear(v->GetForward(), {0.25f, 0.25f, 0});
    ExpectNear(v->GetPosition(), {1, 2, 0});

    // A step that ends at rest stores speed 0 and keeps the heading.
    CPPtr<SimpleVehicle> w = new SimpleVehicle();
    w->SetForward(0.6f, 0.8f, 0);
    w->DriveByForce({0, 0, 0}, 0.5f);
    EXPECT_EQ(w->speed, 0);
    ExpectNear(w->GetForward(), {0.6f, 0.8f, 0});
    ExpectNear(w->GetVelocity(), Vector3::Zero);
}

TEST_F(SimpleVehicleTest, SteeringTowardAndAwaySubtractTheVelocity)
{
    CPPtr<SimpleVehicle> v = new SimpleVehicle();
    v->SetPosition(1, 1, 0);
    v->SetMaxSpeed(2);
    v->SetSpeed(1);
    v->SetForward(0, 1, 0);
    ExpectNear(v->SteerToward({4, 5, 0}), {3, 2, 0});
    ExpectNear(v->SteerAwayFrom({4, 5, 0}), {-3, -6, 0});
}

// The quarry 10 ahead (or beside, or behind) of a vehicle at the origin
// moving at 5 along +y: the predicted time is factor × 10 / 5.
TEST_F(SimpleVehicleTest, InterceptTimeFactorsFollowHowTheHeadingsMeet)
{
    struct Case {
        const char* name;
        Vector3 quarryAt;
        Vector3 quarryForward;
        float factor;
    };
    const Case cases[] = {
        {"ahead, parallel", {0, 10, 0}, {0, 1, 0}, 4.0f},
        {"ahead, perpendicular", {0, 10, 0}, {1, 0, 0}, 1.8f},
        {"ahead, anti-parallel", {0, 10, 0}, {0, -1, 0}, 0.85f},
        {"aside, parallel", {10, 0, 0}, {0, 1, 0}, 1.0f},
        {"aside, perpendicular", {10, 0, 0}, {1, 0, 0}, 0.8f},
        {"aside, anti-parallel", {10, 0, 0}, {0, -1, 0}, 4.0f},
        {"behind, parallel", {0, -10, 0}, {0, 1, 0}, 0.5f},
        {"behind, perpendicular", {0, -10, 0}, {1, 0, 0}, 2.0f},
        {"behind, anti-parallel", {0, -10, 0}, {0, -1, 0}, 2.0f},
        // Just under 0.707 is still the middle band.
        {"aside, nearly parallel", {10, 0, 0}, {0.7072f, 0.7069f, 0}, 0.8f},
    };
    for (const Case& c : cases) {
        CPPtr<SimpleVehicle> own = new SimpleVehicle();
        own->SetMaxSpeed(5);
        own->SetSpeed(5);
        CPPtr<SimpleVehicle> quarry = new SimpleVehicle();
        quarry->SetPosition(c.quarryAt.x, c.quarryAt.y, c.quarryAt.z);
        quarry->SetForward(c.quarryForward.x, c.quarryForward.y, c.quarryForward.z);
        quarry->SetMaxSpeed(1);
        quarry->SetSpeed(1);
        const float t = c.factor * 2;
        const Vector3 target = c.quarryAt + c.quarryForward.ScaledBy(t);
        SCOPED_TRACE(c.name);
        ExpectNear(own->SteerToIntercept(*quarry, 100), own->SteerToward(target), 1e-3f);
        // The prediction time is cut to the maximum.
        ExpectNear(own->SteerToIntercept(*quarry, 0.5f), own->SteerToward(c.quarryAt + c.quarryForward.ScaledBy(0.5f)),
                   1e-3f);
    }
}

TEST_F(SimpleVehicleTest, InterceptAtRestOrAtTheSamePlaceHasNoNaN)
{
    CPPtr<SimpleVehicle> own = new SimpleVehicle();
    CPPtr<SimpleVehicle> quarry = new SimpleVehicle();
    quarry->SetMaxSpeed(3);
    quarry->SetSpeed(3);

    // Prediction time 0: the quarry's present place.
    quarry->SetPosition(4, 7, 0);
    own->SetMaxSpeed(2);
    own->SetSpeed(2);
    ExpectNear(own->SteerToIntercept(*quarry, 0), own->SteerToward({4, 7, 0}));

    // At rest the travel time is infinite and is cut to the maximum; with
    // an unbounded maximum the quarry's present place.
    own->SetSpeed(0);
    ExpectNear(own->SteerToIntercept(*quarry, 1), own->SteerToward({4, 10, 0}));
    const Vector3 unbounded = own->SteerToIntercept(*quarry, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(IsFinite(unbounded));

    // The quarry where the vehicle is: the force is minus the velocity.
    quarry->SetPosition(0, 0, 0);
    for (float speed : {0.0f, 2.0f}) {
        own->SetSpeed(speed);
        const Vector3 force = own->SteerToIntercept(*quarry, 5);
        EXPECT_TRUE(IsFinite(force));
        ExpectNear(force, own->GetVelocity().Negated());
    }

    EXPECT_EQ(SimpleVehicle::TravelTime(0, 0), 0);
    EXPECT_EQ(SimpleVehicle::TravelTime(0, 5), 0);
    EXPECT_EQ(SimpleVehicle::TravelTime(3, 0), std::numeric_limits<float>::infinity());
    EXPECT_EQ(SimpleVehicle::TravelTime(3, 2), 1.5f);
}

TEST_F(SimpleVehicleTest, NoNaNReachesThePosition)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float maxSpeed;
        float maxForce;
        float mass;
        Vector3 force;
    };
    const Case cases[] = {
        {"maximum speed 0", 0, 0, 1, {1, 2, 0}},
        {"mass 0", 5, 5, 0, {0, 1, 0}},
        {"NaN force", 5, 5, 1, {nan, 0, 0}},
        {"infinite force", 5, 5, 1, {inf, 0, 0}},
        {"limits out of measure", 3e38f, 3e38f, 1, {0, 3e38f, 0}},
    };
    for (const Case& c : cases) {
        CPPtr<SimpleVehicle> v = new SimpleVehicle();
        v->SetMaxSpeed(c.maxSpeed);
        v->SetMaxForce(c.maxForce);
        v->SetMass(c.mass);
        v->SetPosition(1, 1, 0);
        for (int i = 0; i < 5; ++i) v->DriveByForce(c.force, 0.5f);
        v->DriveByForce({0, 1, 0}, 0.5f);
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(IsFinite(v->GetPosition()));
        EXPECT_TRUE(IsFinite(v->smoothedAcceleration));
        EXPECT_TRUE(IsFinite(v->GetForward()));
    }
}

}  // namespace
