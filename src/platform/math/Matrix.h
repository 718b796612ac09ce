#pragma once
#include <optional>

#include "platform/math/MathTypes.h"

// The math library: vectors, 4×4 matrices, quaternions and planes.
// Row vectors, left-handed: a point transforms as p × M, so A × B applies A
// first; translation sits in the fourth row. Angles are radians.
namespace plat {

// --- Vectors ---------------------------------------------------------------

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(const Vec3& a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(float s, const Vec3& a) { return a * s; }

float Vec3Dot(const Vec3& a, const Vec3& b);
Vec3 Vec3Cross(const Vec3& a, const Vec3& b);
float Vec3Length(const Vec3& v);
float Vec3LengthSq(const Vec3& v);
// A zero vector stays zero.
Vec3 Vec3Normalize(const Vec3& v);
Vec3 Vec3Lerp(const Vec3& a, const Vec3& b, float t);
// (v, 1) × M divided by the resulting w.
Vec3 Vec3TransformCoord(const Vec3& v, const Matrix& m);
// (v, 0) × M: directions ignore the translation.
Vec3 Vec3TransformNormal(const Vec3& v, const Matrix& m);
// (v, 1) × M, w kept.
Vec4 Vec3Transform(const Vec3& v, const Matrix& m);
Vec4 Vec4Transform(const Vec4& v, const Matrix& m);

// --- Matrices --------------------------------------------------------------

Matrix MatrixIdentity();
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
inline Matrix operator*(const Matrix& a, const Matrix& b) { return MatrixMultiply(a, b); }
Matrix MatrixTranspose(const Matrix& m);
float MatrixDeterminant(const Matrix& m);
// Empty for a singular matrix.
std::optional<Matrix> MatrixInverse(const Matrix& m);

Matrix MatrixScaling(float sx, float sy, float sz);
Matrix MatrixTranslation(float x, float y, float z);
// Each turns the next axis toward the one after it: x: y → z, y: z → x, z: x → y.
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
// The axis need not be unit length.
Matrix MatrixRotationAxis(const Vec3& axis, float angle);
// Roll about z, then pitch about x, then yaw about y.
Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll);
Matrix MatrixRotationQuaternion(const Quaternion& q);

// View from eye toward at, left-handed: the view looks along +z.
Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);
// Vertical field of view; depth maps near → 0, far → 1.
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
Matrix MatrixOrthoLH(float width, float height, float zNear, float zFar);
Matrix MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zNear,
                              float zFar);

// Flattens geometry onto the plane along the light: light.w = 0 for a
// direction (either way along it), 1 for a point. The sign is chosen so that
// points between the light and the plane come out with w > 0.
Matrix MatrixShadow(const Vec4& light, const Plane& plane);

// --- Quaternions -----------------------------------------------------------

Quaternion QuaternionIdentity();
// The rotation a followed by b, matching MatrixRotationQuaternion(a) × (b).
Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b);
Quaternion QuaternionConjugate(const Quaternion& q);
float QuaternionDot(const Quaternion& a, const Quaternion& b);
float QuaternionLength(const Quaternion& q);
Quaternion QuaternionNormalize(const Quaternion& q);
// The axis need not be unit length.
Quaternion QuaternionRotationAxis(const Vec3& axis, float angle);
// The rotation part of m, which must be orthonormal.
Quaternion QuaternionRotationMatrix(const Matrix& m);
Quaternion QuaternionRotationYawPitchRoll(float yaw, float pitch, float roll);
// Along the shorter arc.
Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t);

// --- Planes ----------------------------------------------------------------

// Scales (a, b, c) to unit length, d with it.
Plane PlaneNormalize(const Plane& p);
// a·x + b·y + c·z + d·w
float PlaneDot(const Plane& p, const Vec4& v);
// The signed distance of a point, times |(a, b, c)|.
float PlaneDotCoord(const Plane& p, const Vec3& v);
float PlaneDotNormal(const Plane& p, const Vec3& v);
// The plane through the three points, its normal (b − a) × (c − a) normalised.
Plane PlaneFromPoints(const Vec3& a, const Vec3& b, const Vec3& c);

}  // namespace plat
