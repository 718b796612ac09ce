/*
 * PlaceOffscreenArrow gives up when a small box round the target is visible; otherwise it takes
 * the flat direction between the two points, turns it by a quarter pi and hands it, scaled by
 * kReach, to ClampToScreenEdge. That function casts a kReach-long ray from the screen's centre and
 * finds, with IntersectSegments2D, which border edge it crosses.
 */
#include "gameapi/OffscreenArrow.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/CPSettings.h"
#include "Render/CPPerspectiveCamera.h"

namespace {

constexpr float kQuarterPi = 0.785398163f;
// Long enough to leave any screen from its centre.
constexpr float kReach = 2048.0f;
// How far inside the border the arrow is kept.
constexpr float kPullBack = 20.0f;

}  // namespace

bool IntersectSegments2D(const plat::Vec2& p0, const plat::Vec2& p1, const plat::Vec2& q0, const plat::Vec2& q1,
                         plat::Vec2& out)
{
    const plat::Vec2 d{p1.x - p0.x, p1.y - p0.y};
    const plat::Vec2 e{q1.x - q0.x, q1.y - q0.y};
    // Parallel segments would make den zero.
    if (e.y * d.x == e.x * d.y) return false;
    const float den = e.y * d.x - e.x * d.y;
    // t runs along p0-p1, u along q0-q1: p (0, 0)-(2048, 0) against q (400, -300)-(400, 300) gives
    // t = 0.195 and u = 0.5, the point (400, 0).
    const float t = ((p0.y - q0.y) * e.x - (p0.x - q0.x) * e.y) / den;
    const float u = ((p0.y - q0.y) * d.x - (p0.x - q0.x) * d.y) / den;
    if (t < 0 || t > 1 || u < 0 || u > 1) return false;
    out = {p0.x + t * d.x, p0.y + t * d.y};
    return true;
}

Vector3 ClampToScreenEdge(const plat::Vec2& point, bool flip)
{
    const plat::Vec2 c{static_cast<float>(screenWidth / 2), static_cast<float>(screenHeight / 2)};
    plat::Vec2 u{point.x - c.x, point.y - c.y};
    const float squared = u.x * u.x + u.y * u.y;
    // At the centre u is zero, the ray has no length, every edge counts as parallel and (0, 0, 0)
    // comes back.
    if (squared <= FLT_MIN) {
        u = {0, 0};
    } else {
        const float length = std::sqrt(squared);
        u = {u.x / length, u.y / length};
    }
    if (!flip) u = {-u.x, -u.y};

    // The border relative to the centre, in the order top, right, bottom, left.
    const plat::Vec2 corners[5] = {{-c.x, -c.y}, {c.x, -c.y}, {c.x, c.y}, {-c.x, c.y}, {-c.x, -c.y}};
    const plat::Vec2 ray{kReach * u.x, kReach * u.y};
    for (int edge = 0; edge < 4; ++edge) {
        plat::Vec2 i;
        if (IntersectSegments2D({0, 0}, ray, corners[edge], corners[edge + 1], i))
            return {c.x + i.x - kPullBack * u.x, c.y + i.y - kPullBack * u.y, 0};
    }
    return {0, 0, 0};
}

bool PlaceOffscreenArrow(const CPPerspectiveCamera* view, const Vector3& target, const Vector3& from,
                         Vector3& position, float& angle)
{
    if (!view) return false;
    const float lo[3] = {target.x - 1, target.y - 1, target.z - 1};
    const float hi[3] = {target.x + 1, target.y + 1, target.z + 1};
    if (view->IsBoxVisible(lo, hi)) return false;

    plat::Vec2 d{from.x - target.x, from.y - target.y};
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length > 0) d = {d.x / length, d.y / length};
    const float cosine = std::cos(kQuarterPi), sine = std::sin(kQuarterPi);
    const plat::Vec2 turned{d.x * cosine - d.y * sine, d.x * sine + d.y * cosine};

    // Rounding may carry the unit vector's component past 1, where the arc
    // cosine has no value.
    angle = std::acos(std::clamp(-turned.y, -1.0f, 1.0f));
    if (turned.x < 0) angle = -angle;
    position = ClampToScreenEdge({kReach * turned.x, kReach * turned.y}, true);
    return true;
}
