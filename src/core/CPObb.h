#pragma once
#include <string>

#include "platform/math/MathTypes.h"

// Oriented box: centre and half sizes in its owner's space, carried into the
// world by worldMatrix. Update() refreshes the corners, the outward face
// planes and the world bounds; the owner writes worldMatrix first.
class CPObb {
public:
    CPObb();
    CPObb(const plat::Vec4& centre, const plat::Vec4& halfSize);
    CPObb(const CPObb&) = default;
    CPObb& operator=(const CPObb&) = default;
    virtual ~CPObb() = default;

    virtual std::string GetTypeName() const { return "CPObb"; }

    void Update();
    // Nearest face entered within distance along the unit direction: narrows
    // distance and sets plane. A ray starting inside enters no face and misses.
    bool IntersectRay(const plat::Vec3& origin, const plat::Vec3& direction, float& distance,
                      plat::Plane& plane) const;

    plat::Vec4 centre;
    plat::Vec4 halfSize;
    plat::Matrix matrix;
    plat::Vec4 corners[8];
    plat::Plane planes[6];
    plat::Vec3 worldMin;
    plat::Vec3 worldMax;
    plat::Matrix worldMatrix;
    plat::Matrix localMatrix;
};
