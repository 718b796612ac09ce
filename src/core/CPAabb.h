#pragma once
#include <vector>

#include "core/CPObb.h"
#include "platform/math/MathTypes.h"

// World-aligned box that game objects build around their oriented boxes
// and their children's boxes.
class CPAabb {
public:
    // Centre and half size from minimum and maximum.
    void Update();
    // Union, then Update.
    void Add(const CPAabb& other);
    // Union only.
    void Merge(const CPAabb& other);
    // An empty list leaves an inverted box that any Add replaces whole.
    void FitObbs(const std::vector<CPObb>& boxes);
    // Bounds and half size from the box; the centre is left for Update.
    void SetFromObb(const CPObb& box);
    // Grows to hold its corners projected by g_shadowMatrix.
    void ExtendTransformed();
    bool IntersectSegment(const plat::Vec3& origin, const plat::Vec3& direction,
                          float length) const;
    bool IntersectSphere(const plat::Vec3& point, float radius) const;

    plat::Vec3 centre;
    plat::Vec3 minimum;
    plat::Vec3 maximum;
    plat::Vec3 halfSize;
};
