// The enemy's movement and posture on the demo level: wandering, the
// avoidance push, path following and its re-planning, pursuit and evasion
// against the car's mirror, the ground probe, the righting spin and the
// turn of the parts, with the numbers each step is driven by.
#include "EnemyFixture.h"

namespace {

using State = AI_Entity::State;

// A heading exactly across the base direction is a quarter turn, not none.
TEST(EnemyHeadingTest, HeadingAnglesAreSignedAndRightAnglesAreRight)
{
    const Vector3 base{0, -1, 0};
    struct Case {
        Vector3 to;
        float angle;
    };
    for (const Case& c : {Case{{0, -1, 0}, 0}, Case{{1, 0, 0}, 1.5707963f}, Case{{-1, 0, 0}, -1.5707963f},
                          Case{{0, 1, 0}, 3.1415927f}, Case{{0.7071068f, -0.7071068f, 0}, 0.7853982f},
                          Case{{0, 0, 0}, 0}}) {
        SCOPED_TRACE(c.angle);
        EXPECT_NEAR(AI_Entity::HeadingAngle(base, c.to), c.angle, 1e-5f);
    }
}

class EnemyMovementTest : public EnemyLevel {
protected:
    static constexpr float kCarX = -60, kCarY = -80;

    void SetUp() override
    {
        EnemyLevel::SetUp();
        PlacePlayer(kCarX, kCarY);
    }

    // A plain box in the level, standing on the ground at (x, y).
    CPPtr<CPGameObject> Obstacle(const char* name, float x, float y, float half)
    {
        CPPtr<CPGameObject> o = new CPGameObject(name);
        o->GetPartBoxes().push_back(CPObb({0, 0, half, 0}, {half, half, half, 0}));
        o->SetPosition({x, y, 0});
        o->SetDirty();
        o->UpdateTransform();
        level->AddObject(o);
        return o;
    }

    // The vehicle moving at its maximum speed along a heading.
    static void Moving(AI_Entity& e, const Vector3& heading)
    {
        e.vehicle->SetForward(heading.x, heading.y, heading.z);
        e.vehicle->SetSpeed(e.vehicle->GetMaxSpeed());
    }

    static float Angle(const Vector3& a, const Vector3& b)
    {
        const double c = a.Dot(b) / (Vector3::Length(a) * Vector3::Length(b));
        return static_cast<float>(std::acos(std::clamp(c, -1.0, 1.0)));
    }

    // A vehicle in the same state as another: the step it is driven by is
    // the one expected of the other.
    static CPPtr<SimpleVehicle> Twin(const SimpleVehicle& v)
    {
        CPPtr<SimpleVehicle> t = new SimpleVehicle();
        const Vector3 side = v.GetSide(), up = v.GetUp(), forward = v.GetForward(), at = v.GetPosition();
        t->SetSide(side.x, side.y, side.z);
        t->SetUp(up.x, up.y, up.z);
        t->SetForward(forward.x, forward.y, forward.z);
        t->SetPosition(at.x, at.y, at.z);
        t->mass = v.mass;
        t->radius = v.radius;
        t->speed = v.speed;
        t->maxForce = v.maxForce;
        t->maxSpeed = v.maxSpeed;
        t->smoothedAcceleration = v.smoothedAcceleration;
        t->wanderSide = v.wanderSide;
        t->wanderUp = v.wanderUp;
        return t;
    }

