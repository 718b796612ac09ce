#pragma once
#include "platform/math/MathTypes.h"

namespace plat {

class PhysicsBody;

// A line sensor fixed to a body: a ray from a body-space start along a
// body-space line, tested before every step. It skips its own body and the
// bodies its body's collision id ignores.
class PhysicsSensor {
public:
    void SetLineSensor(const Vec3& start, const Vec3& line)
    {
        m_start = start;
        m_line = line;
    }

    // How far the line reaches past the first thing it touches:
    // length × (1 − hit fraction); 0 when it touches nothing.
    float GetDetectDepth() const { return m_depth; }
    const Vec3& GetDetectContactPoint() const { return m_contact; }
    const Vec3& GetDetectNormal() const { return m_normal; }
    PhysicsBody* GetDetectBody() const { return m_detectBody; }
    // The line's unit direction and start in world space, as of the last test.
    const Vec3& GetLineUnitVector() const { return m_worldUnit; }
    const Vec3& GetLineStart() const { return m_worldStart; }

    const Vec3& GetStart() const { return m_start; }
    const Vec3& GetLine() const { return m_line; }

private:
    friend class PhysicsWorld;

    Vec3 m_start;
    Vec3 m_line;
    float m_depth = 0;
    Vec3 m_contact;
    Vec3 m_normal;
    Vec3 m_worldUnit;
    Vec3 m_worldStart;
    PhysicsBody* m_detectBody = nullptr;
};

}  // namespace plat
