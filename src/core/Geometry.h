#pragma once
#include "platform/math/MathTypes.h"

// The planar projection onto the ground z = 0 along the level light. All
// zeros until a level load sets it.
extern plat::Matrix g_shadowMatrix;

// Distance along the unit direction to the plane; −1 when the ray runs
// parallel to it or meets its back. Negative when the plane lies behind.
float RayPlaneDistance(const plat::Vec3& origin, const plat::Vec3& direction,
                       const plat::Plane& plane);

// Whether p, taken to lie in the triangle's plane, is inside it, tested in the
// coordinate plane the triangle shows most of.
bool PointInTriangle(const plat::Vec3& p, const plat::Vec3& a, const plat::Vec3& b,
                     const plat::Vec3& c);

float FAbs(float x);
// Arguments just outside −1..1 from rounding are clamped.
float SafeAcos(float x);
float SafeAsin(float x);
