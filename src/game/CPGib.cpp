/*
 * Throws a model piece into the physics with a particle trail and removes it after a set time.
 * Init copies the model, reads the emitter names and attaches the trail as a child. Launch resets
 * the age and calls StartBody, which places the piece, wakes it and creates a physics body pushed
 * along the launch direction. Update counts the age, and once it exceeds the lifetime Retire takes
 * the body out of the physics.
 */
#include "game/CPGib.h"

#include "core/CPGlobalTimer.h"
#include "core/CPRandom.h"
#include "files/CPTokenizer.h"
#include "game/CPPhysics.h"
#include "platform/physics/PhysicsBody.h"
#include "scene/CPParticleSystem.h"

CPPtr<CPWeaponObject> CPGib::Clone()
{
    CPPtr<CPGib> copy = new CPGib(GetName());
    CopyPrototypeFields(copy);
    copy->CopyFrom(this);
    copy->lifetime = lifetime;
    copy->emitterNames = emitterNames;
    // Age is not copied: Launch resets it.
    copy->trailScale = trailScale;
    return copy;
}

bool CPGib::Init(const std::vector<std::string>& parameters)
{
    CopyModel(Param(parameters, 0));
    trailScale = ParamFloat(parameters, 1);
    emitterNames.clear();
    // Comma-separated names; each token becomes one emitter of the trail.
    CPTokenizer names(Param(parameters, 2), ",", true);
    std::string name;
    while (names.NextToken(name)) emitterNames.push_back(name);
    lifetime = ParamFloat(parameters, 3);
    AddChild(CreateParticleSystemObject(emitterNames, trailScale));
    return true;
}

void CPGib::StartBody(const Vector3& p, const Vector3& d)
{
    m_position = p;
    m_dirty = true;
    m_boundsValid = false;
    // A body driven by animation is moved along with the object.
    if (m_physicData && m_physicData->animatedBody) m_physicData->SetBodyPosition(p);
    // The transform is rebuilt before the body exists so the body starts from the new place.
    UpdateTransform();

    Activate(20);
    // A model without physics data has no body to throw.
    if (!m_physicData) return;
    m_physicData->rigidParticle = true;
    m_physicData->CreateBody();
    if (CPPhysics* physics = GetPhysics()) physics->AddObject(this);
    if (m_physicData->rigidBody) {
        // A random offset in [-0.1, 0.1] per axis moves the impulse's point off the centre, so
        // pieces also tumble.
        const auto draw = [] { return static_cast<float>(PRand()) / static_cast<float>(P_RAND_MAX) * 0.2f - 0.1f; };
        const float jx = draw();
        const float jy = draw();
        const float jz = draw();
        // The impulse is three times the launch direction, so a longer direction throws harder.
        m_physicData->rigidBody->ApplyImpulse({3 * d.x, 3 * d.y, 3 * d.z}, {p.x + jx, p.y + jy, p.z + jz});
    }
}

void CPGib::Launch(const Vector3* position, const Vector3* launchDirection, float damageOverride,
                   CPPtr<CPGameObject> owner, const float* speedReference, bool launchHoming)
{
    age = 0;
    CPWeaponObject::Launch(position, launchDirection, damageOverride, std::move(owner), speedReference, launchHoming);
    // A null position or direction counts as zero.
    StartBody(position ? *position : Vector3{0, 0, 0}, launchDirection ? *launchDirection : Vector3{0, 0, 0});
}

void CPGib::Retire()
{
    Deactivate();
    if (m_physicData) {
        m_physicData->DestroyBody();
        // The body is destroyed before the object leaves the physics.
        if (CPPhysics* physics = GetPhysics()) physics->RemoveObject(this);
    }
}

bool CPGib::Update()
{
    // The age is checked before it grows, so the piece lives one frame past its lifetime.
    if (age > lifetime) {
        Retire();
        return false;
    }
    age += g_frameTime;
    return true;
}
