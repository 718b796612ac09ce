/*
 * Maps vectors between world and a local frame by dot products with side, forward and up, and
 * rebuilds those axes from a forward direction: forward first, then side from forward and the
 * current up, then up again from side and forward. Handedness picks each cross product's order.
 */
#include "AI/LocalFrame.h"

#include "platform/math/Matrix.h"

namespace {

Vector3 NormalizedIfNonZero(const Vector3& v)
{
    double length = Vector3::Length(v);
    // A zero vector comes back unchanged rather than being divided by zero.
    return length > 0.0 ? v.DividedBy(float(length)) : v;
}

}  // namespace

LocalFrame::LocalFrame()
    : side(Vector3::Zero), up(Vector3::Zero), forward(Vector3::Zero), position(Vector3::Zero)
{
}

void LocalFrame::ResetFrame()
{
    forward.Set(0, 1, 0);
    side = TurnForwardToSideLocal(forward);
    up.Set(0, 0, 1);
    position.Set(0, 0, 0);
}

Vector3 LocalFrame::ToLocalDirection(const Vector3& v) const
{
    return {float(v.Dot(side)), float(v.Dot(forward)), float(v.Dot(up))};
}

Vector3 LocalFrame::ToLocalPoint(const Vector3& p) const
{
    // Position is taken off before projecting, the reverse of ToWorldPoint's order.
    return ToLocalDirection(p.Minus(position));
}

Vector3 LocalFrame::ToWorldPoint(const Vector3& l) const
{
    return ToWorldDirection(l) + position;
}

Vector3 LocalFrame::ToWorldDirection(const Vector3& l) const
{
    return side.ScaledBy(l.x) + forward.ScaledBy(l.y) + up.ScaledBy(l.z);
}

void LocalFrame::RebuildSide()
{
    side = IsRightHanded() ? plat::Vec3Cross(forward, up) : plat::Vec3Cross(up, forward);
    side = NormalizedIfNonZero(side);
}

void LocalFrame::RebuildFromUnitForward(const Vector3& f)
{
    forward = f;
    RebuildSide();
    up = IsRightHanded() ? plat::Vec3Cross(side, forward) : plat::Vec3Cross(forward, side);
}

void LocalFrame::RebuildFromForwardUp(const Vector3& f, const Vector3& u)
{
    // Up is stored first because RebuildSide crosses forward with it.
    up = u;
    RebuildFromForward(NormalizedIfNonZero(f));
}

void LocalFrame::RebuildFromForward(const Vector3& f)
{
    RebuildFromUnitForward(NormalizedIfNonZero(f));
}

Vector3 LocalFrame::TurnForwardToSideLocal(const Vector3& v) const
{
    // Right-handed, forward (0, 1, 0) turns to side (−1, 0, 0).
    return IsRightHanded() ? Vector3(-v.y, v.x, v.z) : Vector3(v.y, v.x, v.z);
}

Vector3 LocalFrame::TurnForwardToSideWorld(const Vector3& v) const
{
    return ToWorldDirection(TurnForwardToSideLocal(ToLocalDirection(v)));
}
