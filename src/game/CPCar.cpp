/*
 * Drives a car's rigid body through a physics controller. Setup needs the owner's rigid body and
 * four wheel children named in WheelNames; it adds a line sensor under each wheel and registers
 * this object as the body's controller. At each physics step, OnControllerStep sums a spring, a
 * damper, sideways grip and drive force for every wheel whose sensor touches ground. It adds
 * steering and upright torques, hands the totals to the controller, and spawns dust from per-wheel
 * timers. The destructor detaches sensors and controller from the body; ForgetHandles clears them
 * so the destructor leaves the body alone.
 */
#include "game/CPCar.h"

#include <algorithm>
#include <cmath>

#include "core/CPRandom.h"
#include "game/CPGameObject.h"
#include "game/CPPhysicData.h"
#include "game/CPPhysics.h"
#include "platform/math/Matrix.h"
#include "platform/physics/PhysicsBody.h"
#include "scene/CPParticlesManager.h"
#include "scene/ParticleDesc.h"

// Indices 0 and 1 get front grip in OnControllerStep, and 2 and 3 get rear grip.
const char* const CPCar::WheelNames[WheelCount] = {"fr", "lf", "rr", "lr"};

namespace {

using plat::Vec3;

Vec3 Row(const plat::Matrix& m, int row)
{
    return {m.m[row][0], m.m[row][1], m.m[row][2]};
}

}  // namespace

CPCar::CPCar(CPGameObject* owner) : owner(owner)
{
    if (CPPhysics* physics = GetPhysics()) physics->RegisterCar(this);
}

CPCar::~CPCar()
{
    // The body may live on; it must not call a car that is gone.
    if (m_body) {
        if (m_controller) m_body->RemoveController(m_controller);
        for (plat::PhysicsSensor* sensor : m_sensors)
            if (sensor) m_body->RemoveSensor(sensor);
    }
    if (CPPhysics* physics = GetPhysics()) physics->UnregisterCar(this);
}

void CPCar::ForgetHandles()
{
    m_body = nullptr;
    m_controller = nullptr;
    for (plat::PhysicsSensor*& sensor : m_sensors) sensor = nullptr;
}

void CPCar::Setup()
{
    // A car already set up, or one without an owner, is left as it is. A missing body or wheel
    // leaves it unset, so a later call can try again.
    if (!owner || m_controller) return;
    CPPtr<CPPhysicData> data = owner->GetPhysicData();
    if (!data || !data->rigidBody) return;

    CPPtr<CPGameObject> wheels[WheelCount];
    for (int i = 0; i < WheelCount; ++i) {
        wheels[i] = owner->GetChild(WheelNames[i]);
        // Nothing is added until all four wheels are found, so no car gets only some of its
        // sensors.
        if (!wheels[i]) return;
    }

    m_body = data->rigidBody;
    for (int i = 0; i < WheelCount; ++i) {
        const Vector3& at = wheels[i]->GetPosition();
        m_sensors[i] = m_body->AddSensor();
        // Each line starts at the wheel's x and y at height 0.2 and runs along (0, 0, -2.5).
        m_sensors[i]->SetLineSensor({at.x, at.y, 0.2f}, {0, 0, -2.5f});
    }
    m_controller = m_body->AddController(this, 0);
    data->InitRigidBody();
}

float CPCar::DriveFactor(float throttle, float vf)
{
    // Full throttle drives at full strength. Otherwise the drive falls with speed: forward at 6
    // gives (15-6)/15 = 0.6, and backward at 10 gives 20/30 ≈ 0.67. Past 15 forward or 30 backward
    // the factor floors at 0.1.
    if (throttle == 1.0f) return 1.0f;
    float g;
    if (vf >= 0)
        g = vf <= 15.0f ? (15.0f - vf) / 15.0f : -1.0f;
    else
        g = -vf <= 30.0f ? (30.0f + vf) / 30.0f : -1.0f;
    return std::max(g, 0.1f);
}

Vec3 CPCar::FrontGrip(const Vec3& l, float mass, float dt)
{
    const float length = plat::Vec3Length(l);
    // One step of full grip stops a slide this fast: slower ones get a
    // share of it, or the grip would reverse them at every step.
    const float stopping = mass > 0 ? 960.0f * dt * 4.0f / mass : 0.0f;
    // Below the stopping speed the force shrinks with the slide, ending it without reversing it.
    // Example: mass 1200 and dt 0.02 give a stopping speed of 0.064. A slide of 0.032 then gets
    // l·(-15000), a force of 480; any faster slide gets a fixed 960.
    if (length < stopping) return l * (-960.0f / stopping);
    // Keeps a near-zero slide, reachable when the mass is 0, from being divided by its length.
    if (length * length < 1e-6f) return {};
    return l * (-960.0f / length);
}

Vec3 CPCar::RearGrip(const Vec3& l)
{
    // Rear grip grows 400 per unit of slide, with no cap.
    return l * -400.0f;
}

