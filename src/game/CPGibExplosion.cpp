/*
 * Adds the body pieces of a torn-apart enemy to an explosion. Init loads the pieces as the first
 * children, before CPExplosion::Init adds its sprites, and sizes four parallel motion lists to
 * them. Launch gives each piece a random spin, starting angle and straight-line velocity. Each
 * Update advances these by the frame time, places the pieces, spawns a trail puff per piece every
 * TrailInterval, and then returns the explosion's own Update, which decides when the whole thing
 * ends.
 */
#include "game/CPGibExplosion.h"

#include "core/CPGlobalTimer.h"
#include "core/CPRandom.h"
#include "files/CPTokenizer.h"
#include "platform/math/MathConstants.h"
#include "platform/math/Matrix.h"
#include "scene/CPModelLoader.h"
#include "scene/CPParticlesManager.h"
#include "scene/ParticleDesc.h"

namespace {

using plat::kPi;

}  // namespace

void CPGibExplosion::SizeMotionLists(std::size_t pieces)
{
    // All four lists are zeroed and sized alike; PlacePiece and Update index them together.
    angles.assign(pieces, Vector3::Zero);
    spins.assign(pieces, Vector3::Zero);
    offsets.assign(pieces, Vector3::Zero);
    velocities.assign(pieces, Vector3::Zero);
}

bool CPGibExplosion::Init(const std::vector<std::string>& parameters)
{
    CPTokenizer names(Param(parameters, 0), ",", true);
    std::string name;
    while (names.NextToken(name)) {
        // A model that fails to load is skipped, so indices follow only the pieces that loaded.
        if (CPPtr<CPGameObject> piece = LoadModelAnyway(name + ".rdf", 20)) {
            piece->SetStatic(false);
            AddChild(piece);
        }
    }
    // Only the pieces move: the sprites and the glow the explosion adds
    // after them keep their places.
    SizeMotionLists(m_children.size());
    // Drops the first parameter. With one or no parameters the explosion gets an empty list.
    const std::vector<std::string> rest(parameters.size() > 1 ? parameters.begin() + 1 : parameters.end(),
                                        parameters.end());
    return CPExplosion::Init(rest);
}

CPPtr<CPWeaponObject> CPGibExplosion::Clone()
{
    CPPtr<CPGibExplosion> copy = new CPGibExplosion(GetName());
    CopyPrototypeFields(copy);
    copy->CopyFrom(this);
    CopyExplosionFields(*copy);
    // Motion is not copied; the lists are only sized, since Launch fills them anew.
    copy->SizeMotionLists(GetPieceCount());
    return copy;
}

void CPGibExplosion::PlacePiece(std::size_t i)
{
    // Keeps an index past the children from being read.
    if (i >= m_children.size()) return;
    const CPPtr<CPGameObject>& piece = m_children[i];
    piece->SetRotation(plat::QuaternionRotationYawPitchRoll(angles[i].x, angles[i].y, angles[i].z));
    piece->SetPosition(offsets[i]);
}

void CPGibExplosion::Launch(const Vector3* position, const Vector3* direction, float damageOverride,
                            CPPtr<CPGameObject> owner, const float* speedReference, bool homing)
{
    CPExplosion::Launch(position, direction, damageOverride, std::move(owner), speedReference, homing);
    for (std::size_t i = 0; i < angles.size(); ++i) {
        // Spin is up to ±5 radians a second per axis, and starting angles up to ±π/2.
        const float s0 = (PRand01() - 0.5f) * 10;
        const float s1 = (PRand01() - 0.5f) * 10;
        const float s2 = (PRand01() - 0.5f) * 10;
        spins[i] = {s0, s1, s2};
        const float a0 = (PRand01() - 0.5f) * kPi;
        const float a1 = (PRand01() - 0.5f) * kPi;
        const float a2 = (PRand01() - 0.5f) * kPi;
        angles[i] = {a0, a1, a2};
        offsets[i] = Vector3::Zero;
        // A speed of 2.5 to 5.5 along x, turned by a random rotation into a random direction.
        const float speed = 2.5f + 3 * PRand01();
        const float yaw = PRand01() * 2 * kPi;
        const float pitch = PRand01() * 2 * kPi;
        const float roll = PRand01() * 2 * kPi;
        velocities[i] = plat::Vec3TransformNormal({speed, 0, 0}, plat::MatrixRotationYawPitchRoll(yaw, pitch, roll));
        PlacePiece(i);
        // Applied now so the first frame draws the pieces at their new angles.
        m_children[i]->UpdateTransform();
    }
}

bool CPGibExplosion::Update()
{
    const float dt = g_frameTime;
    trailTimer += dt;
    // The trail fires once the timer passes 0.04, then starts again from zero.
    const bool trail = trailTimer > TrailInterval;
    if (trail) trailTimer = 0;

    for (std::size_t i = 0; i < angles.size(); ++i) {
        // Angles and offsets are integrated by plain Euler steps, with no drag or gravity.
        angles[i] = angles[i] + spins[i].ScaledBy(dt);
        offsets[i] = offsets[i] + velocities[i].ScaledBy(dt);
        PlacePiece(i);
    }
    // The pieces move even when the blast has no camera to turn to.
    m_dirty = true;

    if (trail && g_particlesManager) {
        for (const Vector3& offset : offsets) {
            ParticleDesc puff;
            puff.batchName = "gib1";
            // Offsets are in the explosion's frame, so the world matrix carries each puff to where
            // the piece is drawn.
            puff.position = plat::Vec3TransformCoord(offset, GetWorldMatrix());
            puff.size = 0.15f;
            puff.lifetime = 0.3f;
            puff.fade = true;
            g_particlesManager->Spawn(puff);
        }
    }
    // The explosion's result ends the pieces as well.
    return CPExplosion::Update();
}
