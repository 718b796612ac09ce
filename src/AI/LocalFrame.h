#pragma once
#include "AI/Vector3.h"

// Orthonormal frame: local x = side, y = forward, z = up, with a position.
// Every operation is virtual and reaches the others through the virtual
// table, so an override changes everything built on it.
class LocalFrame {
public:
    LocalFrame();
    virtual ~LocalFrame() = default;

    virtual Vector3 GetSide() const { return side; }
    virtual Vector3 SetSide(float x, float y, float z) { return side.Set(x, y, z); }
    virtual Vector3 GetUp() const { return up; }
    virtual Vector3 SetUp(float x, float y, float z) { return up.Set(x, y, z); }
    virtual Vector3 GetForward() const { return forward; }
    virtual Vector3 SetForward(float x, float y, float z) { return forward.Set(x, y, z); }
    virtual Vector3 GetPosition() const { return position; }
    virtual Vector3 SetPosition(float x, float y, float z) { return position.Set(x, y, z); }
    virtual bool IsRightHanded() const { return true; }
    // Looks along +y with +z up; side is (−1, 0, 0) until the first rebuild.
    virtual void ResetFrame();
    virtual Vector3 ToLocalDirection(const Vector3& v) const;
    virtual Vector3 ToLocalPoint(const Vector3& p) const;
    virtual Vector3 ToWorldPoint(const Vector3& l) const;
    virtual Vector3 ToWorldDirection(const Vector3& l) const;
    virtual void RebuildSide();
    // f is taken as it is: up comes out as long as f.
    virtual void RebuildFromUnitForward(const Vector3& f);
    virtual void RebuildFromForwardUp(const Vector3& f, const Vector3& u);
    virtual void RebuildFromForward(const Vector3& f);
    virtual Vector3 TurnForwardToSideLocal(const Vector3& v) const;
    virtual Vector3 TurnForwardToSideWorld(const Vector3& v) const;

protected:
    Vector3 side;
    Vector3 up;
    Vector3 forward;
    Vector3 position;
};
