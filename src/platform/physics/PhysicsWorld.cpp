/*
 * Owns the library world, every body and the terrain. It filters pairs with a symmetric collision
 * table. Each Advance runs one fixed-length step. Before the step, the pre-tick notes fast bodies,
 * tests sensors and runs controllers. After the step, the post-tick pulls back fast bodies that
 * passed through something. The world then takes out bodies whose state went non-finite and
 * reports touching pairs to the callback. The broadphase filter, sweeps and sensor rays all read
 * the same table, so an ignored pair neither collides nor is seen.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/BulletVectors.h"

namespace plat {

namespace {

// The material of a body is its first shape's. Frictions meet as their
// mean, so a frictionless terrain still grips a rough body; restitutions
// multiply, so the terrain's 1 bounces nothing that does not bounce itself.
btScalar CombinedFriction(const btCollisionObject* a, const btCollisionObject* b)
{
    // Example: friction 0 against 0.6 gives 0.3.
    return (a->getFriction() + b->getFriction()) * 0.5f;
}

btScalar CombinedRestitution(const btCollisionObject* a, const btCollisionObject* b)
{
    // Example: restitution 1 against 0.2 gives 0.2.
    return a->getRestitution() * b->getRestitution();
}

// The material every body has until told otherwise.
constexpr float DefaultFriction = 0.6f;
constexpr float DefaultRestitution = 0.2f;

// Contacts this close count as touching for the callback.
constexpr float TouchDistance = 0.01f;

// The library's default pools hold 4096 contact manifolds and as many
// collision algorithms: about 5 MB allocated and touched for every world
// (each level load, each physics test). A level's contacts fit in far
// fewer; past the pools the library takes them from the heap.
btDefaultCollisionConstructionInfo PoolSizes()
{
    // Only the two pool sizes differ from the library defaults.
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

}  // namespace

// The collision table as a broadphase filter: ignored pairs never meet,
// and neither do static and kinematic bodies.
class CollisionFilter : public btOverlapFilterCallback {
public:
    // Holds a reference to the world and reads its table on every broadphase query.
    explicit CollisionFilter(const PhysicsWorld& world) : m_world(world) {}

    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        // The library's own group and mask test is kept first.
        if (!(proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) ||
            !(proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask))
            return false;
        const auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
        if (!a || !b) return true;
        // Two bodies that cannot move gain nothing from a pair.
        if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
        // The terrain carries no body of ours and meets everything.
        if (!a->getUserPointer() || !b->getUserPointer()) return true;
        // Only Ignore blocks a pair. Callback-only pairs still reach the narrowphase, which
        // ReportCollisions needs.
        return m_world.GetCollisionResponse(a->getUserIndex(), b->getUserIndex()) != PhysicsIgnore;
    }

private:
    const PhysicsWorld& m_world;
};

PhysicsWorld::PhysicsWorld(const Vec3& gravity, float stepTime)
    : m_stepTime(stepTime),
      m_configuration(new btDefaultCollisionConfiguration(PoolSizes())),
      m_dispatcher(new btCollisionDispatcher(m_configuration.get())),
      m_broadphase(new btDbvtBroadphase()),
      m_solver(new btSequentialImpulseConstraintSolver()),
      m_filter(new CollisionFilter(*this))
{
    // These are global library hooks, so every world in the process uses the same combine rules.
    gCalculateCombinedFrictionCallback = CombinedFriction;
    gCalculateCombinedRestitutionCallback = CombinedRestitution;

    m_world = std::make_unique<btDiscreteDynamicsWorld>(m_dispatcher.get(), m_broadphase.get(),
                                                        m_solver.get(), m_configuration.get());
    m_world->setGravity(ToBt(gravity));
    m_world->getPairCache()->setOverlapFilterCallback(m_filter.get());
    // true registers the hook before each internal step and false after it. Both pass this as the
    // world user info that PreTick and PostTick cast back.
    m_world->setInternalTickCallback(&PhysicsWorld::PreTick, this, true);
    m_world->setInternalTickCallback(&PhysicsWorld::PostTick, this, false);

    // Every id pair starts as Impulse, and every material starts with the default friction and
    // restitution.
    for (auto& row : m_table)
        for (std::uint8_t& response : row) response = PhysicsImpulse;
    for (int i = 0; i < MaxMaterials; ++i) {
        m_friction[i] = DefaultFriction;
        m_restitution[i] = DefaultRestitution;
    }
}

PhysicsWorld::~PhysicsWorld()
{
    // Bodies leave the library's world before it goes.
    for (PhysicsBody* body : m_bodies) delete body;
    m_bodies.clear();
    m_controlled.clear();
    // The terrain also leaves before the library world is reset.
    if (m_terrainBody) m_world->removeRigidBody(m_terrainBody.get());
    m_terrainBody.reset();
    m_world.reset();
}

PhysicsRigidBody* PhysicsWorld::CreateRigidBody()
{
    auto* body = new PhysicsRigidBody(this);
    // The slot index lets FreeBody find and remove the body without searching.
    body->m_worldIndex = static_cast<int>(m_bodies.size());
    m_bodies.push_back(body);
    // A new body is in the simulation at once.
    body->AddToWorld();
    return body;
}

PhysicsAnimatedBody* PhysicsWorld::CreateAnimatedBody()
{
    auto* body = new PhysicsAnimatedBody(this);
    body->m_worldIndex = static_cast<int>(m_bodies.size());
    m_bodies.push_back(body);
    body->AddToWorld();
    return body;
}

void PhysicsWorld::FreeBody(PhysicsBody* body)
{
    // Only a body of this world, found at its recorded slot, is freed. A null pointer, a foreign
    // body or a body already freed does nothing.
    if (!body || body->m_world != this || body->m_worldIndex < 0 ||
        body->m_worldIndex >= static_cast<int>(m_bodies.size()) || m_bodies[body->m_worldIndex] != body)
        return;
    const int index = body->m_worldIndex;
    // Swap-remove: the last body moves into the freed slot. Example: freeing A from [A, B, C]
    // leaves [C, B] with C's index set to 0. Freeing the last body assigns its own slot and then
    // pops it.
    m_bodies[index] = m_bodies.back();
    m_bodies[index]->m_worldIndex = index;
    m_bodies.pop_back();
    std::erase(m_controlled, body);
    for (PhysicsCollision& pair : m_pairs)
        if (pair.bodyA == body || pair.bodyB == body) pair = {};
    delete body;
}

void PhysicsWorld::Track(PhysicsRigidBody* body)
{
    // A body stays listed only while it has a sensor or a controller, and it is listed at most
    // once.
    const bool needed = !body->m_sensors.empty() || !body->m_controllers.empty();
    const auto it = std::find(m_controlled.begin(), m_controlled.end(), body);
    if (needed && it == m_controlled.end()) m_controlled.push_back(body);
    if (!needed && it != m_controlled.end()) m_controlled.erase(it);
}

void PhysicsWorld::SetMaterial(int index, float friction, float restitution)
{
    if (index < 0 || index >= MaxMaterials) return;
    // Bodies pick this up only at their next ApplyMaterial, and the terrain at its next
    // SetTerrainMesh.
    m_friction[index] = friction;
    m_restitution[index] = restitution;
}

void PhysicsWorld::SetCollisionCallback(CollisionCallback callback, void* user)
{
    m_callback = callback;
    m_callbackUser = user;
}

void PhysicsWorld::SetCollisionResponse(int idA, int idB, PhysicsResponse response)
{
    if (idA < 0 || idB < 0 || idA >= MaxCollisionIds || idB >= MaxCollisionIds) return;
    // Both orders are written, so the table stays symmetric.
    m_table[idA][idB] = static_cast<std::uint8_t>(response);
    m_table[idB][idA] = static_cast<std::uint8_t>(response);
}

PhysicsResponse PhysicsWorld::GetCollisionResponse(int idA, int idB) const
{
    // Ids outside the table, including the terrain's −1, get Impulse.
    if (idA < 0 || idB < 0 || idA >= MaxCollisionIds || idB >= MaxCollisionIds) return PhysicsImpulse;
    return static_cast<PhysicsResponse>(m_table[idA][idB]);
}

bool PhysicsWorld::SetTerrainMesh(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices, int material)
{
    // The old terrain goes first, so a rejected mesh leaves the world with no terrain.
    if (m_terrainBody) {
        m_world->removeRigidBody(m_terrainBody.get());
        m_terrainBody.reset();
        m_terrainShape.reset();
        m_terrainArray.reset();
    }
    // Trailing indices that make no full triangle are dropped. Example: 8 indices become 6, which
    // is two triangles.
    indices.resize(indices.size() / 3 * 3);
    // The library cannot build an empty mesh, nor one that names missing
    // vertices or lies outside the numbers.
    if (vertices.empty() || indices.empty()) return false;
    for (std::uint32_t index : indices)
        if (index >= vertices.size()) return false;
    for (const Vec3& v : vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;

    // The library mesh points into these vectors, so they are kept as members for as long as the
    // terrain exists.
    m_terrainVertices = std::move(vertices);
    m_terrainIndices = std::move(indices);
    btIndexedMesh mesh;
    mesh.m_numTriangles = static_cast<int>(m_terrainIndices.size() / 3);
    mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m_terrainIndices.data());
    mesh.m_triangleIndexStride = 3 * sizeof(std::uint32_t);
    mesh.m_numVertices = static_cast<int>(m_terrainVertices.size());
    mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(m_terrainVertices.data());
    mesh.m_vertexStride = sizeof(Vec3);
    mesh.m_indexType = PHY_INTEGER;
    mesh.m_vertexType = PHY_FLOAT;
    m_terrainArray = std::make_unique<btTriangleIndexVertexArray>();
    m_terrainArray->addIndexedMesh(mesh, PHY_INTEGER);
    // true asks the library to build its bounding tree with quantized (compressed) bounds.
    m_terrainShape = std::make_unique<btBvhTriangleMeshShape>(m_terrainArray.get(), true);

    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, m_terrainShape.get());
    m_terrainBody = std::make_unique<btRigidBody>(info);
    if (material < 0 || material >= MaxMaterials) material = 0;
    m_terrainBody->setFriction(m_friction[material]);
    m_terrainBody->setRestitution(m_restitution[material]);
    // The null user pointer and index −1 mark the terrain. The filter lets it meet everything, and
    // collision reports skip it.
    m_terrainBody->setUserIndex(-1);
    m_world->addRigidBody(m_terrainBody.get());
    return true;
}

void PhysicsWorld::PreTick(btDynamicsWorld* world, float timeStep)
{
    static_cast<PhysicsWorld*>(world->getWorldUserInfo())->RunPreTick(timeStep);
}

void PhysicsWorld::PostTick(btDynamicsWorld* world, float)
{
    static_cast<PhysicsWorld*>(world->getWorldUserInfo())->SweepFastBodies();
}

void PhysicsWorld::NoteFastBodies(float timeStep)
{
    m_sweeps.clear();
    for (PhysicsBody* body : m_bodies) {
        btRigidBody& b = *body->m_body;
        // Only moving bodies in the world that have continuous collision enabled are considered.
        if (!body->m_inWorld || b.isStaticOrKinematicObject() || b.getCcdSquareMotionThreshold() <= 0) continue;
        // The squared travel at the current speed is compared with (threshold / 2)². Example:
        // threshold 0.1 at 1/60 s records bodies faster than 3 units per second.
        const float travel = b.getLinearVelocity().length2() * timeStep * timeStep;
        // A body can speed up within the step: sweep from half the threshold.
        if (travel > b.getCcdSquareMotionThreshold() * 0.25f)
            m_sweeps.push_back({body, FromBt(b.getWorldTransform().getOrigin())});
    }
}

void PhysicsWorld::SweepFastBodies()
{
    // Hits where the sphere moves into the surface, on what the body may meet.
    struct SweepResult : btCollisionWorld::ClosestConvexResultCallback {
        SweepResult(const btVector3& from, const btVector3& to, const PhysicsWorld& world,
                    const btCollisionObject* self)
            : ClosestConvexResultCallback(from, to), world(world), self(self)
        {
            // The sweep uses the body's own broadphase group and mask.
            m_collisionFilterGroup = self->getBroadphaseHandle()->m_collisionFilterGroup;
            m_collisionFilterMask = self->getBroadphaseHandle()->m_collisionFilterMask;
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override
        {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            // The body itself and objects without contact response are never hits.
            if (object == self || !object->hasContactResponse()) return false;
            if (object->getUserPointer() &&
                world.GetCollisionResponse(self->getUserIndex(), object->getUserIndex()) == PhysicsIgnore)
                return false;
            return ClosestConvexResultCallback::needsCollision(proxy);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorld) override
        {
            const btVector3 normal = normalInWorld
                                         ? result.m_hitNormalLocal
                                         : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                               result.m_hitNormalLocal;
            // A normal pointing along the motion means the sphere is leaving that surface.
            // Returning 1 leaves the closest hit unchanged.
            if (normal.dot(m_convexToWorld - m_convexFromWorld) >= 0) return 1;
            return ClosestConvexResultCallback::addSingleResult(result, normalInWorld);
        }
        const PhysicsWorld& world;
        const btCollisionObject* self;
    };

    for (const Sweep& sweep : m_sweeps) {
        btRigidBody& b = *sweep.body->m_body;
        if (!sweep.body->m_inWorld || !b.getBroadphaseHandle()) continue;
        btTransform transform = b.getWorldTransform();
        const btVector3 from = ToBt(sweep.from), to = transform.getOrigin();
        // A body that moved less than its threshold during the step needs no sweep.
        if ((to - from).length2() <= b.getCcdSquareMotionThreshold()) continue;
        btSphereShape sphere(b.getCcdSweptSphereRadius());
        SweepResult result(from, to, *this, &b);
        // Both ends share the rotation, so the sweep is a pure translation.
        const btQuaternion turn = transform.getRotation();
        m_world->convexSweepTest(&sphere, btTransform(turn, from), btTransform(turn, to), result);
        if (!result.hasHit()) continue;
        // Stopped where it first touched; the next step's contact takes it.
        transform.setOrigin(from.lerp(to, result.m_closestHitFraction));
        b.setWorldTransform(transform);
        b.setInterpolationWorldTransform(transform);
        m_world->updateSingleAabb(&b);
    }
}

void PhysicsWorld::UpdateSensors(PhysicsRigidBody& body)
{
    // Skips its own body and the bodies its id ignores.
    struct SensorRay : btCollisionWorld::ClosestRayResultCallback {
        SensorRay(const btVector3& from, const btVector3& to, const PhysicsWorld& world,
                  const btCollisionObject* self)
            : ClosestRayResultCallback(from, to), world(world), self(self)
        {
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override
        {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (object == self) return false;
            if (object->getUserPointer() &&
                world.GetCollisionResponse(self->getUserIndex(), object->getUserIndex()) == PhysicsIgnore)
                return false;
            return ClosestRayResultCallback::needsCollision(proxy);
        }
        const PhysicsWorld& world;
        const btCollisionObject* self;
    };

    const btTransform& transform = body.m_body->getWorldTransform();
    for (const auto& sensor : body.m_sensors) {
        // The start goes through the full transform and the line through the rotation only.
        const btVector3 from = transform * ToBt(sensor->m_start);
        const btVector3 line = transform.getBasis() * ToBt(sensor->m_line);
        const float length = line.length();
        sensor->m_worldStart = FromBt(from);
        sensor->m_worldUnit = length > 0 ? FromBt(line / length) : Vec3{};
        // Results are reset first, so a miss or a skipped line reports depth 0 and no body.
        sensor->m_depth = 0;
        sensor->m_detectBody = nullptr;
        // A zero, NaN or infinite length casts no ray.
        if (!(length > 0) || !std::isfinite(length)) continue;
        SensorRay ray(from, from + line, *this, body.m_body.get());
        m_world->rayTest(from, from + line, ray);
        if (!ray.hasHit()) continue;
        // Example: a line of length 2 that hits at fraction 0.75 reports depth 0.5.
        sensor->m_depth = length * (1.0f - ray.m_closestHitFraction);
        sensor->m_contact = FromBt(ray.m_hitPointWorld);
        btVector3 normal = ray.m_hitNormalWorld;
        if (normal.length2() > 0) normal.normalize();
        sensor->m_normal = FromBt(normal);
        // A terrain hit leaves the body null with a nonzero depth.
        sensor->m_detectBody = static_cast<PhysicsBody*>(ray.m_collisionObject->getUserPointer());
    }
}

void PhysicsWorld::RunPreTick(float timeStep)
{
    NoteFastBodies(timeStep);

    // Sensors first, so the controllers read this step's ground; their
    // forces count in this same step.
    for (std::size_t i = 0; i < m_controlled.size(); ++i) {
        PhysicsRigidBody& body = *m_controlled[i];
        if (!body.m_inWorld) continue;
        UpdateSensors(body);
        for (std::size_t c = 0; c < body.m_controllers.size(); ++c) {
            PhysicsController& controller = *body.m_controllers[c];
            // Period p gives a call, then p skipped steps. Example: p = 2 calls at steps 1, 4 and
            // 7.
            if (controller.m_countdown <= 0) {
                controller.m_callback->OnControllerStep(&controller, timeStep);
                controller.m_countdown = controller.m_period;
            } else {
                --controller.m_countdown;
            }
            const btVector3 force = ToBt(controller.m_force);
            const btVector3 torque = ToBt(controller.m_torque);
            // The stored force and torque are applied at every step, because the library clears
            // applied forces after each step. A non-finite value is skipped.
            if (std::isfinite(force.length2())) body.m_body->applyCentralForce(force);
            if (std::isfinite(torque.length2())) body.m_body->applyTorque(torque);
        }
    }
}

void PhysicsWorld::RemoveNonFinite()
{
    for (PhysicsBody* body : m_bodies) {
        if (!body->m_inWorld || body->IsAnimated()) continue;
        const btTransform& transform = body->m_body->getWorldTransform();
        const btVector3& origin = transform.getOrigin();
        const btQuaternion rotation = transform.getRotation();
        const btVector3& velocity = body->m_body->getLinearVelocity();
        // The sum is non-finite when any term is NaN or infinite, or when it overflows.
        const float sum = origin.x() + origin.y() + origin.z() + rotation.x() + rotation.y() + rotation.z() +
                          rotation.w() + velocity.x() + velocity.y() + velocity.z();
        // A pose gone non-finite would spread through every contact.
        if (!std::isfinite(sum)) body->RemoveFromWorld();
    }
}

void PhysicsWorld::ReportCollisions()
{
    // The list is rebuilt every step. Without a callback, nothing is collected.
    m_pairs.clear();
    if (!m_callback) return;
    const int manifolds = m_dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* manifold = m_dispatcher->getManifoldByIndexInternal(i);
        const auto* a = static_cast<PhysicsBody*>(manifold->getBody0()->getUserPointer());
        const auto* b = static_cast<PhysicsBody*>(manifold->getBody1()->getUserPointer());
        if (!a || !b) continue;
        // Only responses with the callback bit set, Callback and ImpulseAndCallback, are reported.
        if (!(GetCollisionResponse(a->m_collisionId, b->m_collisionId) & PhysicsCallback)) continue;
        bool touching = false;
        for (int p = 0; p < manifold->getNumContacts() && !touching; ++p)
            touching = manifold->getContactPoint(p).getDistance() <= TouchDistance;
        if (!touching) continue;
        PhysicsCollision pair{const_cast<PhysicsBody*>(a), const_cast<PhysicsBody*>(b)};
        // Pairs are compared in both orders, so several manifolds between the same two bodies
        // report once.
        const bool seen = std::any_of(m_pairs.begin(), m_pairs.end(), [&](const PhysicsCollision& c) {
            return (c.bodyA == pair.bodyA && c.bodyB == pair.bodyB) ||
                   (c.bodyA == pair.bodyB && c.bodyB == pair.bodyA);
        });
        if (!seen) m_pairs.push_back(pair);
    }
    // Collected first: the callback may change the world.
    for (std::size_t i = 0; i < m_pairs.size(); ++i)
        if (m_pairs[i].bodyA && m_pairs[i].bodyB) m_callback(m_pairs[i], m_callbackUser);
}

void PhysicsWorld::Advance()
{
    // One step of exactly the fixed length: no substeps, no interpolation.
    m_world->stepSimulation(m_stepTime, 0, m_stepTime);
    ++m_steps;
    // Non-finite bodies are removed before the report, so the callback does not see a body whose
    // state has gone non-finite.
    RemoveNonFinite();
    ReportCollisions();
}

}  // namespace plat
