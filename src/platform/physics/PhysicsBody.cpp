/*
 * Wraps one library rigid body and the compound collision shape built from the body's geometries.
 * The base class handles world membership, rebuilding the shape, pose and material. The rigid
 * subclass adds mass, inertia, damping, velocity, sensors and controllers. The animated subclass
 * is a kinematic body that the game places. m_inWorld makes adding to and removing from the world
 * idempotent, so many setters remove the body and add it back to make the broadphase refilter it.
 * Each subclass constructor creates m_body, so base methods that use m_body work only after that
 * constructor has run.
 */
#include "platform/physics/PhysicsBody.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/BulletVectors.h"
#include "platform/physics/PhysicsWorld.h"

namespace plat {

namespace {

bool Finite(const Vec3& v)
{
    // Any NaN or infinite component rejects the whole vector, so callers ignore the input rather
    // than storing part of it.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

btQuaternion ToBtRotation(const Quaternion& q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A NaN, infinite or near-zero length gives the identity instead of a division by almost
    // nothing. Example: (0, 0, 0, 2) has length 2 and becomes (0, 0, 0, 1).
    if (!std::isfinite(length) || length < 1e-6f) return btQuaternion::getIdentity();
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

// Per-step damping as the library's per-second factor: it scales the
// velocity by (1 − d)^dt at each step.
float PerSecond(float perStep, float stepTime)
{
    // NaN or non-positive per-step damping means none. A value of 1 or more is passed on as the
    // library's maximum of 1.
    if (!std::isfinite(perStep) || perStep <= 0) return 0;
    if (perStep >= 1) return 1;
    // Solves (1 − d)^dt = 1 − perStep for a step of length dt. Example: perStep 0.01 and stepTime
    // 1/60 give 1 − 0.99^60 ≈ 1 − 0.547 = 0.453.
    return 1.0f - std::pow(1.0f - perStep, 1.0f / stepTime);
}

}  // namespace

// The empty compound exists so subclass constructors can hand it to the library body they create.
// It is replaced on each UpdateBoundingInfo.
PhysicsBody::PhysicsBody(PhysicsWorld* world) : m_world(world), m_shape(new btCompoundShape()) {}

PhysicsBody::~PhysicsBody()
{
    // The body leaves the library world before the member destructors free m_body and the shapes
    // it points at.
    RemoveFromWorld();
}

PhysicsGeometry* PhysicsBody::AddGeometry()
{
    // The body owns the geometry, and the returned pointer lives as long as the body. A new
    // geometry has no kind, so it is skipped until one is set. It changes collisions only at the
    // next UpdateBoundingInfo.
    m_geometries.push_back(std::make_unique<PhysicsGeometry>());
    return m_geometries.back().get();
}

void PhysicsBody::AddToWorld()
{
    if (m_inWorld) return;
    m_world->m_world->addRigidBody(m_body.get());
    m_inWorld = true;
}

void PhysicsBody::RemoveFromWorld()
{
    if (!m_inWorld) return;
    m_world->m_world->removeRigidBody(m_body.get());
    m_inWorld = false;
}

void PhysicsBody::ApplyMaterial()
{
    // The first valid geometry decides the material. With no valid geometry, or an index outside
    // [0, MaxMaterials), material 0 is used. The world's tables are read only here, so later
    // SetMaterial calls reach the body only when this runs again.
    int material = 0;
    for (const auto& geometry : m_geometries)
        if (geometry->IsValid()) {
            material = geometry->GetMaterialIndex();
            break;
        }
    if (material < 0 || material >= PhysicsWorld::MaxMaterials) material = 0;
    m_body->setFriction(m_world->m_friction[material]);
    m_body->setRestitution(m_world->m_restitution[material]);
}

void PhysicsBody::UpdateBoundingInfo()
{
    // The new compound and its children are built in locals and swapped in at the end, so the
    // body's current shape stays intact while the new one is built.
    auto shape = std::make_unique<btCompoundShape>();
    std::vector<std::unique_ptr<btCollisionShape>> children;
    for (const auto& geometry : m_geometries) {
        if (!geometry->IsValid()) continue;
        const Vec3& size = geometry->GetSize();
        std::unique_ptr<btConvexInternalShape> child;
        float smallest;
        if (geometry->GetKind() == PhysicsGeometry::Box) {
            // btBoxShape takes half extents. Example: a 2×4×6 box gives (1, 2, 3) and smallest 1,
            // so its margin is min(0.04, 0.5) = 0.04.
            child = std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f);
            smallest = std::min({size.x, size.y, size.z}) * 0.5f;
        } else {
            // The cylinder stands on z and takes (radius, radius, half height). Its smallest
            // dimension compares the radius with half the height. Example: radius 0.02 and height
            // 1 give margin 0.01.
            child = std::make_unique<btCylinderShapeZ>(btVector3(size.x, size.y, size.z * 0.5f));
            smallest = std::min(size.x, size.z * 0.5f);
        }
        // The margin lies inside the shape; small shapes need a small one.
        child->setMargin(std::min(0.04f, smallest * 0.5f));
        const Quaternion& q = geometry->GetRotation();
        // The geometry's position and rotation, normalised by SetTransform, place the child in
        // body space.
        btTransform local(btQuaternion(q.x, q.y, q.z, q.w), ToBt(geometry->GetPosition()));
        // The compound keeps only a raw pointer, so ownership moves into children and lives
        // alongside the compound.
        shape->addChildShape(local, child.get());
        children.push_back(std::move(child));
    }

    // Membership is saved because RemoveFromWorld clears m_inWorld, and only a body that was in
    // the world goes back in.
    const bool wasInWorld = m_inWorld;
    // Out and in again: the broadphase takes the new bounds and filters the
    // body's pairs anew.
    RemoveFromWorld();
    // The body points at the new compound before the moves free the old compound and its children,
    // so the library body never holds a freed shape.
    m_body->setCollisionShape(shape.get());
    m_shape = std::move(shape);
    m_childShapes = std::move(children);
    m_body->setUserIndex(m_collisionId);
    ApplyMaterial();

    // Zero turns continuous collision off. It is set again below only for non-animated bodies that
    // have at least one child shape.
    m_body->setCcdMotionThreshold(0);
    if (m_continuous && !IsAnimated() && m_shape->getNumChildShapes() > 0) {
        // Continuous collision for bodies smaller than a step's travel.
        btVector3 minimum, maximum;
        m_shape->getAabb(btTransform::getIdentity(), minimum, maximum);
        const btVector3 extent = (maximum - minimum) * 0.5f;
        // The smallest half-extent of the body-space box decides both values. Example: a smallest
        // half-extent of 0.1 gives threshold 0.1 and a swept sphere radius of 0.09.
        const float smallest = std::min({extent.x(), extent.y(), extent.z()});
        m_body->setCcdMotionThreshold(smallest);
        m_body->setCcdSweptSphereRadius(smallest * 0.9f);
    }
    if (wasInWorld) AddToWorld();
}

void PhysicsBody::SetContinuousCollision(bool on)
{
    m_continuous = on;
    // The continuous-collision settings are applied only inside UpdateBoundingInfo, so the whole
    // shape is rebuilt.
    UpdateBoundingInfo();
}

void PhysicsBody::SetCollisionId(int id)
{
    m_collisionId = id;
    // The world's filter and ray callbacks read the library's user index. m_collisionId is kept so
    // that rebuilding the shape sets the index again.
    m_body->setUserIndex(id);
    // A new id is filtered at once: pairs the table now ignores are dropped
    // and pairs it now allows are found again.
    if (m_inWorld) {
        RemoveFromWorld();
        AddToWorld();
    }
}

void PhysicsBody::SetPosition(const Vec3& position)
{
    // A non-finite position is dropped entirely and the rotation is always kept.
    if (!Finite(position)) return;
    btTransform transform = m_body->getWorldTransform();
    transform.setOrigin(ToBt(position));
    m_body->setWorldTransform(transform);
    // The interpolation transform is set with the world transform, so both describe the new pose.
    m_body->setInterpolationWorldTransform(transform);
    // The broadphase bounds move now rather than at the next step. This is done only in the world,
    // where the body has a broadphase handle.
    if (m_inWorld) m_world->m_world->updateSingleAabb(m_body.get());
}

void PhysicsBody::SetRotation(const Quaternion& rotation)
{
    btTransform transform = m_body->getWorldTransform();
    // The rotation goes through ToBtRotation, so a zero or non-finite quaternion becomes the
    // identity and the position is kept.
    transform.setRotation(ToBtRotation(rotation));
    m_body->setWorldTransform(transform);
    m_body->setInterpolationWorldTransform(transform);
    if (m_inWorld) m_world->m_world->updateSingleAabb(m_body.get());
}

Vec3 PhysicsBody::GetPosition() const
{
    return FromBt(m_body->getWorldTransform().getOrigin());
}

Quaternion PhysicsBody::GetRotation() const
{
    const btQuaternion q = m_body->getWorldTransform().getRotation();
    return {q.x(), q.y(), q.z(), q.w()};
}

Matrix PhysicsBody::GetTransform() const
{
    const btTransform& transform = m_body->getWorldTransform();
    const btMatrix3x3& basis = transform.getBasis();
    Matrix m;
    // The library's basis maps column vectors; ours are rows.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.m[i][j] = basis[j][i];
    const btVector3& origin = transform.getOrigin();
    m.m[3][0] = origin.x();
    m.m[3][1] = origin.y();
    m.m[3][2] = origin.z();
    return m;
}

void PhysicsBody::Active(bool active)
{
    m_wantActive = active;
    if (active) {
        AddToWorld();
        // Animated bodies never deactivate, so only rigid bodies need waking.
        if (!IsAnimated()) m_body->activate(true);
    } else {
        RemoveFromWorld();
    }
}

// --- Rigid bodies -------------------------------------------------------------

PhysicsRigidBody::PhysicsRigidBody(PhysicsWorld* world) : PhysicsBody(world)
{
    // Mass 1, unit inertia and no motion state, with the still-empty compound as the shape.
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, m_shape.get(), btVector3(1, 1, 1));
    m_body = std::make_unique<btRigidBody>(info);
    // The cast is to the base type because world code casts the user pointer back to PhysicsBody*.
    // A non-null user pointer also tells a game body apart from the terrain.
    m_body->setUserPointer(static_cast<PhysicsBody*>(this));
    m_body->setUserIndex(m_collisionId);
    ApplyMaterial();
}

PhysicsRigidBody::~PhysicsRigidBody() = default;

void PhysicsRigidBody::SetPosition(const Vec3& position)
{
    PhysicsBody::SetPosition(position);
    // Waking lets a body that was asleep respond from its new position.
    m_body->activate(true);
}

void PhysicsRigidBody::SetRotation(const Quaternion& rotation)
{
    PhysicsBody::SetRotation(rotation);
    // The world inertia tensor depends on the rotation, so it is recomputed after the body turns.
    m_body->updateInertiaTensor();
    m_body->activate(true);
}

void PhysicsRigidBody::ApplyMassProps()
{
    const bool wasStatic = m_body->isStaticObject();
    const bool willBeStatic = m_mass == 0;
    // Static or dynamic decides the broadphase group: out and in again.
    const bool wasInWorld = m_inWorld;
    // The library treats mass 0 as static, so only a change between static and dynamic needs the
    // out-and-in for the broadphase group.
    if (wasStatic != willBeStatic) RemoveFromWorld();
    // A static body gets zero inertia, and its velocities are cleared below so it carries no
    // motion.
    m_body->setMassProps(m_mass, willBeStatic ? btVector3(0, 0, 0) : ToBt(m_inertia));
    m_body->updateInertiaTensor();
    if (willBeStatic) {
        m_body->setLinearVelocity(btVector3(0, 0, 0));
        m_body->setAngularVelocity(btVector3(0, 0, 0));
    }
    // The body goes back in only if it was removed here. An inactive body stays out.
    if (wasInWorld && !m_inWorld) AddToWorld();
}

void PhysicsRigidBody::SetMass(float mass)
{
    // Negative or non-finite mass is ignored, and zero is allowed: it makes the body static.
    if (!std::isfinite(mass) || mass < 0) return;
    m_mass = mass;
    ApplyMassProps();
}

void PhysicsRigidBody::SetInertiaTensor(const Vec3& diagonal)
{
    // Every diagonal entry must be finite and strictly positive, or the call does nothing.
    if (!Finite(diagonal) || diagonal.x <= 0 || diagonal.y <= 0 || diagonal.z <= 0) return;
    m_inertia = diagonal;
    ApplyMassProps();
}

void PhysicsRigidBody::ApplyDamping()
{
    const float step = m_world->GetStepTime();
    // Both factors are recomputed from the world's current step length at each call.
    m_body->setDamping(PerSecond(m_linearDamping, step), PerSecond(m_angularDamping, step));
}

void PhysicsRigidBody::SetLinearDamping(float perStep)
{
    m_linearDamping = perStep;
    ApplyDamping();
}

void PhysicsRigidBody::SetAngularDamping(float perStep)
{
    m_angularDamping = perStep;
    ApplyDamping();
}

void PhysicsRigidBody::SetVelocity(const Vec3& velocity)
{
    if (!Finite(velocity)) return;
    m_body->setLinearVelocity(ToBt(velocity));
    m_body->activate(true);
}

Vec3 PhysicsRigidBody::GetVelocity() const
{
    return FromBt(m_body->getLinearVelocity());
}

Vec3 PhysicsRigidBody::GetAngularVelocity() const
{
    return FromBt(m_body->getAngularVelocity());
}

void PhysicsRigidBody::SetAngularMomentum(const Vec3& momentum)
{
    if (!Finite(momentum)) return;
    // ω = I⁻¹ × L with the current world inverse inertia. A static body has a zero inverse
    // inertia, so it gets zero.
    m_body->setAngularVelocity(m_body->getInvInertiaTensorWorld() * ToBt(momentum));
    m_body->activate(true);
}

Vec3 PhysicsRigidBody::GetVelocityAtPoint(const Vec3& offset) const
{
    return FromBt(m_body->getVelocityInLocalPoint(ToBt(offset)));
}

void PhysicsRigidBody::ApplyImpulse(const Vec3& impulse, const Vec3& point)
{
    if (!Finite(impulse) || !Finite(point)) return;
    // The library wants the point relative to the body's origin, not in world coordinates.
    const btVector3 offset = ToBt(point) - m_body->getWorldTransform().getOrigin();
    m_body->activate(true);
    m_body->applyImpulse(ToBt(impulse), offset);
}

PhysicsSensor* PhysicsRigidBody::AddSensor()
{
    m_sensors.push_back(std::make_unique<PhysicsSensor>());
    // Track registers the body so RunPreTick tests its sensors.
    m_world->Track(this);
    return m_sensors.back().get();
}

void PhysicsRigidBody::RemoveSensor(PhysicsSensor* sensor)
{
    // The sensor is freed here, and a pointer not owned by this body changes nothing. Track drops
    // the body once it has no sensors or controllers.
    std::erase_if(m_sensors, [sensor](const auto& s) { return s.get() == sensor; });
    m_world->Track(this);
}

PhysicsController* PhysicsRigidBody::AddController(PhysicsControllerCallback* callback, int period)
{
    auto controller = std::make_unique<PhysicsController>();
    controller->m_body = this;
    controller->m_callback = callback;
    // A negative period counts as 0, which means a call at every step. The countdown starts at 0,
    // so the first call comes at the next step.
    controller->m_period = std::max(period, 0);
    m_controllers.push_back(std::move(controller));
    // A controlled body must stay awake for its forces to keep acting.
    m_body->setActivationState(DISABLE_DEACTIVATION);
    m_world->Track(this);
    return m_controllers.back().get();
}

void PhysicsRigidBody::RemoveController(PhysicsController* controller)
{
    std::erase_if(m_controllers, [controller](const auto& c) { return c.get() == controller; });
    // Only removing the last controller lets the body sleep again. The forcing setter is used
    // because the plain one leaves DISABLE_DEACTIVATION in place.
    if (m_controllers.empty()) m_body->forceActivationState(ACTIVE_TAG);
    m_world->Track(this);
}

// --- Animated bodies ----------------------------------------------------------

PhysicsAnimatedBody::PhysicsAnimatedBody(PhysicsWorld* world) : PhysicsBody(world)
{
    // Mass 0 with the kinematic flag: the library moves it only where the game puts it, and it
    // never deactivates, so its pose keeps being read.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, m_shape.get(), btVector3(0, 0, 0));
    m_body = std::make_unique<btRigidBody>(info);
    m_body->setCollisionFlags(m_body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    m_body->setActivationState(DISABLE_DEACTIVATION);
    m_body->setUserPointer(static_cast<PhysicsBody*>(this));
    m_body->setUserIndex(m_collisionId);
    ApplyMaterial();
}

void PhysicsAnimatedBody::SetPosition(const Vec3& position)
{
    PhysicsBody::SetPosition(position);
    // Zero velocities keep a teleport from being read as motion.
    m_body->setLinearVelocity(btVector3(0, 0, 0));
    m_body->setAngularVelocity(btVector3(0, 0, 0));
}

void PhysicsAnimatedBody::SetRotation(const Quaternion& rotation)
{
    PhysicsBody::SetRotation(rotation);
    m_body->setLinearVelocity(btVector3(0, 0, 0));
    m_body->setAngularVelocity(btVector3(0, 0, 0));
}

}  // namespace plat