    static void ExpectSameStep(const SimpleVehicle& a, const SimpleVehicle& b)
    {
        const Vector3 pa = a.GetPosition(), pb = b.GetPosition(), fa = a.GetForward(), fb = b.GetForward();
        EXPECT_NEAR(pa.x, pb.x, 1e-4f);
        EXPECT_NEAR(pa.y, pb.y, 1e-4f);
        EXPECT_NEAR(fa.x, fb.x, 1e-5f);
        EXPECT_NEAR(fa.y, fb.y, 1e-5f);
        EXPECT_EQ(a.GetSpeed(), b.GetSpeed());
    }
    static float Apart(const SimpleVehicle& a, const SimpleVehicle& b)
    {
        return static_cast<float>(Vector3::Length(a.GetForward().Minus(b.GetForward())));
    }
};

TEST_F(EnemyMovementTest, WanderingStepsEachValueByAtMostTwelveTimesDtAndStaysWithinOne)
{
    AI_Entity& e = Spawn("walker", kCarX + 30, kCarY);
    e.EnterState(State::Wander);
    Moving(e, {1, 0, 0});
    float side = 0, up = 0, biggest = 0;
    for (int i = 0; i < 500; ++i) {
        const float z = e.vehicle->GetPosition().z;
        e.MoveWander(0.1f);
        const float s = e.vehicle->wanderSide, u = e.vehicle->wanderUp;
        EXPECT_LE(std::fabs(s - side), 1.2f + 1e-5f);
        EXPECT_LE(std::fabs(u - up), 1.2f + 1e-5f);
        EXPECT_LE(std::fabs(s), 1.0f);
        EXPECT_LE(std::fabs(u), 1.0f);
        biggest = std::max(biggest, std::fabs(s - side));
        side = s;
        up = u;
        // Sideways steering on the ground only.
        EXPECT_EQ(e.vehicle->GetPosition().z, z);
        ASSERT_TRUE(Finite(e.vehicle->GetForward()));
    }
    EXPECT_GT(biggest, 0.8f);
}

// The avoidance: nothing at rest; an obstacle in the way to the car pushes
// across that line; one beside it pushes off its face; the ground, things
// without collision, the car and the enemy itself are never obstacles.
TEST_F(EnemyMovementTest, TheAvoidancePushesAcrossTheWayToTheCarOrOffTheFace)
{
    AI_Entity& e = Spawn("scav", kCarX + 20, kCarY);
    const Vector3 v{kCarX + 20, kCarY, e.groundHeight};
    e.vehicle->SetPosition(v.x, v.y, v.z);
    const float k = e.vehicle->GetRadius() + e.vehicle->GetMaxForce();
    const Vector3 west{-1, 0, 0};

    // At rest: nothing, even with a box right ahead.
    CPPtr<CPGameObject> box = Obstacle("crate", v.x - 2.5f, v.y + 0.3f, 1);
    e.vehicle->SetSpeed(0);
    Vector3 push = e.vehicle->AvoidObstacles(0.5f, e.groundHeight, e.body.Get());
    EXPECT_EQ(push.x, 0);
    EXPECT_EQ(push.y, 0);

    // Moving west (3 units in half a second) with the box between it and
    // the car: across the line, away from the box's side.
    Moving(e, west);
    push = e.vehicle->AvoidObstacles(0.5f, e.groundHeight, e.body.Get());
    EXPECT_NEAR(Vector3::Length(push), k, 1e-3f);
    EXPECT_NEAR(push.x, 0, 1e-3f);
    EXPECT_LT(push.y, 0);  // the box lies south of the line
    EXPECT_EQ(push.z, 0);
    level->RemoveObject(box);

    // A box south-west, off the line to the car: off its north face and away
    // from the hit point, flat.
    box = Obstacle("crate", v.x - 1.5f, v.y + 1.9f, 0.5f);
    Moving(e, plat::Vec3Normalize({-1.5f, 1.9f, 0}));
    push = e.vehicle->AvoidObstacles(0.5f, e.groundHeight, e.body.Get());
    EXPECT_NEAR(Vector3::Length(push), k, 1e-3f);
    EXPECT_EQ(push.z, 0);
    EXPECT_LT(push.y, 0);
    EXPECT_GT(push.x, 0);
    level->RemoveObject(box);

    // Never obstacles.
    struct Case {
        const char* what;
        CPPtr<CPGameObject> object;
    };
    CPPtr<CPGameObject> land = Obstacle("land", v.x - 2, v.y, 0.5f);
    CPPtr<CPGameObject> ghost = Obstacle("ghost", v.x - 2, v.y, 0.5f);
    ghost->SetCollision(false);
    for (const Case& c : {Case{"land", land}, Case{"collision off", ghost}}) {
        SCOPED_TRACE(c.what);
        Moving(e, west);
        push = e.vehicle->AvoidObstacles(0.5f, e.groundHeight, e.body.Get());
        EXPECT_EQ(push.x, 0);
        EXPECT_EQ(push.y, 0);
        level->RemoveObject(c.object);
    }
    // Its own body, and the car itself right ahead.
    PlacePlayer(v.x - 2.5f, v.y);
    Moving(e, west);
    push = e.vehicle->AvoidObstacles(0.5f, e.groundHeight, e.body.Get());
    EXPECT_EQ(push.x, 0);
    EXPECT_EQ(push.y, 0);

    // An object centred on the test point itself has no direction to it:
    // looked for along the heading, no number is lost.
    box = Obstacle("crate", v.x, v.y, 0.5f);
    box->SetPosition({v.x, v.y, e.groundHeight});
    box->UpdateTransform();
    push = e.vehicle->AvoidObstacles(0.5f, e.groundHeight, e.body.Get());
    EXPECT_TRUE(Finite(push));
}

// The wander values step by (2·r/32767 − 1)·12·dt for the next two draws r
// of the generator, side first.
// With a box in the way to the car, the push goes across that way, away
// from the side the box was hit on, measured from the enemy on the ground:
// the same scene pushes the same way wherever on the map it stands and
// whichever way it faces.
TEST_F(EnemyMovementTest, ThePushAcrossTheWayToTheCarIsTheSameWhereverTheSceneStands)
{
    AI_Entity& e = Spawn("scav", kCarX + 20, kCarY);
    const float k = e.vehicle->GetRadius() + e.vehicle->GetMaxForce();
    struct Case {
        float x, y;      // the enemy on the map
        Vector3 way;     // toward the car, 20 units off
    };
    for (const Case& c : {Case{kCarX + 20, kCarY, {-1, 0, 0}}, Case{70, 60, {-1, 0, 0}}, Case{-70, 50, {-1, 0, 0}},
                          Case{kCarX + 20, kCarY, {0, 1, 0}}, Case{kCarX + 20, kCarY, {0.6f, -0.8f, 0}}}) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << ", " << c.y << " toward " << c.way.x << ", " << c.way.y);
        PlacePlayer(c.x + 20 * c.way.x, c.y + 20 * c.way.y);
        // The box 2.5 along the way and 0.3 to its left.
        const Vector3 left{-c.way.y, c.way.x, 0};
        CPPtr<CPGameObject> box =
            Obstacle("crate", c.x + 2.5f * c.way.x + 0.3f * left.x, c.y + 2.5f * c.way.y + 0.3f * left.y, 1);
        e.vehicle->SetPosition(c.x, c.y, e.groundHeight);
        Moving(e, c.way);
        const Vector3 push = e.vehicle->AvoidObstacles(0.5f, e.groundHeight, e.body.Get());
        EXPECT_NEAR(push.x, -k * left.x, 1e-3f);
        EXPECT_NEAR(push.y, -k * left.y, 1e-3f);
        EXPECT_EQ(push.z, 0);
        level->RemoveObject(box);
    }
}

