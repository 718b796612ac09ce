/*
 * Drives a camera-facing beam through two phases held in state. While flying, each Update moves
 * the head (startPoint) and the tail along the direction, the tail by TailSpeed of each step, and
 * a ray three steps ahead decides between a free step and a hit. While fading, only the tail
 * advances until it reaches the head, and the head corners' texture u falls from about 1 toward 0.
 * Init builds the one-quad mesh on the prototype, Clone takes the copy's own drawable as its beam,
 * and Launch resets distances, tail and u before each flight. BuildBeam rewrites the four world
 * corners and runs after every move of startPoint or tail.
 */
#include "game/CPTrasser.h"

#include <cmath>

#include "core/CPGlobalTimer.h"
#include "game/ProjectileRules.h"
#include "platform/math/Matrix.h"
#include "Render/CPMaterialManager.h"
#include "scene/CPRenderObject.h"

namespace {

// Scratch list that FindInWedge fills for a homing beam, kept between calls and shared by every
// tracer.
std::vector<CPGameObject*> s_tracerCandidates;

}  // namespace

using namespace ProjectileRules;

bool CPTrasser::Init(const std::vector<std::string>& parameters)
{
    playerOwned = IsPlayerOwned(Param(parameters, 0));
    speed = ParamFloat(parameters, 1);
    damage = ParamFloat(parameters, 2);
    halfWidth = ParamFloat(parameters, 3);
    textureFile = Param(parameters, 4);
    effectFile = Param(parameters, 5);
    materialType = ParamInt(parameters, 6);
    hitRecord = Param(parameters, 7);
    pushStrength = ParamFloat(parameters, 8);
    range = ParamFloat(parameters, 9);
    // Only a negative range falls back to DefaultRange; a range of 0 stays 0, so the beam starts
    // fading after its first free step.
    if (range < 0) range = DefaultRange;

    // The beam mesh becomes the drawable in place of the ownMesh set by the base constructor.
    beamMesh = new CPRenderObject(this);
    SetDrawable(beamMesh, DrawableMesh);
    guided = false;
    // Without a material manager the quad is still built, just with no material set.
    if (g_materialManager) beamMesh->SetMaterial(g_materialManager->GetMaterial(materialType, effectFile, {textureFile}));
    // u is 0 at the tail corners (0 and 3) and 1 at the head corners (1 and 2), the corner order
    // BuildBeam and SetHeadU rely on.
    const float coordinates[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    BuildQuad(*beamMesh, coordinates);

    // The base takes the last parameter as the launch sound and returns true on each shown path,
    // so the speed check decides.
    const bool sound = CPWeaponObject::Init(parameters);
    return sound && speed > 0;
}

CPPtr<CPWeaponObject> CPTrasser::Clone()
{
    CPPtr<CPTrasser> copy = new CPTrasser(GetName());
    CopyPrototypeFields(copy);
    // CopyFrom deep-copies this prototype, drawable included, while the copy keeps its own name;
    // the tracer's own fields are then set one by one.
    copy->CopyFrom(this);
    copy->speed = speed;
    copy->damage = damage;
    copy->hitRecord = hitRecord;
    copy->playerOwned = playerOwned;
    copy->halfWidth = halfWidth;
    copy->pushStrength = pushStrength;
    copy->range = range;
    copy->guided = guided;
    // beamMesh points at the copy's drawable so the clone rewrites its own corners, not the
    // prototype's; it is null when that drawable is no CPRenderObject, and BuildBeam and SetHeadU
    // then do nothing.
    copy->beamMesh = dynamic_cast<CPRenderObject*>(copy->GetDrawable());
    return copy;
}

// Only the head corners change; the tail corners keep u 0, so the beam shows the texture from 0 to
// u.
void CPTrasser::SetHeadU(float u)
{
    if (!beamMesh) return;
    std::vector<CPVertex>& world = beamMesh->GetWorldVertices();
    if (world.size() != 4) return;
    world[1].tu = u;
    world[2].tu = u;
}

void CPTrasser::Launch(const Vector3* position, const Vector3* launchDirection, float launchDamageOverride,
                       CPPtr<CPGameObject> owner, const float* speedReference, bool launchHoming)
{
    (void)speedReference;
    // The beam starts 8 half widths long, its tail that far back along the
    // flight: the fade runs u from 1 to 0 as the tail catches up.
    tailDistance = -8 * halfWidth;
    // The head counts from 0 at the launch point, so range is measured from there.
    headDistance = 0;
    // The base always gets false for homing; the tracer keeps its own flag in guided instead.
    CPWeaponObject::Launch(position, launchDirection, launchDamageOverride, std::move(owner), nullptr, false);
    // The tail is placed after the base has stored startPoint and direction: a half width of 0.5
    // puts it 4 units behind the muzzle, matching tailDistance -4.
    tail = plat::Vec3(startPoint) - plat::Vec3(direction) * (8 * halfWidth);
    state = 0;
    if (damageOverride >= 0) damage = damageOverride;
    guided = launchHoming;
    // A reused object whose world corners are not four gets them rebuilt before u is set back to
    // 1.
    if (beamMesh && beamMesh->GetWorldVertices().size() != 4) beamMesh->ResetWorldVertices();
    SetHeadU(1.0f);
}

void CPTrasser::BuildBeam()
{
    if (!beamMesh) return;
    std::vector<CPVertex>& world = beamMesh->GetWorldVertices();
    if (world.size() != 4) return;
    const plat::Vec3 P = startPoint;
    const plat::Vec3 T = tail;
    Vector3 s;
    // Seen end-on (or of no length yet): any side square to the flight.
    if (!Normalised(plat::Vec3Cross(P - T, plat::Vec3(CameraEye()) - T), s)) s = AnySide(direction);
    // The side is square to both the beam and the line to the camera eye, so the quad faces the
    // camera; corners 0 and 1 lie on one side, 2 and 3 on the other, tail first.
    const plat::Vec3 side = plat::Vec3(s) * halfWidth;
    world[0].position = T + side;
    world[1].position = P + side;
    world[2].position = P - side;
    world[3].position = T - side;
    // The corners moved, so the cached bounds must be recomputed.
    m_boundsValid = false;
}

void CPTrasser::Straighten()
{
    const plat::Vec3 T = tail;
    const float length = plat::Vec3Length(plat::Vec3(startPoint) - T);
    startPoint = T + plat::Vec3(direction) * length;
}

bool CPTrasser::Update()
{
    if (m_dirty) UpdateTransform();
    const float dt = g_frameTime;
    // D0 is the heading at the start of the frame; the fade moves the tail along it.
    const plat::Vec3 D0 = direction;

    if (state == 0) {
        // The enemies' shots never turn.
        if (guided && playerOwned) {
            FindInWedge(startPoint, direction, WedgeAngle, s_tracerCandidates);
            if (CPGameObject* target = NearestTarget(s_tracerCandidates, startPoint))
                TurnToward(direction, startPoint, target->GetPosition(), TurnRate, dt);
        }
        // D is read after any turn, so this frame's step follows the new heading.
        const plat::Vec3 D = direction;
        const float step = dt * speed;
        RayQuery query;
        // The probe reaches three steps ahead: a speed of 100 at a frame time of 0.02 gives a step
        // of 2 and a probe of 6.
        if (!LevelRayStep(query, startPoint, direction, 3 * step, playerOwned)) {
            headDistance += step;
            // The tail gains 0.99 of each step, so the beam lengthens by 1% of it: a step of 2
            // adds 0.02.
            tailDistance += TailSpeed * step;
            startPoint = plat::Vec3(startPoint) + D * step;
            tail = plat::Vec3(tail) + D * (TailSpeed * step);
            // Both ends moved along the new heading, which leaves the head off the tail's line
            // after a turn; Straighten puts it back.
            if (guided) Straighten();
            BuildBeam();
            if (headDistance > range) {
                state = 1;
                // The fade is measured against the beam's length at this moment.
                fadeLength = headDistance - tailDistance;
            }
            return true;
        }

        PushHit(query, playerOwned, D * (pushStrength * 3));
        // fadeLength is taken before the head moves to the hit, so the finished beam is 0.01 of
        // the hit distance longer and the first fade frames can give u a little above 1.
        fadeLength = headDistance - tailDistance;
        const float h = query.length;
        headDistance += h;
        tailDistance += TailSpeed * h;
        startPoint = plat::Vec3(startPoint) + D * h;
        tail = plat::Vec3(tail) + D * (TailSpeed * h);
        if (guided) Straighten();
        BuildBeam();
        state = 1;
        // Damage comes after the move, and the hit record is made at the head's new place on the
        // plane the ray reported.
        DamageHit(query, playerOwned, damage);
        const plat::Plane& plane = query.plane;
        CreateHitRecord(hitRecord, startPoint, plane, -1);
        return true;
    }

    // Only the tail moves now: a speed of 100 at 0.02 closes 1.98 units a frame.
    const float s = dt * speed * TailSpeed;
    tailDistance += s;
    // A fade of no length (a hit at the muzzle) is over at once.
    const float u = fadeLength > 0 ? (headDistance - tailDistance) / fadeLength : 0.0f;
    bool alive = true;
    // Once the tail reaches the head it is clamped there and the object reports done; the beam is
    // still rebuilt this frame.
    if (!(fadeLength > 0) || tailDistance >= headDistance) {
        tailDistance = headDistance;
        alive = false;
    }
    tail = plat::Vec3(tail) + D0 * s;
    BuildBeam();
    SetHeadU(u);
    return alive;
}

// Only the hit record is listed; the weapons system uses this to find records that create
// themselves.
void CPTrasser::ListCreatedRecords(std::vector<std::string>& records) const
{
    records.push_back(hitRecord);
}
