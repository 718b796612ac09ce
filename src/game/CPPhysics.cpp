/*
 * Runs the level's physics world and keeps game objects in step with it. CreateWorld makes the
 * simulator with gravity, a scenery material and the responses between collision groups, then
 * bakes the queued level meshes into one terrain. CreateBody and AddBody give a game object's
 * physics data an animated body when its mass is negative and a rigid one otherwise, and record
 * the data as a holder of this world's handles. Update advances the simulator in fixed steps of
 * scaled frame time, frees removed bodies after a countdown, then copies rigid-body poses back
 * into the moving objects. RemoveBody parks a body far below and frees it later, while ReleaseData
 * and DestroyWorld free at once and clear the handles of every data and car first, so none keeps a
 * pointer into a freed world.
 */
#include "game/CPPhysics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "files/StringUtils.h"
#include "core/CPLog.h"
#include "game/CPCar.h"
#include "game/CPGameObject.h"
#include "game/CPPhysicData.h"
#include "platform/math/Matrix.h"
#include "platform/physics/PhysicsWorld.h"
#include "Render/CPVertex.h"
#include "scene/CPDrawable.h"
#include "scene/CPRenderObject.h"

// The one instance GetPhysics returns; the constructor sets it and the destructor clears it only
// if it still points here.
CPPhysics* CPPhysics::s_instance = nullptr;

CPPhysics* GetPhysics()
{
    return CPPhysics::s_instance;
}

namespace {

// Without a global timer the physics counts as running.
bool TimerStopped()
{
    CPGlobalTimer* timer = CPGlobalTimer::Get();
    return timer && timer->IsStopped();
}

// Terrain and animated shapes slide and bounce.
constexpr int SceneryMaterial = 2;

}  // namespace

CPPhysics::CPPhysics()
{
    // The newest CPPhysics becomes the global one; an earlier one is no longer returned by
    // GetPhysics.
    s_instance = this;
}

CPPhysics::~CPPhysics()
{
    DestroyWorld();
    // Cars forget their handles here too, so registered cars end up holding none even when no
    // world existed, and the set is emptied.
    for (CPCar* car : m_cars) car->ForgetHandles();
    m_cars.clear();
    if (s_instance == this) s_instance = nullptr;
}

void CPPhysics::AddLevelMesh(CPPtr<CPDrawable> mesh)
{
    // Null meshes are not queued, so BuildTerrainMesh can call through every queued mesh without a
    // check.
    if (mesh) levelMeshes.push_back(mesh);
}

void CPPhysics::CreateWorld()
{
    // A world left over would keep handles that the new one never gave.
    if (simulator) {
        // DestroyWorld clears the mesh queue, so the meshes queued for the new terrain are moved
        // aside and put back after it.
        std::vector<CPPtr<CPDrawable>> meshes = std::move(levelMeshes);
        DestroyWorld();
        levelMeshes = std::move(meshes);
    }

    // Gravity points down z, the height axis; each Advance moves the world on by one StepTime.
    simulator = std::make_unique<plat::PhysicsWorld>(plat::Vec3{0, 0, -25.8f}, StepTime);
    // Index 2 is the material BuildTerrainMesh gives the terrain and CreateBody gives the shapes
    // of animated bodies.
    simulator->SetMaterial(SceneryMaterial, 0.0f, 1.0f);
    // The world calls the static thunk with this object as its context, and the thunk forwards to
    // OnCollision.
    simulator->SetCollisionCallback(&CPPhysics::CollisionThunk, this);

    // 1 rigid bodies, 2 the player, 3 glass and stage objects, 4 dead enemies.
    simulator->SetCollisionResponse(1, 2, plat::PhysicsImpulseAndCallback);
    // Ordinary rigid bodies pass through group 3 while the player is pushed by it and reported;
    // group 4 is ignored by each of the other three groups.
    simulator->SetCollisionResponse(1, 3, plat::PhysicsIgnore);
    simulator->SetCollisionResponse(3, 2, plat::PhysicsImpulseAndCallback);
    simulator->SetCollisionResponse(1, 4, plat::PhysicsIgnore);
    simulator->SetCollisionResponse(2, 4, plat::PhysicsIgnore);
    simulator->SetCollisionResponse(3, 4, plat::PhysicsIgnore);

    // Built last because it needs the simulator made above.
    BuildTerrainMesh();
}