TEST_F(EnemyMovementTest, WanderingStepsByTheDrawsTimesTwelveTimesDt)
{
    AI_Entity& e = Spawn("walker", kCarX + 30, kCarY);
    for (const float dt : {0.01f, 0.04f}) {
        SCOPED_TRACE(dt);
        e.vehicle->wanderSide = 0;
        e.vehicle->wanderUp = 0;
        e.vehicle->SetSpeed(0);
        PSRand(77);
        const float r1 = static_cast<float>(PRand()), r2 = static_cast<float>(PRand());
        PSRand(77);
        e.MoveWander(dt);
        EXPECT_FLOAT_EQ(e.vehicle->wanderSide, (2 * r1 / 32767 - 1) * dt * 12);
        EXPECT_FLOAT_EQ(e.vehicle->wanderUp, (2 * r2 / 32767 - 1) * dt * 12);
    }
}

// The path is searched again only when the enemy follows none and five
// updates have passed since the last search, or when it has come to the
// fifth waypoint of the one it follows, again after five updates.
TEST_F(EnemyMovementTest, APathIsSearchedAgainAtTheFifthWaypointOrAfterFiveUpdatesWithoutOne)
{
    AI_Entity& e = Spawn("scav", kCarX + 30, kCarY);
    const Vector3 at{kCarX + 30, kCarY, e.groundHeight};
    e.vehicle->SetPosition(at.x, at.y, at.z);
    e.pathState = 0;
    e.pathReplanCounter = 4;
    e.MoveAlongPath(0.02f);
    ASSERT_EQ(e.pathState, 1);
    ASSERT_GE(e.pathLength, 8);
    const std::vector<AI_PathStep> held = e.path;
    const std::int32_t length = e.pathLength;

    struct Case {
        std::int32_t state, index, counter;
        bool searches;
    };
    const Case cases[] = {
        {1, 5, 4, true},  {1, 5, 9, true},   {1, 5, 3, false}, {1, 4, 4, false}, {1, 6, 4, false},
        {0, 0, 4, true},  {0, 3, 4, true},   {0, 0, 3, false}, {2, 0, 4, false}, {2, 5, 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << ", waypoint " << c.index << ", counter "
                                        << c.counter);
        e.path = held;
        e.pathLength = length;
        e.pathState = c.state;
        e.pathIndex = c.index;
        e.pathReplanCounter = c.counter;
        e.vehicle->SetPosition(at.x, at.y, at.z);
        e.vehicle->SetSpeed(0);
        const std::int32_t stamp = task->searchStamp;
        e.MoveAlongPath(0.02f);
        EXPECT_EQ(task->searchStamp != stamp, c.searches);
        EXPECT_EQ(e.pathReplanCounter, c.searches ? 0 : c.counter + 1);
    }
}

