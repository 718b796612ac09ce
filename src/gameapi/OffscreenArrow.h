#pragma once
#include "AI/Vector3.h"
#include "platform/math/MathTypes.h"

class CPPerspectiveCamera;

// Where the display puts an arrow toward something the camera does not
// see: on the screen's border, in screen pixels (y down), turned toward it.

// The point where the segments p0-p1 and q0-q1 meet, both ends of each
// included; false when they do not meet or are parallel.
bool IntersectSegments2D(const plat::Vec2& p0, const plat::Vec2& p1, const plat::Vec2& q0, const plat::Vec2& q1,
                         plat::Vec2& out);

// The point where the direction from the screen's centre toward point
// (away from it when flip is false) leaves the screen, pulled back 20
// pixels toward the centre; (0, 0, 0) when no border edge meets it.
Vector3 ClampToScreenEdge(const plat::Vec2& point, bool flip);

// False, the outputs untouched, when the 2 x 2 x 2 box round the target is
// in the camera's view (or there is no camera). Otherwise the arrow's
// position on the border and its angle (radians, -pi to pi), both from the
// world direction between from and the target only.
bool PlaceOffscreenArrow(const CPPerspectiveCamera* view, const Vector3& target, const Vector3& from,
                         Vector3& position, float& angle);