// Two passes over the queue: the first sums the counts to reserve space, the second gathers each
// mesh's vertices in world space and its triangles offset by the vertices gathered before it; a
// first mesh of 4 vertices puts the second mesh's index 0 at 4.
void CPPhysics::BuildTerrainMesh()
{
    std::size_t vertexTotal = 0, indexTotal = 0;
    for (const CPPtr<CPDrawable>& mesh : levelMeshes) {
        // A negative count adds nothing.
        vertexTotal += static_cast<std::size_t>(std::max(mesh->GetVertexCount(), 0));
        indexTotal += static_cast<std::size_t>(std::max(mesh->GetIndexCount(), 0));
    }

    std::vector<plat::Vec3> vertices;
    std::vector<std::uint32_t> triangles;
    vertices.reserve(vertexTotal);
    // Rounded down to whole triangles: 7 indices reserve 6.
    triangles.reserve(indexTotal / 3 * 3);
    std::vector<CPVertex> meshVertices;
    std::vector<std::uint16_t> meshIndices;
    for (const CPPtr<CPDrawable>& mesh : levelMeshes) {
        const int vertexCount = mesh->GetVertexCount();
        const int indexCount = mesh->GetIndexCount();
        // A mesh without vertices adds no vertices and no triangles.
        if (vertexCount <= 0) continue;
        if (auto* part = dynamic_cast<CPRenderObject*>(mesh.Get())) {
            // A loaded part: baked ones fill nothing, and a fill is already
            // in world space; its own vertices are in its owner's.
            meshVertices = part->GetLocalVertices();
            meshIndices = part->GetIndices();
        } else {
            // Other drawables fill zeroed buffers of the sizes they report, with their vertex
            // numbering starting at 0.
            meshVertices.assign(static_cast<std::size_t>(vertexCount), CPVertex{});
            meshIndices.assign(static_cast<std::size_t>(std::max(indexCount, 0)), 0);
            mesh->Fill(meshVertices.data(), meshIndices.data(), 0);
        }

        // The owner's world matrix places the vertices; a mesh without an owner is taken as
        // already in world space.
        const plat::Matrix world =
            mesh->GetOwner() ? mesh->GetOwner()->GetWorldMatrix() : plat::MatrixIdentity();
        const auto base = static_cast<std::uint32_t>(vertices.size());
        for (const CPVertex& vertex : meshVertices)
            vertices.push_back(plat::Vec3TransformCoord(vertex.position, world));
        // Only whole triangles are copied; one or two trailing indices are dropped.
        for (std::size_t i = 0; i + 2 < meshIndices.size(); i += 3)
            for (std::size_t k = 0; k < 3; ++k) triangles.push_back(base + meshIndices[i + k]);
    }
    // The queue empties whether or not the terrain is accepted, so a later CreateWorld bakes only
    // meshes added after this.
    levelMeshes.clear();

    // No mesh, no terrain: the kit cannot build an empty one.
    if (!simulator->SetTerrainMesh(std::move(vertices), std::move(triangles), SceneryMaterial) &&
        vertexTotal > 0)
        GetLog()->Write(0, "The level mesh could not become terrain (%zu vertices, %zu indices)\n",
                        vertexTotal, indexTotal);
}

void CPPhysics::DestroyWorld()
{
    // The handles are forgotten before the simulator is reset; without a world the moving set, the
    // mesh queue and the pending frees are still cleared.
    if (simulator) {
        // Every handle the world gave goes with it.
        for (CPPhysicData* data : m_bodyHolders) data->ForgetHandles();
        m_bodyHolders.clear();
        for (CPCar* car : m_cars) car->ForgetHandles();
        simulator.reset();
    }
    movingObjects.clear();
    levelMeshes.clear();
    // Pending frees name bodies of the world just freed, so they are dropped rather than freed.
    delayedFrees.clear();
}

