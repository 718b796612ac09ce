/*
 * Runs a plasma bolt's life. Init reads the record, gives the mesh its material and builds the
 * quad. Clone copies a prototype into a new bolt and points ownMesh at the copy's own drawable.
 * Launch resets the distance and takes the homing flag. Each Update may steer the bolt, then
 * either moves it one step and rebuilds its camera-facing streak through BuildStreak, or on a hit
 * pushes, damages and makes the hit record. One static candidate list serves every bolt and is
 * refilled on each homing update.
 */
#include "game/CPSPlazma.h"

#include <cmath>

#include "core/CPGlobalTimer.h"
#include "game/ProjectileRules.h"
#include "platform/math/Matrix.h"
#include "Render/CPMaterialManager.h"
#include "scene/CPRenderObject.h"

namespace {

// The wedge's candidates, kept between updates so that no frame allocates.
std::vector<CPGameObject*> s_plazmaCandidates;

}  // namespace

using namespace ProjectileRules;

bool CPSPlazma::Init(const std::vector<std::string>& parameters)
{
    playerOwned = IsPlayerOwned(Param(parameters, 0));
    speed = ParamFloat(parameters, 1);
    damage = ParamFloat(parameters, 2);
    size = ParamFloat(parameters, 3);
    textureFile = Param(parameters, 4);
    effectFile = Param(parameters, 5);
    materialType = ParamInt(parameters, 6);
    // Indices 7 to 11 are skipped.
    hitRecord = Param(parameters, 12);

    // Without a material manager the mesh keeps whatever material it already had.
    if (g_materialManager) ownMesh->SetMaterial(g_materialManager->GetMaterial(materialType, effectFile, {textureFile}));
    // One coordinate pair for each of the four corners that BuildStreak later places.
    const float coordinates[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    BuildQuad(*ownMesh, coordinates);

    const bool sound = CPWeaponObject::Init(parameters);
    // Both the base Init and a positive speed are needed; a NaN speed also fails the test.
    return sound && speed > 0;
}

CPPtr<CPWeaponObject> CPSPlazma::Clone()
{
    CPPtr<CPSPlazma> copy = new CPSPlazma(GetName());
    CopyPrototypeFields(copy);
    copy->CopyFrom(this);
    copy->speed = speed;
    copy->damage = damage;
    copy->hitRecord = hitRecord;
    copy->playerOwned = playerOwned;
    copy->size = size;
    // The copy draws its own drawable, not the prototype's mesh. If that drawable is not a
    // CPRenderObject, ownMesh is null and BuildStreak does nothing.
    copy->ownMesh = dynamic_cast<CPRenderObject*>(copy->GetDrawable());
    return copy;
}

void CPSPlazma::Launch(const Vector3* position, const Vector3* launchDirection, float launchDamageOverride,
                       CPPtr<CPGameObject> owner, const float* speedReference, bool launchHoming)
{
    CPWeaponObject::Launch(position, launchDirection, launchDamageOverride, std::move(owner), speedReference,
                           launchHoming);
    // The range is counted from this launch, not from the object's last flight.
    distance = 0;
    guided = launchHoming;
}

void CPSPlazma::BuildStreak()
{
    if (!ownMesh) return;
    std::vector<CPVertex>& world = ownMesh->GetWorldVertices();
    // A mesh whose world corners are not exactly four is reset once; if it still lacks four, no
    // streak is built.
    if (world.size() != 4) ownMesh->ResetWorldVertices();
    if (world.size() != 4) return;
    const plat::Vec3 P = startPoint;
    const plat::Vec3 D = direction;
    Vector3 s;
    // Aimed through the eye, any side square to the flight will do.
    if (!Normalised(plat::Vec3Cross(D, plat::Vec3(CameraEye()) - P), s)) s = AnySide(direction);
    const float w = size;
    const plat::Vec3 along = D * w;
    const plat::Vec3 across = plat::Vec3(s) * (w / 2);
    world[0].position = P - along + across;
    world[1].position = P + along + across;
    world[2].position = P + along - across;
    world[3].position = P - along - across;
    // The mesh keeps these world corners only while the bounds are marked
    // stale.
    m_boundsValid = false;
}

bool CPSPlazma::Update()
{
    // The launch turned the object: its matrices first, so that the weapons
    // system's pass does not later overwrite the streak.
    if (m_dirty) UpdateTransform();
    const float dt = g_frameTime;
    // The enemies' shots never turn.
    if (guided && playerOwned) {
        // Refills the shared candidate list for this bolt's position and heading.
        FindInWedge(startPoint, direction, WedgeAngle, s_plazmaCandidates);
        if (CPGameObject* target = NearestTarget(s_plazmaCandidates, startPoint))
            TurnToward(direction, startPoint, target->GetPosition(), TurnRate, dt);
    }

    const float step = dt * speed;
    // The distance grows before the ray test, so the last step counts toward the range.
    distance += step;

    RayQuery query;
    // The ray reaches three steps ahead. At speed 30 and a frame of 0.02 s the step is 0.6 and the
    // ray 1.8. On a miss the bolt moves one step. At that speed a player's bolt passes 15 units
    // after about 0.5 s and ends.
    if (!LevelRayStep(query, startPoint, direction, 3 * step, playerOwned)) {
        startPoint = plat::Vec3(startPoint) + plat::Vec3(direction) * step;
        BuildStreak();
        return !(distance > (playerOwned ? PlayerRange : EnemyRange));
    }

    const Vector3 impulse = plat::Vec3(direction) * PushStrength;
    PushHit(query, playerOwned, impulse);
    DamageHit(query, playerOwned, damage);
    // The hit record gets the launch's damage override, not the bolt's own damage. A hit always
    // ends the bolt where it stands.
    CreateHitRecord(hitRecord, query.end, query.plane, damageOverride);
    return false;
}

void CPSPlazma::ListCreatedRecords(std::vector<std::string>& records) const
{
    // The hit record is the only record this bolt can create.
    records.push_back(hitRecord);
}
