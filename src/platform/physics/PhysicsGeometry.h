#pragma once
#include "platform/math/MathTypes.h"

class btCollisionShape;

namespace plat {

// One collision shape of a body, placed relative to the body. A geometry
// with no shape set collides with nothing. Changes take effect at the
// body's UpdateBoundingInfo.
class PhysicsGeometry {
public:
    enum Kind { None, Box, Cylinder };

    // Full sizes along the body's x, y and z.
    void SetBoxSize(float x, float y, float z);
    // A cylinder standing on the body's z axis.
    void SetCylinder(float radius, float height);
    // A quaternion shorter than 1e-6 is the identity; a non-finite
    // placement leaves the geometry without a shape.
    void SetTransform(const Vec3& position, const Quaternion& rotation);
    void SetMaterialIndex(int index) { m_material = index; }

    Kind GetKind() const { return m_kind; }
    int GetMaterialIndex() const { return m_material; }
    const Vec3& GetSize() const { return m_size; }
    const Vec3& GetPosition() const { return m_position; }
    const Quaternion& GetRotation() const { return m_rotation; }
    bool IsValid() const { return m_kind != None && m_valid; }

private:
    Kind m_kind = None;
    Vec3 m_size;  // box: full sizes; cylinder: radius, radius, height
    Vec3 m_position;
    Quaternion m_rotation;
    int m_material = 0;
    bool m_valid = true;
};

}  // namespace plat