void CPPhysics::Update()
{
    if (TimerStopped() || !simulator) return;

    // Game time is scaled by 1.5 and the last update's leftover is added: a frame of 1/60 s gives
    // 0.025 s, which is three steps of 1/150 s with 0.005 s carried over.
    float t = g_frameTime * 1.5f + timeRemainder;
    // A zero, negative or NaN total skips the update and keeps the old remainder.
    if (!(t > 0)) return;
    int steps = 0;
    while (t >= StepTime) {
        // At the cap every whole step still owed is counted as dropped and removed, so only the
        // part below one step is carried: with 0.1 s left, 15 steps are dropped.
        if (steps == MaxStepsPerUpdate) {
            const float dropped = std::floor(t / StepTime);
            m_droppedSteps += static_cast<std::uint64_t>(dropped);
            GetLog()->Write(0, "Physics fell behind: %.0f steps dropped\n", dropped);
            t -= dropped * StepTime;
            break;
        }
        simulator->Advance();
        t -= StepTime;
        ++steps;
    }
    timeRemainder = t;

    // Each pending free counts down once per update that gets this far; starting at 4, the body is
    // freed on the fifth such update, when the count goes below zero.
    for (auto it = delayedFrees.begin(); it != delayedFrees.end();) {
        if (--it->countdown < 0) {
            if (it->rigidBody)
                simulator->FreeBody(it->rigidBody);
            else
                simulator->FreeBody(it->animatedBody);
            it = delayedFrees.erase(it);
        } else {
            ++it;
        }
    }

    // Poses are copied after stepping, so objects show this update's simulation.
    SyncObjects();
}

bool CPPhysics::Start()
{
    if (!CPTask::Start()) return false;
    // A new start re-arms Stop, so the next stop destroys the world again.
    m_stopSeen = false;
    return true;
}

void CPPhysics::Stop()
{
    // The kernel stops a task it finds killed once more: by then the world
    // may be a new level's.
    if (m_stopSeen) return;
    // Set before destroying, so a repeated stop meets the flag and leaves a later world alone.
    m_stopSeen = true;
    DestroyWorld();
    CPTask::Stop();
}

void CPPhysics::CreateBody(CPPtr<CPPhysicData> data, const Vector3& position, const plat::Quaternion& rotation,
                           bool active)
{
    // Outside a BuildScope nothing is built while the timer is stopped; then the data keeps no
    // body and AddBody names none.
    if (!data || (TimerStopped() && !m_building) || !simulator) return;
    // A second body would leave the first in the world with no one to free it.
    if (data->rigidBody || data->animatedBody) return;

    // Each record gets a geometry, and keeps its pointer, before its values are checked, so a
    // skipped record still holds a handle to a shapeless geometry.
    auto makeGeometries = [&](plat::PhysicsBody& body, bool scenery) {
        for (PhysicGeometry& record : data->geometries) {
            plat::PhysicsGeometry* geometry = body.AddGeometry();
            record.geometry = geometry;
            // The stored quaternion is the conjugate of the shape's turn.
            const plat::Quaternion turn{-record.rotation[0], -record.rotation[1], -record.rotation[2],
                                        record.rotation[3]};
            const plat::Vec3 place{record.position[0], record.position[1], record.position[2]};
            // A garbled record (a mass that is no number) makes no shape.
            if (!std::isfinite(record.mass)) continue;
            // Shape 0 is a box of three sizes, 1 a cylinder with sizeZ as its length; any other
            // shape gets no size, no transform and no material.
            if (record.shape == 0)
                geometry->SetBoxSize(record.sizeX, record.sizeY, record.sizeZ);
            else if (record.shape == 1)
                geometry->SetCylinder(record.diameter, record.sizeZ);
            else
                continue;
            geometry->SetTransform(place, turn);
            // Only animated bodies' shapes take the scenery material.
            if (scenery) geometry->SetMaterialIndex(SceneryMaterial);
        }
    };

    // A negative mass makes an animated body, placed from the given pose with the data's own
    // collision id; a rigid body is not placed here but takes collision id 1, and
    // CPPhysicData::InitRigidBody later sets its pose from the owner.
    if (data->mass < 0) {
        plat::PhysicsAnimatedBody* body = simulator->CreateAnimatedBody();
        data->animatedBody = body;
        makeGeometries(*body, true);
        body->SetCollisionId(data->animatedCollisionId);
        body->UpdateBoundingInfo();
        body->SetPosition(plat::Vec3(position));
        body->SetRotation(rotation);
    } else {
        // A rigid particle is an ordinary rigid body here.
        plat::PhysicsRigidBody* body = simulator->CreateRigidBody();
        data->rigidBody = body;
        makeGeometries(*body, false);
        body->SetCollisionId(1);
        body->UpdateBoundingInfo();
        // Only recorded on the data; the body's own active state is left as the world made it.
        data->bodyActive = active;
    }
    // Recorded so DestroyWorld and ReleaseData can reach its handles.
    m_bodyHolders.insert(data.Get());
}

