#pragma once
#include <string>
#include <vector>

#include "game/CPExplosion.h"

// The blast of an enemy torn apart: an explosion that also carries the
// pieces of its body, which fly out from the centre in straight lines,
// spinning, each trailing small "gib1" particles, for as long as the
// explosion lasts.
class CPGibExplosion : public CPExplosion {
public:
    // A trail puff per piece whenever this much time has gathered.
    static constexpr float TrailInterval = 0.04f;

    explicit CPGibExplosion(std::string name) : CPExplosion(std::move(name), 0) {}

    CPPtr<CPWeaponObject> Clone() override;
    bool Update() override;
    // 0 the pieces' models, "," (each gets ".rdf"); from 1 on an explosion's
    // record. False where the explosion's would be.
    bool Init(const std::vector<std::string>& parameters) override;
    void Launch(const Vector3* position, const Vector3* direction, float damageOverride, CPPtr<CPGameObject> owner,
                const float* speedReference, bool homing) override;

    // The pieces: the children before the explosion's sprites.
    std::size_t GetPieceCount() const { return m_firstSprite; }

    // One entry per piece, in child order, in the explosion's frame.
    std::vector<Vector3> angles;
    std::vector<Vector3> spins;
    std::vector<Vector3> offsets;
    std::vector<Vector3> velocities;
    float trailTimer = 0;

private:
    void SizeMotionLists(std::size_t pieces);
    void PlacePiece(std::size_t i);
};