// Following a path from rest, the way to the waypoint drives the vehicle
// over five times the update's time, then the avoidance push (none at
// rest) over the time itself. With the waypoint farther than the maximum
// speed M (which is also the kind's maximum force), the force is M along
// the heading: the first step blends the acceleration to 0.9·M and moves
// at 0.9·M·5·dt for 5·dt; the second blends it down to 0.09·M and moves at
// (4.5 + 0.09)·M·dt for dt. In all 27.09·M·dt² along the heading.
TEST_F(EnemyMovementTest, APathStepDrivesOverFiveTimesTheTimeThenPushesOverTheTime)
{
    AI_Entity& e = Spawn("scav", kCarX + 30, kCarY);
    const float m = e.vehicle->GetMaxSpeed();
    ASSERT_EQ(e.vehicle->GetMaxForce(), m);
    ASSERT_LT(m, 15);
    const std::int32_t shiftX = 2 * (task->GetGridWidth() / 2), shiftY = 2 * (task->GetGridHeight() / 2);
    // On the ground plane, so the way to the waypoint is flat.
    const Vector3 at{kCarX + 30, kCarY, 0};
    const std::int32_t column = static_cast<std::int32_t>(at.x + static_cast<float>(shiftX)) / 2;
    const std::int32_t row = static_cast<std::int32_t>(at.y + static_cast<float>(shiftY)) / 2;
    for (const float dt : {0.02f, 0.05f}) {
        SCOPED_TRACE(dt);
        // One waypoint ten cells east, the one being followed.
        e.path = {{column + 10, row}};
        e.pathLength = 1;
        e.pathIndex = 1;
        e.pathState = 1;
        e.pathReplanCounter = 0;
        e.vehicle->SetPosition(at.x, at.y, at.z);
        e.vehicle->SetForward(1, 0, 0);
        e.vehicle->SetSpeed(0);
        e.vehicle->smoothedAcceleration = Vector3::Zero;
        e.MoveAlongPath(dt);
        ASSERT_EQ(e.pathState, 1);
        EXPECT_GT(e.steerTarget.x - at.x, m);
        const Vector3 moved = e.vehicle->GetPosition().Minus(at);
        EXPECT_NEAR(moved.x, 27.09f * m * dt * dt, 1e-4f * m);
        EXPECT_NEAR(moved.y, 0, 1e-6f);
        // Velocity is forward × M: forward is (4.5 + 0.09)·dt long.
        EXPECT_NEAR(e.vehicle->GetForward().x, 4.59f * dt, 1e-5f);
    }
}