Vec3 CPCar::SteeringTorque(const plat::Matrix& rotation, float steering, float throttle)
{
    // w is 200 long, turned by the steering angle in the car's frame. Its cross product with the
    // body's scaled Y row gives the turning torque, scaled by the steering's size, and its sign
    // flips while the throttle is negative.
    const Vec3 w = plat::Vec3TransformNormal({200.0f * std::sin(steering), -200.0f * std::cos(steering), 0},
                                             rotation);
    const Vec3 a = Row(rotation, 1) * -200.0f;
    const float sign = throttle < 0 ? -1.0f : 1.0f;
    return plat::Vec3Cross(w, a) * (sign * std::fabs(steering));
}

Vec3 CPCar::UprightTorque(const Vec3& Z)
{
    const Vec3 b = Z * -200.0f;
    const Vec3 up{0, 0, 200.0f};
    const float theta = std::acos(std::clamp(plat::Vec3Dot(up, b), -1.0f, 1.0f));
    return plat::Vec3Cross(up, b) * theta;
}

float CPCar::DustLevel(float throttle, float K)
{
    // A lower level means more frequent dust. With no throttle it is 1, so a wheel dusts once its
    // timer passes 15. Full drive on four wheels (K 4) gives -0.5, raised to 0.2 below, so dust
    // comes every 3.
    return throttle != 0 ? (1.0f - 0.5f * K) * 0.5f : 1.0f;
}

void CPCar::OnControllerStep(plat::PhysicsController* controller, float dt)
{
    plat::PhysicsRigidBody* body = controller->GetRigidBody();
    const plat::Matrix transform = body->GetTransform();
    const Vec3 Y = Row(transform, 1);
    const Vec3 Z = Row(transform, 2);
    const Vec3 P = body->GetPosition();
    const float mass = body->GetMass();

    Vec3 F{}, T{};
    float K = 0;
    bool grounded[WheelCount] = {};
    Vec3 contact[WheelCount];

    for (int i = 0; i < WheelCount; ++i) {
        const plat::PhysicsSensor* sensor = m_sensors[i];
        if (!sensor) continue;
        // A depth of 0 or less means no ground in reach: that wheel adds no force and no dust.
        const float d = sensor->GetDetectDepth();
        if (d <= 0) continue;
        grounded[i] = true;
        const Vec3 c = sensor->GetDetectContactPoint();
        contact[i] = c;

        // Spring along the sensor line.
        const Vec3 u = sensor->GetLineUnitVector();
        const Vec3 r = sensor->GetLineStart() - P;
        const Vec3 fs = u * (-500.0f * d);
        F = F + fs;
        T = T + plat::Vec3Cross(r, fs);

        // Damper: its torque is a fifth of its force's.
        const Vec3 n = sensor->GetDetectNormal();
        const Vec3 fd = u * (500.3f * plat::Vec3Dot(n, body->GetVelocityAtPoint(r)));
        F = F + fd;
        T = T + plat::Vec3Cross(r, fd * 0.2f);

        // Velocity of the contact: forward and lateral parts on the ground.
        const Vec3 rc = c - P;
        const Vec3 vc = body->GetVelocityAtPoint(rc);
        const float vf = plat::Vec3Dot(vc, Y);
        const Vec3 vt = vc - n * plat::Vec3Dot(n, vc);
        const Vec3 l = vt - Y * plat::Vec3Dot(vt, Y);

        const Vec3 fl = i < 2 ? FrontGrip(l, mass, dt) : RearGrip(l);
        F = F + fl;
        // Only the vertical part of the grip's torque is kept, so grip turns the car but does not
        // tip it.
        T.z += rc.x * fl.y - rc.y * fl.x;

        const float k = DriveFactor(throttle, vf);
        K += k;

        // The body's −Y flattened onto the ground, not normalised.
        const Vec3 fdr = Vec3{-Y.x, -Y.y, 0} * (3.5f * k * throttle);
        F = F + fdr;
        T = T + plat::Vec3Cross(rc, fdr * -0.1f);
    }

    T = T + SteeringTorque(transform, steering, throttle);
    T = T + UprightTorque(Z);

    // The random extra for each wheel lets the four timers drift out of step.
    for (float& timer : dustTimers) timer += dt + 0.1f * static_cast<float>(PRand()) / 32767.0f;
    float q = DustLevel(throttle, K);

    const Vec3 v = body->GetVelocity();
    speed = plat::Vec3Length(v);

    // Dust comes at speeds between 0.5 and 10, or under throttle. A timer is reset when its turn
    // comes even if its wheel is off the ground.
    if ((speed > 0.5f && speed < 10.0f) || throttle != 0) {
        q = std::max(q, 0.2f);
        for (int i = 0; i < WheelCount; ++i) {
            if (dustTimers[i] <= 15.0f * q) continue;
            dustTimers[i] = 0;
            if (grounded[i]) SpawnDust(contact[i]);
        }
    }

    // The controller gets the totals once, after all wheels are summed.
    controller->SetControllerForce(F);
    controller->SetControllerTorque(T);
}

void CPCar::SpawnDust(const Vector3& at)
{
    // The count rises even when no particles manager is there to show the dust.
    ++m_dustSpawned;
    if (!g_particlesManager) return;
    ParticleDesc desc;
    desc.batchName = "pil";
    desc.position = at;
    desc.velocity = {0, 0, 1.5f};
    desc.size = 0.5f;
    desc.sizeChange = 2.0f;
    desc.lifetime = 1.5f;
    desc.fade = true;
    g_particlesManager->Spawn(desc);
}
