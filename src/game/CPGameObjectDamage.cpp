// The damage rules of game objects: hits, destructible targets, their
// flames and the wreck's settling.
#include <cmath>
#include <cstdio>

#include "core/CPKernel.h"
#include "core/CPRandom.h"
#include "game/CPGameObject.h"
#include "platform/math/Matrix.h"
#include "scene/CPAnimatedObject.h"
#include "scene/CPParticleSystem.h"
#include "scene/CPParticlesManager.h"
#include "scene/CPRenderObject.h"
#include "script/CPScriptManager.h"
#include "Sound/CNAudio.h"
#include "Sound/CNSound.h"

float g_damageFactor = 1.0f;
DamageWorld* CPGameObject::s_damageWorld = nullptr;
EnemyBrains* CPGameObject::s_enemyBrains = nullptr;

namespace {

// The damaged look on a mesh part or an animated mesh; other drawables
// keep theirs.
void PutDamagedLook(CPGameObject& object)
{
    const CPPtr<CPMaterial> look = object.GetDamagedMaterial();
    if (!look) return;
    CPDrawable* drawable = object.GetDrawable();
    if (object.GetDrawableKind() == DrawableMesh) {
        if (auto* mesh = dynamic_cast<CPRenderObject*>(drawable)) mesh->SetMaterial(look);
    } else if (object.GetDrawableKind() == DrawableAnimated) {
        if (auto* animated = dynamic_cast<CPAnimatedObject*>(drawable)) animated->SetMaterial(look);
    }
}

// A point on the object for its effects. Without part boxes the box is the
// empty one (its half sizes huge and negative): no offset then, rather
// than an explosion half a million units away.
Vector3 RandomPoint(CPGameObject& object)
{
    const CPAabb& box = object.GetPartsBox();
    plat::Vec3 h{0, 0, 0};
    if (box.minimum.x <= box.maximum.x && box.minimum.y <= box.maximum.y && box.minimum.z <= box.maximum.z)
        h = box.halfSize;
    const float z = PRand01() * h.z * 0.5f;
    const float y = PRand01() * h.y - 0.5f * h.y;
    const float x = PRand01() * h.x - 0.5f * h.x;
    const Vector3& p = object.GetPosition();
    return {p.x + x, p.y + y, p.z + z};
}

}  // namespace

void CPGameObject::Damage(const Vector3& point, const Vector3& direction, float amount, bool noSplash, bool quiet,
                          bool weakOnly)
{
    if (m_script && !quiet) {
        CPScriptManager* manager = GetScriptManager();
        if (manager && CPManagedObject::IsKnownObject(m_script)) {
            char text[64];
            std::snprintf(text, sizeof text, "%f", static_cast<double>(amount));
            manager->SendCommandByObject(m_script, "damage", text);
        }
    }
    // A brain the AI no longer runs is not reached through the stale pointer.
    if (m_aiEntity && m_physicData && s_enemyBrains && s_enemyBrains->HasEntity(m_aiEntity))
        s_enemyBrains->OnDamage(*m_aiEntity, point, direction, amount * g_damageFactor, noSplash, quiet, weakOnly);

    DamageWorld* world = s_damageWorld;
    if (objectClass != 3) return;
    if (!world || !world->CountsHit(*this)) return;
    if (health <= 0) return;
    health -= g_damageFactor * amount;
    ShowDamage();
    if (health > 0) return;

    if (m_name != "front") {
        if (CNAudio* audio = GetAudio()) {
            if (CPPtr<CNSound> sound = audio->GetSound("big_exp")) {
                if (sound->IsPlaying()) {
                    sound->Stop();
                    sound->Rewind();
                }
                sound->Play(0, 0);
            }
        }
    }
    // Kept alive through the level's letting go of it.
    CPPtr<CPGameObject> self = this;
    world->OnTargetDestroyed(*this);
    if (m_flames) m_flames->SetWreck(true);
}

void CPGameObject::ShowDamage()
{
    if (m_name == "front") {
        if (m_damagedMaterial) {
            PutDamagedLook(*this);
            if (objectClass == 3 && s_damageWorld) s_damageWorld->CreateEffect("mine_exp2", RandomPoint(*this));
        }
        health = 0;
    }
    if (flameIndex >= 0 && m_name != "front") {
        if (g_particlesManager) m_flames = g_particlesManager->CreateFlame(flameIndex);
        // An index past the flame templates burns nothing; it is not asked
        // again.
        flameIndex = -1;
        if (!m_flames) return;
        m_flames->SetPriority(200);
        if (CPKernel* kernel = CPKernel::Get()) kernel->AddTask(m_flames);
        CPPtr<CPGameObject> flame = new CPGameObject("flame");
        flame->SetDrawable(m_flames, DrawableParticles);
        m_flames->SetOwner(flame.Get());
        AddChild(flame);
        // The flame child wakes and sleeps with the object it burns on, as
        // its other children do: putting the object to sleep (the level's
        // stop among others) puts its flames out.
        if (m_active) flame->Activate(200);
        // Only to mark the transform dirty: the flame sits at the origin.
        SetPosition(m_position);
        UpdateTransform();
    }
}

void CPGameObject::ShowDestruction()
{
    if (m_damagedMaterial) {
        PutDamagedLook(*this);
        if (objectClass == 3 && s_damageWorld) s_damageWorld->CreateEffect("rocket_exp3", RandomPoint(*this));
    }
    // Copied: an effect may not change the children, but a script might.
    const std::vector<CPPtr<CPGameObject>> children = m_children;
    for (const CPPtr<CPGameObject>& child : children)
        if (child) child->ShowDestruction();
}

void CPGameObject::SinkAndTilt()
{
    const plat::Matrix m = plat::MatrixRotationQuaternion(m_rotation);
    const float a = 0.025f - PRand01() * 0.05f;
    const float b = 0.025f - PRand01() * 0.05f;
    const plat::Matrix turned = plat::MatrixMultiply(m, plat::MatrixRotationYawPitchRoll(b, a, 0));
    m_rotation = plat::QuaternionRotationMatrix(turned);
    m_boundsValid = false;
    m_dirty = true;
    m_position.z -= PRand01() * 0.25f;
    UpdateTransform();
}

void CPGameObject::SetGibOnDeath(bool on)
{
    if (!m_aiEntity) return;
    // Half the blasts that could break an enemy apart do.
    if (PRand() % 2 == 1 && s_enemyBrains) s_enemyBrains->SetGibOnDeath(*m_aiEntity, on);
}

CPPtr<CPParticleSystem> CPGameObject::GetFlames() const
{
    return m_flames;
}
