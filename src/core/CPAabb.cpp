/*
 * A world-aligned box stored as minimum and maximum, with a centre and half size derived from
 * them. FitObbs, SetFromObb, Merge and ExtendTransformed change the bounds; Update recomputes the
 * centre and half size, which only IntersectSegment reads. Merge and ExtendTransformed leave the
 * centre and half size as they were until Update is called. IntersectSphere uses only the bounds.
 */
#include "core/CPAabb.h"

#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "platform/math/Matrix.h"

namespace {

plat::Vec3 Min(const plat::Vec3& a, const plat::Vec3& b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

plat::Vec3 Max(const plat::Vec3& a, const plat::Vec3& b)
{
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

}  // namespace

void CPAabb::Update()
{
    centre = (minimum + maximum) * 0.5f;
    // The centre of a wide box rounds: the half size reaches each edge from
    // it, or a point on the box's own edge would fall outside.
    halfSize = {std::max(maximum.x - centre.x, centre.x - minimum.x),
                std::max(maximum.y - centre.y, centre.y - minimum.y),
                std::max(maximum.z - centre.z, centre.z - minimum.z)};
}

void CPAabb::Add(const CPAabb& other)
{
    Merge(other);
    Update();
}

void CPAabb::Merge(const CPAabb& other)
{
    minimum = Min(minimum, other.minimum);
    maximum = Max(maximum, other.maximum);
}

void CPAabb::FitObbs(const std::vector<CPObb>& boxes)
{
    // The inverted bounds, minimum 1e6 and maximum −1e6, lose against any real box in Min and Max,
    // so a later merge takes that box's bounds whole.
    if (boxes.empty()) {
        minimum = {1e6f, 1e6f, 1e6f};
        maximum = {-1e6f, -1e6f, -1e6f};
        return;
    }
    // The bounds are seeded from the first box, which the loop visits again harmlessly.
    minimum = boxes.front().worldMin;
    maximum = boxes.front().worldMax;
    for (const CPObb& box : boxes) {
        minimum = Min(minimum, box.worldMin);
        maximum = Max(maximum, box.worldMax);
    }
    Update();
}

void CPAabb::SetFromObb(const CPObb& box)
{
    minimum = box.worldMin;
    maximum = box.worldMax;
    // Example: bounds from (0,0,0) to (4,2,2) give a half size of (2,1,1), while the centre keeps
    // its old value.
    halfSize = (maximum - minimum) * 0.5f;
}

void CPAabb::ExtendTransformed()
{
    // The original bounds are copied, so the corners are taken from the box as it was and not from
    // the growing one.
    const plat::Vec3 lo = minimum, hi = maximum;
    for (int i = 0; i < 8; ++i) {
        // Each bit of i picks the low or high side of one axis: i = 5 (binary 101) gives (hi.x,
        // lo.y, hi.z).
        plat::Vec3 corner = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        plat::Vec4 h = plat::Vec3Transform(corner, g_shadowMatrix);
        // No projection yet (the zero matrix before a level sets one, or a
        // level without a light): there is no shadow to hold.
        if (h.w == 0.0f)
            continue;
        // Perspective divide; a corner that yields an infinite or NaN coordinate is skipped
        // instead of widening the box.
        plat::Vec3 p = {h.x / h.w, h.y / h.w, h.z / h.w};
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            continue;
        minimum = Min(minimum, p);
        maximum = Max(maximum, p);
    }
}

bool CPAabb::IntersectSegment(const plat::Vec3& origin, const plat::Vec3& direction,
                              float length) const
{
    // The segment runs from origin to origin + direction × length. It is tested by its midpoint m
    // and half length h against the box's centre and half size.
    const float h = length * 0.5f;
    const plat::Vec3 m = origin + direction * h;
    const plat::Vec3 d = centre - m;
    const plat::Vec3& e = halfSize;
    const plat::Vec3& dir = direction;

    // Separating axes along the box's three faces: the centre distance on an axis must not exceed
    // the box's half size plus the segment's reach along that axis.
    if (FAbs(d.x) > e.x + h * FAbs(dir.x) || FAbs(d.y) > e.y + h * FAbs(dir.y) ||
        FAbs(d.z) > e.z + h * FAbs(dir.z))
        return false;
    // The other three separating axes are the crosses of the direction with x, y and z. Passing
    // all six tests means the box and the segment overlap.
    if (FAbs(d.y * dir.z - d.z * dir.y) > e.y * FAbs(dir.z) + e.z * FAbs(dir.y))
        return false;
    if (FAbs(d.z * dir.x - d.x * dir.z) > e.x * FAbs(dir.z) + e.z * FAbs(dir.x))
        return false;
    if (FAbs(d.x * dir.y - d.y * dir.x) > e.x * FAbs(dir.y) + e.y * FAbs(dir.x))
        return false;
    return true;
}

bool CPAabb::IntersectSphere(const plat::Vec3& point, float radius) const
{
    float distanceSq = 0.0f;
    const float p[3] = {point.x, point.y, point.z};
    const float lo[3] = {minimum.x, minimum.y, minimum.z};
    const float hi[3] = {maximum.x, maximum.y, maximum.z};
    for (int i = 0; i < 3; ++i) {
        if (p[i] < lo[i])
            distanceSq += (p[i] - lo[i]) * (p[i] - lo[i]);
        else if (p[i] > hi[i])
            distanceSq += (p[i] - hi[i]) * (p[i] - hi[i]);
    }
    // Touching counts as hitting: for a box from 0 to 1 on each axis, the point (2, 0.5, 0.5) is
    // at squared distance 1, so a radius of 1 intersects.
    return distanceSq <= radius * radius;
}