// Every movement adds ten times the vehicle's avoidance push to its own
// force: pursuing with a box between the enemy and the car, the step is
// the one driven by the way to the car plus that push, and plainly not the
// one with half of it.
TEST_F(EnemyMovementTest, PursuitAddsTenTimesTheAvoidancePush)
{
    AI_Entity& e = Spawn("scav", kCarX + 20, kCarY);
    const Vector3 v{kCarX + 20, kCarY, e.groundHeight};
    CPPtr<CPGameObject> box = Obstacle("crate", v.x - 2.5f, v.y + 0.3f, 1);
    const float dt = 0.25f;
    e.vehicle->SetPosition(v.x, v.y, v.z);
    Moving(e, {-1, 0, 0});
    const Vector3 a = e.vehicle->AvoidObstacles(0.5f, e.groundHeight, e.body.Get());
    ASSERT_GT(Vector3::Length(a), 0.1);
    std::vector<CPPtr<SimpleVehicle>> expected;
    for (const float times : {10.0f, 5.0f}) {
        CPPtr<SimpleVehicle> t = Twin(*e.vehicle);
        const Vector3 p = t->SteerToIntercept(*task->playerVehicle, 0);
        t->DriveByForce({p.x + times * a.x, p.y + times * a.y, 0}, dt);
        expected.push_back(t);
    }
    e.MovePursue(dt);
    ExpectSameStep(*e.vehicle, *expected[0]);
    EXPECT_GT(Apart(*expected[0], *expected[1]), 1e-3f);
    level->RemoveObject(box);
}

// Evading, the enemy steers away from where the car will be after the time
// it takes the car to come to it, at most one second.
TEST_F(EnemyMovementTest, EvasionLooksAheadAtMostOneSecond)
{
    AI_Entity& e = Spawn("scav", kCarX + 30, kCarY + 30);
    const float dt = 0.25f;
    struct Case {
        float gap;    // south of the car
        float speed;  // of the car, driving east
        float ahead;  // the horizon expected, in seconds
    };
    for (const Case& c : {Case{20, 10, 1.0f}, Case{30, 12, 1.0f}, Case{5, 10, 0.5f}, Case{3, 4, 0.75f}}) {
        SCOPED_TRACE(testing::Message() << c.gap << " away from a car at " << c.speed);
        Vector3 east{1, 0, 0};
        task->UpdatePlayerVehicle(player, east, c.speed);
        const Vector3 car = task->playerVehicle->GetPosition();
        e.vehicle->SetPosition(car.x, car.y + c.gap, car.z);
        Moving(e, {0, 1, 0});
        e.vehicle->smoothedAcceleration = Vector3::Zero;
        ASSERT_EQ(Vector3::Length(e.vehicle->AvoidObstacles(0.5f, e.groundHeight, e.body.Get())), 0);
        std::vector<CPPtr<SimpleVehicle>> expected;
        for (const float ahead : {c.ahead, c.ahead * 2}) {
            CPPtr<SimpleVehicle> t = Twin(*e.vehicle);
            const Vector3 s = t->SteerAwayFrom(task->playerVehicle->PredictPosition(ahead));
            t->DriveByForce({s.x, s.y, 0}, dt);
            expected.push_back(t);
        }
        e.MoveEvade(dt);
        ExpectSameStep(*e.vehicle, *expected[0]);
        EXPECT_GT(Apart(*expected[0], *expected[1]), 1e-3f);
    }
}

TEST_F(EnemyMovementTest, PursuitFollowsTheGridPathRoundTheHouseWaypointByWaypoint)
{
    // The house at (40, 0) lies between the scavenger and the car; it does
    // not stop to shoot here.
    PlacePlayer(64, 0);
    AI_Entity& e = Spawn("scav", 16, 0);
    e.canFire = false;
    Frames(2);
    e.EnterState(State::Pursuit);
    e.pathReplanCounter = 4;
    e.vehicle->SetPosition(16, 0, e.groundHeight);
    e.MoveAlongPath(0.02f);
    ASSERT_EQ(e.pathState, 1);
    EXPECT_EQ(e.pathReplanCounter, 0);
    // The first waypoint is the first step's cell centre, in the world.
    ASSERT_EQ(e.pathIndex, 1);
    const float wx = (static_cast<float>(e.path[0].x) + 0.5f) * 2 - 150;
    const float wy = (static_cast<float>(e.path[0].y) + 0.5f) * 2 - 150;
    EXPECT_FLOAT_EQ(e.steerTarget.x, wx);
    EXPECT_FLOAT_EQ(e.steerTarget.y, wy);
    EXPECT_EQ(e.steerTarget.z, 0);
    // Steering for it, once moving.
    e.vehicle->SetSpeed(e.vehicle->GetMaxSpeed());
    for (int i = 0; i < 10; ++i) {
        e.vehicle->SetPosition(16, 0, e.groundHeight);
        e.MoveAlongPath(0.02f);
    }
    EXPECT_LT(Angle(e.vehicle->GetForward(), {wx - 16, wy, 0}), 0.3f);

    // In play it walks round the house, never through a blocked cell, and
    // comes out on the car's side.
    bool offTheRow = false;
    std::int32_t reached = 0;
    for (int i = 0; i < 60 * 12 && e.body->GetPosition().x < 48; ++i) {
        Frames(1);
        const Vector3& p = e.body->GetPosition();
        ASSERT_TRUE(Finite(p));
        EXPECT_TRUE(task->IsCellFree(p.x, p.y)) << p.x << ", " << p.y;
        offTheRow = offTheRow || std::fabs(p.y) > 4;
        reached = std::max(reached, e.pathIndex);
        if (e.GetStateId() != State::Pursuit) e.EnterState(State::Pursuit);
    }
    EXPECT_GE(e.body->GetPosition().x, 48);
    EXPECT_TRUE(offTheRow);
    EXPECT_GT(reached, 3);
}

