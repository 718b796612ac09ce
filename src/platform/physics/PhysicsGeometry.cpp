/*
 * Checks and stores a geometry's shape and placement for its body's UpdateBoundingInfo to read.
 * Sizes are taken as magnitudes and raised to at least MinSize: Raised(−0.5) is 0.5 and Raised(0)
 * is 0.001. A non-finite size or position clears m_valid, and nothing shown sets it again, so the
 * geometry stays without a shape.
 */
#include "platform/physics/PhysicsGeometry.h"

#include <algorithm>
#include <cmath>

namespace plat {

namespace {

// Smaller shapes defeat the collision margin and the solver alike.
constexpr float MinSize = 0.001f;

bool Finite(float v)
{
    return std::isfinite(v);
}

float Raised(float size)
{
    return std::max(std::fabs(size), MinSize);
}

}  // namespace

void PhysicsGeometry::SetBoxSize(float x, float y, float z)
{
    m_kind = Box;
    // The kind and size are stored even when the values are invalid. m_valid alone hides the
    // geometry.
    m_valid = m_valid && Finite(x) && Finite(y) && Finite(z);
    m_size = {Raised(x), Raised(y), Raised(z)};
}

void PhysicsGeometry::SetCylinder(float radius, float height)
{
    m_kind = Cylinder;
    m_valid = m_valid && Finite(radius) && Finite(height);
    // The cylinder stores its radius in both x and y.
    m_size = {Raised(radius), Raised(radius), Raised(height)};
}

void PhysicsGeometry::SetTransform(const Vec3& position, const Quaternion& rotation)
{
    if (!Finite(position.x) || !Finite(position.y) || !Finite(position.z)) m_valid = false;
    m_position = position;
    const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y +
                                   rotation.z * rotation.z + rotation.w * rotation.w);
    // A zero quaternion would spread NaN through the whole body.
    if (!Finite(length) || length < 1e-6f)
        m_rotation = Quaternion{};
    else
        m_rotation = {rotation.x / length, rotation.y / length, rotation.z / length, rotation.w / length};
}

}  // namespace plat
