#include "core/CPObb.h"

#include <algorithm>

#include "core/Geometry.h"
#include "platform/math/Matrix.h"

namespace {

// Per face: the three corners its plane is built from, then its two
// triangles. The plane corners run so that (p2 − p0) × (p1 − p0) points out
// of the box on every face.
struct Face {
    int plane[3];
    int triangles[2][3];
};

constexpr Face kFaces[6] = {
    {{0, 1, 2}, {{0, 1, 2}, {0, 2, 3}}},  // −z
    {{1, 5, 6}, {{1, 5, 6}, {1, 2, 6}}},  // +x
    {{2, 6, 7}, {{2, 6, 7}, {2, 7, 3}}},  // +y
    {{3, 7, 4}, {{3, 4, 7}, {3, 4, 0}}},  // −x
    {{0, 4, 5}, {{0, 4, 5}, {0, 5, 1}}},  // −y
    {{4, 6, 5}, {{4, 5, 6}, {4, 6, 7}}},  // +z
};

constexpr float kMinHalfSize = 0.001f;

plat::Vec3 XYZ(const plat::Vec4& v)
{
    return {v.x, v.y, v.z};
}

}  // namespace

CPObb::CPObb() : CPObb(plat::Vec4{}, plat::Vec4{}) {}

CPObb::CPObb(const plat::Vec4& centre, const plat::Vec4& halfSize)
    : centre(centre), halfSize(halfSize)
{
    worldMin = {centre.x - halfSize.x, centre.y - halfSize.y, centre.z - halfSize.z};
    worldMax = {centre.x + halfSize.x, centre.y + halfSize.y, centre.z + halfSize.z};
}

void CPObb::Update()
{
    halfSize.x = std::max(halfSize.x, kMinHalfSize);
    halfSize.y = std::max(halfSize.y, kMinHalfSize);
    halfSize.z = std::max(halfSize.z, kMinHalfSize);

    for (int i = 0; i < 8; ++i) {
        // + on x for corners 1, 2, 5, 6; on y for 2, 3, 6, 7; on z for 4 to 7.
        float sx = (i == 1 || i == 2 || i == 5 || i == 6) ? 1.0f : -1.0f;
        float sy = (i & 2) ? 1.0f : -1.0f;
        float sz = (i & 4) ? 1.0f : -1.0f;
        plat::Vec3 local = {centre.x + sx * halfSize.x, centre.y + sy * halfSize.y,
                            centre.z + sz * halfSize.z};
        plat::Vec3 world = plat::Vec3TransformCoord(local, worldMatrix);
        corners[i] = {world.x, world.y, world.z, 1.0f};
    }

    // A mirroring world matrix turns every face inside out; the centre must
    // stay behind all six planes.
    plat::Vec3 worldCentre = plat::Vec3TransformCoord(XYZ(centre), worldMatrix);
    for (int f = 0; f < 6; ++f) {
        plat::Vec3 p0 = XYZ(corners[kFaces[f].plane[0]]);
        plat::Vec3 p1 = XYZ(corners[kFaces[f].plane[1]]);
        plat::Vec3 p2 = XYZ(corners[kFaces[f].plane[2]]);
        plat::Vec3 n = plat::Vec3Cross(p2 - p0, p1 - p0);
        planes[f] = {n.x, n.y, n.z, -plat::Vec3Dot(n, p0)};
        if (plat::PlaneDotCoord(planes[f], worldCentre) > 0.0f)
            planes[f] = {-n.x, -n.y, -n.z, -planes[f].d};
    }

    worldMin = worldMax = XYZ(corners[0]);
    for (const plat::Vec4& c : corners) {
        worldMin = {std::min(worldMin.x, c.x), std::min(worldMin.y, c.y), std::min(worldMin.z, c.z)};
        worldMax = {std::max(worldMax.x, c.x), std::max(worldMax.y, c.y), std::max(worldMax.z, c.z)};
    }
}

bool CPObb::IntersectRay(const plat::Vec3& origin, const plat::Vec3& direction, float& distance,
                         plat::Plane& plane) const
{
    // The nearest face the ray enters through. A ray that starts inside
    // enters none: a blast, a rocket or a shot starting in a box is not
    // stopped by that box.
    bool hit = false;
    for (int f = 0; f < 6; ++f) {
        float t = RayPlaneDistance(origin, direction, planes[f]);
        if (t >= distance || t < 0.0f)
            continue;
        plat::Vec3 point = origin + direction * t;
        const Face& face = kFaces[f];
        for (const auto& tri : face.triangles) {
            if (PointInTriangle(point, XYZ(corners[tri[0]]), XYZ(corners[tri[1]]),
                                XYZ(corners[tri[2]]))) {
                plane = planes[f];
                distance = t;
                hit = true;
                break;
            }
        }
    }
    return hit;
}
