/*
 * Builds a one-shot area blast. Init reads the record into a damage factor, a radius, a duration
 * and a point light coloured 20 times the given r,g,b, and Clone copies those fields into a fresh
 * object. Launch resets the age, damages every object the level finds within the radius, places
 * the light and starts the "exp" animation. Update then pushes the light each frame and keeps the
 * blast alive only until its age passes the duration.
 */
#include "game/CPEmp.h"

#include <algorithm>
#include <cmath>

#include "core/CPGlobalTimer.h"
#include "files/CPTokenizer.h"
#include "game/CPLevel.h"
#include "platform/math/Matrix.h"
#include "Render/CPRender.h"
#include "scene/CPModelLoader.h"

namespace {

// Normalised, or zero for a vector with no length.
plat::Vec3 UnitOrZero(const plat::Vec3& v)
{
    const float length = plat::Vec3Length(v);
    // A length of 1e-6 or less, or one that is infinite or NaN, yields the zero vector rather than
    // a division blow-up.
    return length > 1e-6f && std::isfinite(length) ? v * (1.0f / length) : plat::Vec3{0, 0, 0};
}

}  // namespace

CPEmp::CPEmp(std::string name) : CPWeaponObject(std::move(name))
{
    m_isStatic = false;
}

bool CPEmp::Init(const std::vector<std::string>& parameters)
{
    if (CPPtr<CPGameObject> model = LoadModelAnyway(Param(parameters, 0) + ".rdf", 20)) CopyFrom(model);
    damageFactor = ParamFloat(parameters, 1);
    std::vector<std::string> colour;
    CPTokenizer parts(Param(parameters, 2), ",", true);
    std::string part;
    while (parts.NextToken(part)) colour.push_back(part);
    const float r = 20 * ParamFloat(colour, 0), g = 20 * ParamFloat(colour, 1), b = 20 * ParamFloat(colour, 2);
    radius = ParamFloat(parameters, 3);
    duration = ParamFloat(parameters, 4);

    light = plat::Light{};
    light.type = plat::LightPoint;
    light.diffuse = {r, g, b, 1};
    light.specular = {r, g, b, 1};
    light.ambient = {0, 0, 0, 0};
    light.attenuation0 = 0;
    light.attenuation1 = 0.5f;
    light.attenuation2 = 0;
    light.range = radius * 3;
    return CPWeaponObject::Init(parameters);
}

CPPtr<CPWeaponObject> CPEmp::Clone()
{
    CPPtr<CPEmp> copy = new CPEmp(GetName());
    CopyPrototypeFields(copy);
    copy->CopyFrom(this);
    copy->damageFactor = damageFactor;
    copy->light = light;
    copy->radius = radius;
    copy->duration = duration;
    return copy;
}

void CPEmp::Launch(const Vector3* position, const Vector3* direction, float newDamageOverride,
                   CPPtr<CPGameObject> owner, const float* speedReference, bool homing)
{
    (void)owner;
    (void)speedReference;
    (void)homing;
    const Vector3 P = position ? *position : m_position;
    // The age restarts at each launch, so the light's duration counts from this moment.
    age = 0;
    SetPosition(P);
    UpdateTransform();
    // Init set the range to 3·radius; a launch widens it tenfold, e.g. radius 4 gives a range of
    // 120.
    light.range = radius * 30;
    CPWeaponObject::Launch(&P, direction, newDamageOverride, {}, nullptr, false);

    if (CPLevel* level = GetLevel()) {
        // Held here: a hit may take an object out of the level's lists.
        CPLevel::ObjectList touched;
        level->CollectObjectsInSphere(P, radius, touched, false, false, false);
        for (const CPPtr<CPGameObject>& object : touched) {
            const plat::Vec3 at = object->GetPosition();
            const plat::Vec3 d = at - plat::Vec3(P);
            const float dist = plat::Vec3Length(d);
            // The push direction keeps only its ground-plane part; an object straight above the
            // centre, or at it, gets a zero direction.
            plat::Vec3 h = UnitOrZero(d);
            h = UnitOrZero({h.x, h.y, 0});
            // The damage falls off linearly with distance: radius 10, distance 4 and factor 2 give
            // (10 − 4)·2 = 12; anything at or past the radius gets 0.
            const float amount = std::max(0.0f, (radius - dist) * damageFactor);
            object->Damage(at, -h, amount, false, false, false);
        }
    }

    const plat::Vec3 D = direction ? plat::Vec3(*direction) : plat::Vec3{0, 0, 0};
    // The light sits half a direction ahead of the centre; without a direction it sits at the
    // centre.
    light.position = plat::Vec3(P) + 0.5f * D;

    AnimationStart blast;
    blast.name = "exp";
    blast.speed = 1.5f;
    blast.repeatCount = 1;
    StartAnimation(blast, true);
}

bool CPEmp::Update()
{
    // With 30 lights already this frame, this one goes without.
    if (CPRender* render = g_render) render->AddLight(light);
    age += g_frameTime;
    // With a duration of 0, the first update whose frame time is above 0 ends the blast.
    return age <= duration;
}