// The first checkpoint reached: force fields close its arena round the car
// (the posts of its west side and the way in). They stop the car alone: a
// walker from outside comes in through them, from the south by the way in
// and from the west between the posts, and bites.
TEST_F(EnemyMovementTest, WalkersComeThroughTheClosedArenasFieldsToTheCar)
{
    level->currentStage = 1;
    level->SetStageBarriers(true);
    for (const CPPtr<CPGameObject>& barrier : level->groups[GroupStageBarriers][0]) ASSERT_TRUE(barrier->HasCollision());
    PlacePlayer(0, -80);
    const struct {
        const char* from;
        float x, y;
    } walks[] = {{"south", 0, -25}, {"west", -75, -85}};
    for (const auto& w : walks) {
        SCOPED_TRACE(w.from);
        AI_Entity& walker = Spawn("walker", w.x, w.y);
        for (int i = 0; i < 60 * 40 && FlatDistance(walker.body->GetPosition(), player->GetPosition()) > 5.5f; ++i)
            Frames(1);
        EXPECT_LT(FlatDistance(walker.body->GetPosition(), player->GetPosition()), 5.5f);
        walker.removeMe = true;
        task->registry->UpdateAll();
        PlacePlayer(0, -80);
    }
}

TEST_F(EnemyMovementTest, AfterAFailedSearchTheEnemyPursuesDirectlyWithoutSearchingAgain)
{
    // The car inside the house: its cell is blocked.
    PlacePlayer(40, 0);
    AI_Entity& e = Spawn("scav", 10, 10);
    e.vehicle->SetPosition(10, 10, e.groundHeight);
    e.pathReplanCounter = 4;
    e.MoveAlongPath(0.02f);
    ASSERT_EQ(e.pathState, 2);
    const std::int32_t stamp = task->searchStamp;
    for (int i = 0; i < 6; ++i) e.MoveAlongPath(0.02f);
    EXPECT_EQ(e.pathState, 2);
    EXPECT_EQ(e.pathReplanCounter, 6);
    EXPECT_EQ(task->searchStamp, stamp);
    // Directly at the car.
    EXPECT_LT(Angle(e.vehicle->GetForward(), {30, -10, 0}), 0.3f);
}