// The body's user data becomes the object pointer, which OnCollision reads back to recognise the
// player.
void CPPhysics::AddBody(CPPtr<CPGameObject> object, bool active)
{
    if (!object) return;
    CPPtr<CPPhysicData> data = object->GetPhysicData();
    if (!data) return;
    CreateBody(data, object->GetPosition(), object->GetRotation(), active);
    // No body while the timer is stopped: nothing to name.
    if (data->animatedBody)
        data->animatedBody->SetUserData(object.Get());
    else if (data->rigidBody)
        data->rigidBody->SetUserData(object.Get());
}

// The body is not freed now: it is queued with a countdown of 4 updates, moved to a parking spot
// far below, and loses its user data, so a collision in the meantime finds no object.
void CPPhysics::RemoveBody(CPPtr<CPPhysicData> data)
{
    if (!data) return;
    const plat::Vec3 parking{0, 0, parkingHeight};
    if (data->rigidBody) {
        // Cars built on this body forget their handles before it goes.
        ForgetCarsOf(data->rigidBody);
        delayedFrees.push_back({data->rigidBody, nullptr, 4});
        data->rigidBody->SetPosition(parking);
        data->rigidBody->Active(false);
        // Its owner may go before the body is freed.
        data->rigidBody->SetUserData(nullptr);
        data->rigidBody = nullptr;
        // The controller was added to the rigid body and goes with it.
        data->controller = nullptr;
    } else if (data->animatedBody) {
        delayedFrees.push_back({nullptr, data->animatedBody, 4});
        data->animatedBody->SetPosition(parking);
        data->animatedBody->SetUserData(nullptr);
        data->animatedBody = nullptr;
    }
    // Only when neither handle remains does the data drop its geometry pointers and leave the
    // holders; a data holding both kinds keeps its animated body and its place.
    if (!data->rigidBody && !data->animatedBody) {
        for (PhysicGeometry& geometry : data->geometries) geometry.geometry = nullptr;
        m_bodyHolders.erase(data.Get());
    }
    // Each removal parks the next body 500 lower so parked bodies stay apart: -1000, -1500 and so
    // on, until the 199th removal reaches -100500 and the height starts again at -1000.
    parkingHeight -= 500.0f;
    if (parkingHeight < -100000.0f) parkingHeight = -1000.0f;
}

