#include "game/CPMine.h"

#include "core/CPGlobalTimer.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPPhysics.h"
#include "game/CPWeaponsSystem.h"
#include "platform/math/Matrix.h"
#include "platform/physics/PhysicsBody.h"
#include "Render/CPRender.h"
#include "Render/CPRenderBlock.h"
#include "scene/CPModelLoader.h"

namespace {

// A body slower than this, in units a second, lies still; one that lies
// still this long, in seconds, has come to rest.
constexpr float kStillSpeed = 0.5f;
constexpr float kRestTime = 0.2f;

}  // namespace

bool CPMine::Init(const std::vector<std::string>& parameters)
{
    const CPGameData* data = GetGameData();
    const MineInfo* record = data ? data->FindMine(GetName()) : nullptr;
    if (!record) return false;
    info = *record;

    if (CPPtr<CPGameObject> model = LoadModelAnyway(GetName() + ".rdf", 20)) CopyFrom(model);
    // A body the physics can throw: shapes and a mass (none stands still,
    // below 0 is animated).
    const CPPtr<CPPhysicData> body = GetPhysicData();
    if (!body || !(body->mass > 0) || body->geometries.empty()) return false;

    explosionRecord = Param(parameters, 0);
    lifetime = ParamFloat(parameters, 1);
    timed = Param(parameters, 2) == "timer";
    return CPWeaponObject::Init(parameters);
}

CPPtr<CPWeaponObject> CPMine::Clone()
{
    CPPtr<CPMine> copy = new CPMine(GetName());
    CopyPrototypeFields(copy);
    copy->CopyFrom(this);
    copy->info = info;
    copy->explosionRecord = explosionRecord;
    copy->lifetime = lifetime;
    copy->timed = timed;
    return copy;
}

void CPMine::Launch(const Vector3* position, const Vector3* direction, float damageOverride, CPPtr<CPGameObject> owner,
                    const float* speedReference, bool homing)
{
    (void)damageOverride;
    (void)owner;
    (void)speedReference;
    (void)homing;
    const Vector3 p = position ? *position : m_position;
    SetPosition(p);
    SetRotation(plat::QuaternionIdentity());
    UpdateTransform();
    age = 0;
    stillTime = 0;
    resting = false;

    CPPhysics* physics = GetPhysics();
    if (!physics || !m_physicData) return;
    {
        // A mine dropped while the frame timer stands still still gets its
        // body, to lie there once time runs again.
        CPPhysics::BuildScope building(*physics);
        m_physicData->CreateBody();
        physics->AddObject(this);
    }
    if (m_physicData->rigidBody && direction) {
        const plat::Vec3 d = *direction;
        m_physicData->rigidBody->ApplyImpulse(d * 15.0f, p);
    }
}

void CPMine::Retire()
{
    if (!m_physicData) return;
    m_physicData->DestroyBody();
    if (CPPhysics* physics = GetPhysics()) physics->RemoveObject(this);
}

void CPMine::WatchRest()
{
    const plat::PhysicsRigidBody* body = m_physicData ? m_physicData->rigidBody : nullptr;
    // Without a body the mine lies where it was put.
    if (!body) {
        resting = true;
        return;
    }
    const plat::Vec3 v = body->GetVelocity();
    if (v.x * v.x + v.y * v.y + v.z * v.z < kStillSpeed * kStillSpeed)
        stillTime += g_frameTime;
    else
        stillTime = 0;
    resting = stillTime >= kRestTime;
}

void CPMine::GoOff(const Vector3& direction, float damage)
{
    const Vector3 at = m_position;
    if (CPWeaponsSystem* weapons = GetWeaponsSystem())
        weapons->Create(explosionRecord, &at, &direction, damage, {}, nullptr, false);
}

bool CPMine::Update()
{
    // Expiry reads the age before this update adds to it.
    if (age >= lifetime) {
        if (timed) GoOff({0, 0, 1}, -1);
        Retire();
        return false;
    }
    age += g_frameTime;

    // Its shadow, as the level draws those of its meshes.
    if (CPRender* render = g_render) {
        if (CPPtr<CPRenderBlock> block = render->GetRenderBlock())
            block->AddSingleObjectWithMaterial(GetShadowMaterial(), this);
    }

    if (!resting) WatchRest();
    CPLevel* level = GetLevel();
    if (!level || !resting) return true;
    CPLevel::ObjectList nearby;
    level->CollectObjectsInSphere(m_position, info.triggerRadius, nearby, false, false, false);
    for (const CPPtr<CPGameObject>& object : nearby) {
        if (!object->GetAIEntity()) continue;
        GoOff({0, 0, 5}, damageOverride);
        Retire();
        return false;
    }
    return true;
}

void CPMine::ListCreatedRecords(std::vector<std::string>& records) const
{
    records.push_back(explosionRecord);
}
