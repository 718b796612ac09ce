/*
 * Flies a rail shot as a flat quad whose head runs ahead along its direction while its tail
 * follows at a twentieth of the head's pace. Init reads the record and builds the quad. Launch
 * resets the distances, makes the direction a unit vector and puts both ends at the start point.
 * Each Update in state 0 ray-tests the head's step for this frame. A hit damages whatever owns the
 * surface and spawns the impact record, and the shot keeps flying. Once the head passes Range,
 * state 1 stops the head, lets the tail catch up and shrinks the texture's u at the head; the shot
 * ends when the tail arrives.
 */
#include "game/CPGauss.h"

#include <cmath>

#include "core/CPGlobalTimer.h"
#include "game/CPLevel.h"
#include "game/CPWeaponsSystem.h"
#include "game/ProjectileRules.h"
#include "platform/math/Matrix.h"
#include "Render/CPMaterialManager.h"
#include "scene/CPRenderObject.h"

using ProjectileRules::Normalised;

bool CPGauss::Init(const std::vector<std::string>& parameters)
{
    // Any first parameter other than "enemy" makes a player shot. Player shots use CrossRay, which
    // does not test the player. Enemy shots use CrossRayEx, which does.
    playerShot = Param(parameters, 0) != "enemy";
    speed = ParamFloat(parameters, 1);
    damage = ParamFloat(parameters, 2);
    halfWidth = ParamFloat(parameters, 3);
    texture = Param(parameters, 4);
    effect = Param(parameters, 5);
    materialType = ParamInt(parameters, 6);
    impactRecord = Param(parameters, 7);

    beam = new CPRenderObject();
    SetDrawable(beam, DrawableMesh);
    // Without a material manager the quad keeps no material of its own.
    if (g_materialManager) beam->SetMaterial(g_materialManager->GetMaterial(materialType, effect, {texture}));
    // Texture corners in the vertex order RebuildBeam writes (tail+s, head+s, head-s, tail-s). The
    // two head corners carry u = 1, which SetFade later rewrites.
    const float coordinates[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    BuildQuad(*beam, coordinates);

    // The base Init runs after the beam is the drawable. Its result (the launch sound, per the
    // header) must succeed, and the speed must be positive and finite; a NaN speed fails too.
    const bool sound = CPWeaponObject::Init(parameters);
    return sound && speed > 0 && std::isfinite(speed);
}

CPPtr<CPWeaponObject> CPGauss::Clone()
{
    // Texture, effect and material type are not carried over: the copy keeps whatever CopyFrom
    // gave it.
    CPPtr<CPGauss> copy = new CPGauss(GetName());
    CopyPrototypeFields(copy);
    copy->CopyFrom(this);
    copy->speed = speed;
    copy->damage = damage;
    copy->impactRecord = impactRecord;
    copy->playerShot = playerShot;
    copy->halfWidth = halfWidth;
    // The beam is read from the copy's own drawable so the copy writes its own vertices. If that
    // drawable is not a CPRenderObject, the pointer is null and every beam method returns at once.
    copy->beam = dynamic_cast<CPRenderObject*>(copy->GetDrawable());
    return copy;
}

void CPGauss::SetFade(float u)
{
    if (!beam) return;
    std::vector<CPVertex>& world = beam->GetWorldVertices();
    // Fewer than four world vertices means no quad to fade.
    if (world.size() < 4) return;
    // Only the head corners change. u = 1 shows the whole texture, and smaller values show only
    // its tail-side part.
    world[1].tu = u;
    world[2].tu = u;
}

void CPGauss::Launch(const Vector3* position, const Vector3* launchDirection, float damageOverride,
                     CPPtr<CPGameObject> owner, const float* speedReference, bool launchHoming)
{
    // Reset before the base launch so a reused shot starts with a zero-length beam.
    length = 0;
    tailDistance = 0;
    CPWeaponObject::Launch(position, launchDirection, damageOverride, std::move(owner), speedReference, launchHoming);
    // The ray tests want a unit direction.
    Normalised(direction, direction);
    // Head and tail coincide, so the first RebuildBeam finds no length and falls back to AnySide.
    tailPoint = startPoint;
    state = 0;
    // A negative override keeps the damage from Init.
    if (damageOverride >= 0) damage = damageOverride;
    // Restores the world copy if its vertex count no longer matches the mesh's.
    if (beam && beam->GetWorldVertices().size() != beam->GetLocalVertices().size()) beam->ResetWorldVertices();
    SetFade(1.0f);
}

void CPGauss::RebuildBeam()
{
    if (!beam) return;
    std::vector<CPVertex>& world = beam->GetWorldVertices();
    if (world.size() < 4) return;
    // The side is square both to the beam and to the line from the tail to the eye, so the quad
    // turns its face to the camera.
    const plat::Vec3 eye = ProjectileRules::CameraEye();
    const plat::Vec3 head = startPoint;
    const plat::Vec3 tail = tailPoint;
    Vector3 side;
    // Seen end-on, or no length yet: any side square to the flight.
    if (!Normalised(plat::Vec3Cross(head - tail, eye - tail), side)) side = ProjectileRules::AnySide(direction);
    // Each corner sits halfWidth off the axis, making the quad 2·halfWidth wide.
    const plat::Vec3 s = plat::Vec3(side) * halfWidth;
    world[0].position = tail + s;
    world[1].position = head + s;
    world[2].position = head - s;
    world[3].position = tail - s;
    // The corners moved, so the bounds must be recomputed.
    m_boundsValid = false;
}

bool CPGauss::Update()
{
    // The launch turned the object: its matrices now, or the weapons
    // system's pass would rebuild them after the beam is written and the
    // first frame would draw the mesh's own corners instead.
    if (m_dirty) UpdateTransform();
    const float dt = g_frameTime;
    const plat::Vec3 d = direction;
    if (state == 0) {
        // Example: speed 200 at dt 0.02 gives a step of 4; the tail then moves 0.2 and the beam
        // grows by 3.8.
        const float dist = dt * speed;
        RayQuery query;
        query.origin = startPoint;
        query.direction = direction;
        query.length = dist;
        CPLevel* level = GetLevel();
        bool hit = false;
        // With no level loaded nothing is ever hit.
        if (level) hit = playerShot ? level->CrossRay(query) : level->CrossRayEx(query, true);
        if (!hit) {
            length += dist;
            tailDistance += 0.05f * dist;
            startPoint = plat::Vec3(startPoint) + d * dist;
            tailPoint = plat::Vec3(tailPoint) + d * (0.05f * dist);
            RebuildBeam();
            // Range is 150. The impact record spawns once at the head, with an up normal, as
            // fading starts.
            if (length > Range) {
                state = 1;
                // fadeLength is the beam's length when fading starts; state 1 divides by it.
                fadeLength = length - tailDistance;
                if (CPWeaponsSystem* weapons = GetWeaponsSystem()) {
                    const Vector3 up{0, 0, 1};
                    weapons->Create(impactRecord, &startPoint, &up, -1, {}, nullptr, false);
                }
            }
            return true;
        }
        // The hit step is query.length as the ray test left it.
        const float h = query.length;
        fadeLength = length - tailDistance;
        length += h;
        tailDistance += 0.05f * h;
        // The head moves 0.01 past the hit so the next frame's ray does not start on the same
        // surface.
        startPoint = plat::Vec3(startPoint) + d * (h + 0.01f);
        tailPoint = plat::Vec3(tailPoint) + d * (0.05f * h);
        RebuildBeam();
        // A hit on a top or bottom face pushes nowhere.
        Vector3 push{0, 0, 0};
        Normalised(Vector3{query.plane.a, query.plane.b, 0}, push);
        // Damage lands at the ray's end point, pushed along the surface's horizontal normal.
        if (query.hitOwner) query.hitOwner->Damage(query.end, push, damage, false, false, false);
        if (CPWeaponsSystem* weapons = GetWeaponsSystem()) {
            const Vector3 normal{query.plane.a, query.plane.b, query.plane.c};
            // The impact effect is oriented by the full plane normal, including its vertical part.
            weapons->Create(impactRecord, &startPoint, &normal, -1, {}, nullptr, false);
        }
        return true;
    }

    // While fading, the head stays put and the tail keeps its flying pace of 5% of the speed.
    const float step = dt * speed * 0.05f;
    tailDistance += step;
    // Example: length 150.5 and tailDistance 7.525 give fadeLength 142.975. u then falls from 1
    // toward 0 as the tail closes in.
    const float u = fadeLength > 0 ? (length - tailDistance) / fadeLength : 0.0f;
    bool alive = true;
    // On the last frame the tail is clamped to the head and the beam is still rebuilt before false
    // is returned.
    if (tailDistance >= length) {
        tailDistance = length;
        alive = false;
    }
    tailPoint = plat::Vec3(tailPoint) + d * step;
    RebuildBeam();
    SetFade(u);
    return alive;
}

void CPGauss::ListCreatedRecords(std::vector<std::string>& records) const
{
    // Lists the one record Update may create, so it can be prepared beforehand.
    records.push_back(impactRecord);
}