TEST_F(EnemyMovementTest, PursuitAndEvasionSteerAtAndAwayFromTheCarsMirror)
{
    AI_Entity& e = Spawn("tankjr", kCarX + 15, kCarY + 15);
    Frames(2);
    const Vector3 towards{-15, -15, 0};
    // Pursuit: toward the car's present place.
    e.vehicle->SetPosition(kCarX + 15, kCarY + 15, e.groundHeight);
    Moving(e, {1, 0, 0});
    for (int i = 0; i < 100; ++i) e.MovePursue(0.05f);
    EXPECT_LT(Angle(e.vehicle->GetForward(), task->playerVehicle->GetPosition().Minus(e.vehicle->GetPosition())), 0.2f);

    // Evasion from a car standing still predicts one second ahead, which is
    // where it stands: straight away from it.
    e.vehicle->SetPosition(kCarX + 15, kCarY + 15, e.groundHeight);
    Moving(e, {-1, -1, 0});
    for (int i = 0; i < 40; ++i) e.MoveEvade(0.05f);
    EXPECT_LT(Angle(e.vehicle->GetForward(), towards.Negated()), 0.2f);

    // A car driving east at 10: the enemy flees from where it will be in
    // at most a second.
    Vector3 east{1, 0, 0};
    task->UpdatePlayerVehicle(player, east, -10);
    ASSERT_EQ(task->playerVehicle->GetSpeed(), 10);
    e.vehicle->SetPosition(kCarX + 5, kCarY + 5, e.groundHeight);
    Moving(e, {0, 1, 0});
    for (int i = 0; i < 40; ++i) e.MoveEvade(0.05f);
    const Vector3 predicted = task->playerVehicle->PredictPosition(1.0f);
    EXPECT_LT(Angle(e.vehicle->GetForward(), e.vehicle->GetPosition().Minus(predicted)), 0.35f);

    // In play: pursued by a running tank the gap closes; an evading scav
    // opens it.
    Vector3 still{0, 0, 0};
    task->UpdatePlayerVehicle(player, still, 0);
    AI_Entity& scav = Spawn("scav", kCarX - 5, kCarY + 2);
    Frames(2);
    const float tankFrom = FlatDistance(e.body->GetPosition(), player->GetPosition());
    const float scavFrom = FlatDistance(scav.body->GetPosition(), player->GetPosition());
    e.EnterState(State::Pursuit);
    e.melee = e.canFire = false;
    scav.EnterState(State::Evasion);
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        if (scav.GetStateId() != State::Evasion) scav.EnterState(State::Evasion);
        if (e.GetStateId() != State::Pursuit) e.EnterState(State::Pursuit);
    }
    EXPECT_LT(FlatDistance(e.body->GetPosition(), player->GetPosition()), tankFrom);
    EXPECT_GT(FlatDistance(scav.body->GetPosition(), player->GetPosition()), scavFrom);
}

TEST_F(EnemyMovementTest, TheGroundProbeReachesHalfAUnitBelowTheFeet)
{
    AI_Entity& e = Spawn("scav", kCarX + 20, kCarY);
    Frames(4);
    struct Case {
        float height;  // of the origin above the ground
        bool ground;
    };
    for (const Case& c : {Case{1.0f, true}, Case{1.4f, true}, Case{1.6f, false}, Case{6, false}}) {
        SCOPED_TRACE(c.height);
        e.vehicle->SetPosition(kCarX + 20, kCarY, c.height);
        EXPECT_EQ(e.CheckGround(), c.ground);
        EXPECT_NEAR(e.downAxis.z, -1, 1e-5f);
    }
}

// A body leaning less than 15 degrees gets a spin back toward upright
// through its physics body; one leaning more gets none from the probe. In
// play, a leaning body that the stored motion does not hold rights itself.
TEST_F(EnemyMovementTest, ALightlyTiltedBodyIsRightedThroughItsPhysicsBody)
{
    AI_Entity& e = Spawn("walker", kCarX + 20, kCarY);
    Frames(4);
    const CPPtr<CPPhysicData> data = e.body->GetPhysicData();
    ASSERT_TRUE(data && data->rigidBody);
    auto lean = [&](float degrees) {
        const plat::Quaternion q = plat::QuaternionRotationAxis({0, 1, 0}, degrees * 0.0174533f);
        e.body->SetRotation(q);
        data->rigidBody->SetRotation(q);
        data->rigidBody->SetAngularMomentum({0, 0, 0});
        e.body->UpdateTransform();
    };
    for (float degrees : {10.0f, 20.0f}) {
        SCOPED_TRACE(degrees);
        lean(degrees);
        e.vehicle->SetPosition(kCarX + 20, kCarY, e.groundHeight);
        e.CheckGround();
        EXPECT_NEAR(e.tilt, degrees * 0.0174533f, 1e-3f);
        const plat::Vec3 spin = data->rigidBody->GetAngularVelocity();
        if (degrees < 15) {
            // Leaning toward +x: turned back about −y, in proportion to the
            // tilt and the kind's strength.
            EXPECT_LT(spin.y, 0);
            EXPECT_NEAR(spin.x, 0, 1e-6f);
        } else {
            EXPECT_EQ(spin.y, 0);
        }
    }

    // 13 degrees: the stored motion is off (down axis z above −0.98), and
    // in play the spin rights the body until the stored motion holds it.
    lean(13);
    e.EnterState(State::Wander);
    Frames(60 * 3);
    EXPECT_LT(e.downAxis.z, -0.98f);
    EXPECT_TRUE(e.body->GetPhysicData()->applyStoredMotion);
    EXPECT_FALSE(e.dead);
}