// The body is freed at once, not through the delayed queue, because the data is going; it is freed
// only when a world exists and the data is one of its holders, and otherwise only the handles are
// cleared.
void CPPhysics::ReleaseData(CPPhysicData* data)
{
    if (!data) return;
    if (data->owner) movingObjects.erase(data->owner);
    // Cleared so later collisions do not reach a released player.
    if (data->owner == m_player) m_player = nullptr;
    if (simulator && m_bodyHolders.count(data)) {
        if (data->rigidBody) {
            ForgetCarsOf(data->rigidBody);
            simulator->FreeBody(data->rigidBody);
        }
        if (data->animatedBody) simulator->FreeBody(data->animatedBody);
    }
    m_bodyHolders.erase(data);
    data->ForgetHandles();
}

void CPPhysics::RegisterCar(CPCar* car)
{
    m_cars.insert(car);
}

void CPPhysics::UnregisterCar(CPCar* car)
{
    m_cars.erase(car);
}

// Each registered car whose body matches loses its handles.
void CPPhysics::ForgetCarsOf(plat::PhysicsRigidBody* body)
{
    for (CPCar* car : m_cars)
        if (car->GetBody() == body) car->ForgetHandles();
}

void CPPhysics::AddObject(CPPtr<CPGameObject> object)
{
    // The object joins the moving set even without a body; SyncObjects passes over it until it has
    // a rigid body.
    if ((TimerStopped() && !m_building) || !object) return;
    CPPtr<CPPhysicData> data = object->GetPhysicData();
    if (!data) return;
    movingObjects.insert(object.Get());
    data->bodyActive = true;
}

void CPPhysics::RemoveObject(CPPtr<CPGameObject> object)
{
    if (!object) return;
    CPPtr<CPPhysicData> data = object->GetPhysicData();
    if (!data) return;
    movingObjects.erase(object.Get());
    data->bodyActive = false;
    // The body is switched off only when it is on, and stays in the world.
    if (data->rigidBody) {
        if (data->rigidBody->IsActive()) data->rigidBody->Active(false);
    } else if (data->animatedBody) {
        if (data->animatedBody->IsActive()) data->animatedBody->Active(false);
    }
}

void CPPhysics::SyncObjects()
{
    // Objects with an animated body stay in the set but are never moved from it.
    for (CPGameObject* object : movingObjects) {
        CPPhysicData* data = object->GetPhysicData().Get();
        // Members without a rigid body have nothing to follow.
        if (!data || !data->rigidBody) continue;
        const plat::Vec3 position = data->rigidBody->GetPosition();
        const plat::Quaternion rotation = data->rigidBody->GetRotation();
        // A body gone non-finite has left the world; its object stays put.
        if (!std::isfinite(position.x + position.y + position.z + rotation.x + rotation.y + rotation.z +
                           rotation.w))
            continue;
        // A body at rest leaves its object as the last sync made it.
        const Vector3& current = object->GetPosition();
        const plat::Quaternion& turn = object->GetRotation();
        // The copy and the transform update are skipped only for an object that is clean, has
        // valid bounds and already holds exactly the body's pose.
        if (!object->IsDirty() && object->IsBoundsValid() && current.x == position.x &&
            current.y == position.y && current.z == position.z && turn.x == rotation.x && turn.y == rotation.y &&
            turn.z == rotation.z && turn.w == rotation.w)
            continue;
        object->SetPosition(position);
        object->SetRotation(rotation);
        object->UpdateTransform();
    }
}

RamDamage CPPhysics::RamFor(float speed)
{
    // Above 15 the damage grows with speed, 30 giving 2; above 5 up to 15 it is a fixed 6 marked
    // moderate, so 10 gives 6; at 5 or less there is no hit.
    if (speed > 15.0f) return {true, speed * (1.0f / 15.0f), false};
    if (speed > 5.0f) return {true, 6.0f, true};
    return {};
}

void CPPhysics::CollisionThunk(const plat::PhysicsCollision& collision, void* self)
{
    // The context pointer is the CPPhysics given to SetCollisionCallback.
    static_cast<CPPhysics*>(self)->OnCollision(collision);
}

