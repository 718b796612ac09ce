/*
 * Ray to plane distance, a crossing-count test for a point in a triangle, and clamped inverse
 * trigonometry, all used by the box ray test; also defines the shadow matrix.
 */
#include "core/Geometry.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Matrix.h"

// Zero, not the identity: nothing casts a shadow before a level sets it.
plat::Matrix g_shadowMatrix = {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}};

float RayPlaneDistance(const plat::Vec3& origin, const plat::Vec3& direction,
                       const plat::Plane& plane)
{
    float facing = plat::PlaneDotNormal(plane, direction);
    // A direction along the normal or parallel to the plane returns −1, which the box test skips
    // as a miss.
    if (facing >= 0.0f)
        return -1.0f;
    // Example: plane (0, 0, 1, 0), origin (0, 0, 5), direction (0, 0, −1): facing is −1,
    // PlaneDotCoord gives 5, so t = 5.
    return -plat::PlaneDotCoord(plane, origin) / facing;
}

bool PointInTriangle(const plat::Vec3& p, const plat::Vec3& a, const plat::Vec3& b,
                     const plat::Vec3& c)
{
    // Only which normal component is largest matters, not the normal's length; ties go to z, then
    // y.
    plat::Vec3 n = plat::Vec3Cross(a - b, c - b);
    float nx = FAbs(n.x), ny = FAbs(n.y), nz = FAbs(n.z);
    // Coordinates in the plane that drops the axis of the largest normal part.
    auto project = [&](const plat::Vec3& v, float& u, float& w) {
        if (nz >= nx && nz >= ny) {
            u = v.x;
            w = v.y;
        } else if (ny >= nz && ny >= nx) {
            u = v.x;
            w = v.z;
        } else {
            u = v.y;
            w = v.z;
        }
    };
    float pu, pv;
    project(p, pu, pv);
    const plat::Vec3* corners[3] = {&a, &b, &c};
    int crossings = 0;
    for (int i = 0; i < 3; ++i) {
        float u1, v1, u2, v2;
        project(*corners[i], u1, v1);
        project(*corners[(i + 1) % 3], u2, v2);
        // An edge that is vertical in the projection cannot span pu at a single height, so it is
        // skipped.
        if (u1 == u2)
            continue;
        bool between = (pu >= u1 && pu <= u2) || (pu >= u2 && pu <= u1);
        if (between && pv <= v1 + (pu - u1) * (v2 - v1) / (u2 - u1))
            ++crossings;
    }
    // Counts edges at or above p along w; inside a triangle exactly one of the two edges spanning
    // pu lies above.
    return crossings == 1;
}

float FAbs(float x)
{
    return std::fabs(x);
}

float SafeAcos(float x)
{
    return std::acos(std::clamp(x, -1.0f, 1.0f));
}

float SafeAsin(float x)
{
    return std::asin(std::clamp(x, -1.0f, 1.0f));
}