// The righting spin's strength: tilt in degrees × the kind's strength ×
// 0.002, about the axis across the lean at the body's height above its
// feet. A body of unit inertia leaning θ toward +x turns at
// −groundHeight·sin θ·θ°·strength·0.002 about y.
TEST_F(EnemyMovementTest, TheRightingSpinIsTheTiltInDegreesTimesTheStrengthTimesTwoThousandths)
{
    AI_Entity& e = Spawn("walker", kCarX + 20, kCarY);
    Frames(4);
    const CPPtr<CPPhysicData> data = e.body->GetPhysicData();
    ASSERT_TRUE(data && data->rigidBody);
    data->rigidBody->SetInertiaTensor({1, 1, 1});
    struct Case {
        float degrees, strength;
    };
    for (const Case& c : {Case{10, 1}, Case{5, 3}, Case{14, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees, strength " << c.strength);
        const float theta = c.degrees * 0.0174533f;
        const plat::Quaternion q = plat::QuaternionRotationAxis({0, 1, 0}, theta);
        e.body->SetRotation(q);
        data->rigidBody->SetRotation(q);
        e.body->UpdateTransform();
        e.rightingStrength = c.strength;
        e.vehicle->SetPosition(kCarX + 20, kCarY, e.groundHeight);
        e.CheckGround();
        const float expected = -e.groundHeight * std::sin(theta) * c.degrees * c.strength * 0.002f;
        const plat::Vec3 spin = data->rigidBody->GetAngularVelocity();
        EXPECT_NEAR(spin.y, expected, std::fabs(expected) * 1e-3f);
        EXPECT_NEAR(spin.x, 0, 1e-6f);
        EXPECT_EQ(spin.z, 0);
    }
}

TEST_F(EnemyMovementTest, ThePartsTurnToTheHeadingWhateverTheBodysOwnTurn)
{
    AI_Entity& e = Spawn("scav", kCarX + 20, kCarY);
    const CPPtr<CPGameObject> model = e.body->GetChildren()[0];
    struct Case {
        float bodyTurn;  // of the body itself about z
        float yaw;       // the heading asked for
    };
    for (const Case& c : {Case{0, 0}, Case{0.7f, 0.7f}, Case{0.7f, -2.0f}, Case{-1.2f, 3.0f}}) {
        SCOPED_TRACE(c.yaw);
        e.body->SetRotation(plat::QuaternionRotationAxis({0, 0, 1}, c.bodyTurn));
        e.body->UpdateTransform();
        e.TurnBody(c.yaw);
        // The model's forward (−y) in the world: the base direction turned by yaw.
        const Vector3 faces = plat::Vec3TransformNormal({0, -1, 0}, model->GetWorldMatrix());
        EXPECT_NEAR(faces.x, std::sin(c.yaw), 1e-4f);
        EXPECT_NEAR(faces.y, -std::cos(c.yaw), 1e-4f);
        if (c.bodyTurn == c.yaw) {
            // Asked for the heading it has: the parts take no turn of their own.
            EXPECT_NEAR(std::fabs(model->GetRotation().w), 1, 1e-5f);
        }
    }
    // A body lying with its base direction straight down has no heading: its
    // parts keep their turn, and no number is lost.
    const plat::Quaternion before = model->GetRotation();
    e.body->SetRotation(plat::QuaternionRotationAxis({1, 0, 0}, 1.5707963f));
    e.body->UpdateTransform();
    e.TurnBody(1.0f);
    EXPECT_EQ(model->GetRotation().z, before.z);
    EXPECT_EQ(model->GetRotation().w, before.w);
    EXPECT_TRUE(std::isfinite(model->GetWorldMatrix().m[0][0]));
}

}  // namespace