void CPPhysics::OnCollision(const plat::PhysicsCollision& collision)
{
    // Only collisions between the player's body and a body carrying an object go further.
    if (!m_player || !collision.bodyA || !collision.bodyB) return;
    auto* objectA = static_cast<CPGameObject*>(collision.bodyA->GetUserData());
    auto* objectB = static_cast<CPGameObject*>(collision.bodyB->GetUserData());
    plat::PhysicsBody* otherBody;
    CPGameObject* other;
    if (objectA == m_player) {
        otherBody = collision.bodyB;
        other = objectB;
    } else if (objectB == m_player) {
        otherBody = collision.bodyA;
        other = objectA;
    } else {
        return;
    }
    if (!other) return;

    CPPtr<CPPhysicData> otherData = other->GetPhysicData();
    // With the flag off, a later InitRigidBody of the other object adds no controller to its body.
    if (otherData) otherData->addController = false;

    CPPtr<CPPhysicData> playerData = m_player->GetPhysicData();
    if (playerData && playerData->rigidBody && other->GetAIEntity()) {
        const plat::Vec3 v = playerData->rigidBody->GetVelocity();
        const float square = v.x * v.x + v.y * v.y + v.z * v.z;
        // Very small squared speeds count as zero and skip the square root.
        const RamDamage ram = RamFor(square < 1e-6f ? 0.0f : std::sqrt(square));
        if (ram.hit) {
            const Vector3& at = other->GetPosition();
            const Vector3& from = m_player->GetPosition();
            // The direction handed to Damage points from the hit object toward the player.
            const Vector3 away{from.x - at.x, from.y - at.y, from.z - at.z};
            other->Damage(at, away, ram.amount, false, false, ram.moderate);
        }
    }

    // A barrier or stage object met near the checkpoint: the interface
    // tells the player what opens the way.
    if (otherBody->GetCollisionId() == 3 && m_checkpointWatch) {
        // Squared distances are compared, so the hint comes within about 14.1 units of the
        // checkpoint.
        if (CPGameObject* checkpoint = m_checkpointWatch->GetCurrentCheckpointObject()) {
            const Vector3& c = checkpoint->GetPosition();
            const Vector3& p = m_player->GetPosition();
            const float dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
            if (dx * dx + dy * dy + dz * dz <= 200.0f) m_checkpointWatch->SetMissionTextPending();
        }
    }
}

void CPPhysics::AttachCar(CPPtr<CPGameObject> vehicle, const std::string& who, const std::string& modelFile)
{
    if (!vehicle) return;
    CPPtr<CPPhysicData> data = vehicle->GetPhysicData();
    std::string missing;
    // The rigid body is checked first and the wheels then in CPCar::WheelNames order, so the log
    // names only the first thing missing.
    if (!data || data->mass < 0 || data->animatedBody)
        missing = "rigid body";
    for (const char* wheel : CPCar::WheelNames)
        if (missing.empty() && !vehicle->GetChild(wheel)) missing = std::string("wheel \"") + wheel + "\"";
    if (!missing.empty()) {
        // The message names the model file only when one is given.
        const std::string whose = modelFile.empty() ? "it" : "its model " + NameForMessage(modelFile);
        GetLog()->Write(0, "%s gets no car: %s has no %s, so it cannot drive\n",
                        who.empty() ? NameForMessage(vehicle->GetName()).c_str() : who.c_str(), whose.c_str(),
                        missing.c_str());
        return;
    }
    // The car holds the vehicle as a raw pointer; the vehicle keeps the car through SetCar.
    CPPtr<CPCar> car = new CPCar(vehicle.Get());
    vehicle->SetCar(car);
    // Without a body yet (the timer is stopped) the body's creation sets it up.
    car->Setup();
}

void CPPhysics::SetCarControls(CPPtr<CPGameObject> vehicle, float throttle, float steering)
{
    // A vehicle without a car ignores the controls.
    if (!vehicle || !vehicle->GetCar()) return;
    vehicle->GetCar()->SetControls(throttle, steering);
}
