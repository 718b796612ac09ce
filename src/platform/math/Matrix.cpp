/*
 * Row-vector, left-handed 4×4 math. A point is the row (x, y, z, 1) times the matrix, so in a
 * product the left matrix's transform happens first, and translation sits in row 3. The builders
 * start from identity and set only the entries that differ. Inverse and determinant share one
 * cofactor expansion done in double. Quaternions compose in the same first-then-second order as
 * matrices. Planes are normalized so that PlaneDotCoord gives a signed distance.
 */
#include "platform/math/Matrix.h"

#include <cmath>

namespace plat {

// --- Vectors ---------------------------------------------------------------

float Vec3Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Vec3Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Vec3LengthSq(const Vec3& v)
{
    return Vec3Dot(v, v);
}

float Vec3Length(const Vec3& v)
{
    return std::sqrt(Vec3LengthSq(v));
}

Vec3 Vec3Normalize(const Vec3& v)
{
    float length = Vec3Length(v);
    // A zero vector has no direction, so it returns the zero vector instead of dividing by zero.
    if (length == 0.0f)
        return {};
    return v * (1.0f / length);
}

Vec3 Vec3Lerp(const Vec3& a, const Vec3& b, float t)
{
    // t = 0 gives a and t = 1 gives b; values of t outside [0, 1] extrapolate along the line.
    return a + (b - a) * t;
}

Vec4 Vec4Transform(const Vec4& v, const Matrix& m)
{
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4];
    // Row vector times matrix: out[j] is the dot product of v with column j.
    for (int j = 0; j < 4; ++j)
        out[j] = in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j] + in[3] * m.m[3][j];
    return {out[0], out[1], out[2], out[3]};
}

Vec4 Vec3Transform(const Vec3& v, const Matrix& m)
{
    return Vec4Transform({v.x, v.y, v.z, 1.0f}, m);
}

Vec3 Vec3TransformCoord(const Vec3& v, const Matrix& m)
{
    Vec4 r = Vec3Transform(v, m);
    // A w of zero yields the zero vector rather than infinities.
    float inv = r.w != 0.0f ? 1.0f / r.w : 0.0f;
    return {r.x * inv, r.y * inv, r.z * inv};
}

Vec3 Vec3TransformNormal(const Vec3& v, const Matrix& m)
{
    // Setting w to 0 drops row 3, so translation never moves a normal or a direction.
    Vec4 r = Vec4Transform({v.x, v.y, v.z, 0.0f}, m);
    return {r.x, r.y, r.z};
}

// --- Matrices --------------------------------------------------------------

Matrix MatrixIdentity()
{
    return Matrix{};
}

Matrix MatrixMultiply(const Matrix& a, const Matrix& b)
{
    Matrix r;
    // r = a × b. With row vectors, p × r applies a first and then b.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
    return r;
}

Matrix MatrixTranspose(const Matrix& m)
{
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m.m[j][i];
    return r;
}

namespace {

// Cofactors by 2×2 sub-determinants of the top and bottom row pairs, in
// double so that inverse × matrix stays close to identity.
struct Cofactors {
    double c[4][4];
    double det;
};

Cofactors ComputeCofactors(const Matrix& mf)
{
    double m[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = mf.m[i][j];

    // s0..s5 are the six 2×2 minors of rows 0–1, and c0..c5 are those of rows 2–3. Each s pairs
    // with the c on the complementary columns; for example, s0 uses columns 0 and 1, and c5 uses
    // columns 2 and 3.
    double s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    double s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    double s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    double s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    double s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    double s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    double c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    double c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    double c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    double c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    double c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    double c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];

    Cofactors r;
    // A Laplace expansion over the complementary minor pairs gives the determinant. For
    // MatrixScaling(2, 4, 1), s0 = 8 and c5 = 1 while every other term is 0, so det = 8.
    r.det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Adjugate (transposed cofactors).
    r.c[0][0] = m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3;
    r.c[0][1] = -m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3;
    r.c[0][2] = m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3;
    r.c[0][3] = -m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3;
    r.c[1][0] = -m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1;
    r.c[1][1] = m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1;
    r.c[1][2] = -m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1;
    r.c[1][3] = m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1;
    r.c[2][0] = m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0;
    r.c[2][1] = -m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0;
    r.c[2][2] = m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0;
    r.c[2][3] = -m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0;
    r.c[3][0] = -m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0;
    r.c[3][1] = m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0;
    r.c[3][2] = -m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0;
    r.c[3][3] = m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0;
    return r;
}

}  // namespace

float MatrixDeterminant(const Matrix& m)
{
    // The result is narrowed to float only on return.
    return static_cast<float>(ComputeCofactors(m).det);
}

std::optional<Matrix> MatrixInverse(const Matrix& m)
{
    Cofactors cof = ComputeCofactors(m);
    // A zero determinant means the matrix has no inverse. A non-finite one, from overflow or NaN
    // entries, would give a meaningless inverse. Both cases return nullopt.
    if (cof.det == 0.0 || !std::isfinite(cof.det))
        return std::nullopt;
    // Each entry is the adjugate divided by the determinant. For MatrixScaling(2, 4, 1), c[0][0] =
    // 4 and det = 8, so the inverse starts with 0.5.
    double inv = 1.0 / cof.det;
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = static_cast<float>(cof.c[i][j] * inv);
    return r;
}

Matrix MatrixScaling(float sx, float sy, float sz)
{
    Matrix r;
    r.m[0][0] = sx;
    r.m[1][1] = sy;
    r.m[2][2] = sz;
    return r;
}

Matrix MatrixTranslation(float x, float y, float z)
{
    Matrix r;
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

// With row vectors, an angle of π/2 sends (0, 1, 0) to row 1, which is (0, c, s) = (0, 0, 1): +y
// turns into +z.
Matrix MatrixRotationX(float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    Matrix r;
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

Matrix MatrixRotationY(float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    Matrix r;
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

Matrix MatrixRotationZ(float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    Matrix r;
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

Matrix MatrixRotationAxis(const Vec3& axis, float angle)
{
    // The axis is normalized first, so its length does not scale the result. A zero axis
    // normalizes to zero, which leaves cos(angle) on the diagonal and zeros elsewhere.
    Vec3 n = Vec3Normalize(axis);
    float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    Matrix r;
    r.m[0][0] = t * n.x * n.x + c;
    r.m[0][1] = t * n.x * n.y + s * n.z;
    r.m[0][2] = t * n.x * n.z - s * n.y;
    r.m[1][0] = t * n.x * n.y - s * n.z;
    r.m[1][1] = t * n.y * n.y + c;
    r.m[1][2] = t * n.y * n.z + s * n.x;
    r.m[2][0] = t * n.x * n.z + s * n.y;
    r.m[2][1] = t * n.y * n.z - s * n.x;
    r.m[2][2] = t * n.z * n.z + c;
    return r;
}

Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll)
{
    // Row vectors apply left to right: roll about Z comes first, then pitch about X, then yaw
    // about Y.
    return MatrixRotationZ(roll) * MatrixRotationX(pitch) * MatrixRotationY(yaw);
}

Matrix MatrixRotationQuaternion(const Quaternion& q)
{
    // The formula holds for a unit quaternion; q is used exactly as given and is not normalized
    // here.
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix r;
    r.m[0][0] = 1.0f - 2.0f * (yy + zz);
    r.m[0][1] = 2.0f * (xy + wz);
    r.m[0][2] = 2.0f * (xz - wy);
    r.m[1][0] = 2.0f * (xy - wz);
    r.m[1][1] = 1.0f - 2.0f * (xx + zz);
    r.m[1][2] = 2.0f * (yz + wx);
    r.m[2][0] = 2.0f * (xz + wy);
    r.m[2][1] = 2.0f * (yz - wx);
    r.m[2][2] = 1.0f - 2.0f * (xx + yy);
    return r;
}

Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up)
{
    // z points from eye to at, x = up × z, and y = z × x completes the basis. An up vector
    // parallel to the view direction makes x, and then y, zero.
    Vec3 z = Vec3Normalize(at - eye);
    Vec3 x = Vec3Normalize(Vec3Cross(up, z));
    Vec3 y = Vec3Cross(z, x);
    Matrix r;
    // The basis is written into columns, so the matrix is the transposed, and hence inverse,
    // rotation. Row 3 then moves eye to the origin: eye's x column gives dot(x, eye) − dot(x, eye)
    // = 0.
    r.m[0][0] = x.x;
    r.m[1][0] = x.y;
    r.m[2][0] = x.z;
    r.m[0][1] = y.x;
    r.m[1][1] = y.y;
    r.m[2][1] = y.z;
    r.m[0][2] = z.x;
    r.m[1][2] = z.y;
    r.m[2][2] = z.z;
    r.m[3][0] = -Vec3Dot(x, eye);
    r.m[3][1] = -Vec3Dot(y, eye);
    r.m[3][2] = -Vec3Dot(z, eye);
    return r;
}

Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar)
{
    // fovY is the full vertical angle, so it is halved before taking the tangent.
    float yScale = 1.0f / std::tan(fovY * 0.5f);
    Matrix r;
    r.m[0][0] = yScale / aspect;
    r.m[1][1] = yScale;
    r.m[2][2] = zFar / (zFar - zNear);
    // m[2][3] = 1 copies view z into w, so the later divide by w gives perspective. At z = near,
    // the third column yields near·far/(far−near) − near·far/(far−near) = 0. At z = far it yields
    // far, and far/w = 1, so depth runs from 0 to 1.
    r.m[2][3] = 1.0f;
    r.m[3][2] = -zNear * zFar / (zFar - zNear);
    r.m[3][3] = 0.0f;
    return r;
}

Matrix MatrixOrthoLH(float width, float height, float zNear, float zFar)
{
    // The volume is centred on the origin, split evenly between each side.
    return MatrixOrthoOffCenterLH(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f,
                                  zNear, zFar);
}

Matrix MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zNear,
                              float zFar)
{
    Matrix r;
    // Maps x = left to −1 and right to +1. At x = left: 2·left/(right−left) +
    // (left+right)/(left−right) = (left−right)/(right−left) = −1. Rows 2 and 3 likewise send zNear
    // to 0 and zFar to 1.
    r.m[0][0] = 2.0f / (right - left);
    r.m[1][1] = 2.0f / (top - bottom);
    r.m[2][2] = 1.0f / (zFar - zNear);
    r.m[3][0] = (left + right) / (left - right);
    r.m[3][1] = (top + bottom) / (bottom - top);
    r.m[3][2] = zNear / (zNear - zFar);
    return r;
}

Matrix MatrixShadow(const Vec4& light, const Plane& plane)
{
    Plane p = PlaneNormalize(plane);
    float d = PlaneDot(p, light);
    // d·I − P⊗L projects along L onto the plane; d is then the w of every point
    // on the plane. A light given from the other side of the plane, or a
    // direction given toward the light, makes d negative: the projection is the
    // same with the whole matrix negated, and w must stay positive or the
    // clipper drops the result.
    float sign = d < 0.0f ? -1.0f : 1.0f;
    const float pv[4] = {p.a, p.b, p.c, p.d};
    const float lv[4] = {light.x, light.y, light.z, light.w};
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = sign * ((i == j ? d : 0.0f) - pv[i] * lv[j]);
    return r;
}

// --- Quaternions -----------------------------------------------------------

Quaternion QuaternionIdentity()
{
    return Quaternion{};
}

Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b)
{
    // The Hamilton product b·a: rotating by a first, then by b.
    return {
        b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y,
        b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
        b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w,
        b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z,
    };
}

Quaternion QuaternionConjugate(const Quaternion& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

float QuaternionDot(const Quaternion& a, const Quaternion& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float QuaternionLength(const Quaternion& q)
{
    return std::sqrt(QuaternionDot(q, q));
}

Quaternion QuaternionNormalize(const Quaternion& q)
{
    float length = QuaternionLength(q);
    // A zero quaternion returns all zeros, not the identity.
    if (length == 0.0f)
        return {0, 0, 0, 0};
    float inv = 1.0f / length;
    return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

Quaternion QuaternionRotationAxis(const Vec3& axis, float angle)
{
    Vec3 n = Vec3Normalize(axis);
    // Half the angle goes into the quaternion, because a unit quaternion rotates vectors by twice
    // its own angle.
    float s = std::sin(angle * 0.5f);
    return {n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f)};
}

Quaternion QuaternionRotationMatrix(const Matrix& mat)
{
    const auto& m = mat.m;
    float trace = m[0][0] + m[1][1] + m[2][2];
    Quaternion q;
    // Divide by the largest of the four diagonal terms for accuracy.
    if (trace > 0.0f) {
        // Each branch derives one component from the diagonal, with s equal to 4 times that
        // component, and the other three from off-diagonal sums or differences. For the identity,
        // trace = 3 gives s = 4 and w = 1.
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (m[1][2] - m[2][1]) / s;
        q.y = (m[2][0] - m[0][2]) / s;
        q.z = (m[0][1] - m[1][0]) / s;
    } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
        float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
        q.x = 0.25f * s;
        q.w = (m[1][2] - m[2][1]) / s;
        q.y = (m[0][1] + m[1][0]) / s;
        q.z = (m[0][2] + m[2][0]) / s;
    } else if (m[1][1] >= m[2][2]) {
        float s = std::sqrt(1.0f - m[0][0] + m[1][1] - m[2][2]) * 2.0f;
        q.y = 0.25f * s;
        q.w = (m[2][0] - m[0][2]) / s;
        q.x = (m[0][1] + m[1][0]) / s;
        q.z = (m[1][2] + m[2][1]) / s;
    } else {
        float s = std::sqrt(1.0f - m[0][0] - m[1][1] + m[2][2]) * 2.0f;
        q.z = 0.25f * s;
        q.w = (m[0][1] - m[1][0]) / s;
        q.x = (m[0][2] + m[2][0]) / s;
        q.y = (m[1][2] + m[2][1]) / s;
    }
    return q;
}

Quaternion QuaternionRotationYawPitchRoll(float yaw, float pitch, float roll)
{
    Quaternion qRoll = QuaternionRotationAxis({0, 0, 1}, roll);
    Quaternion qPitch = QuaternionRotationAxis({1, 0, 0}, pitch);
    Quaternion qYaw = QuaternionRotationAxis({0, 1, 0}, yaw);
    // The rotations apply roll first, then pitch, then yaw, in the same order as
    // MatrixRotationYawPitchRoll.
    return QuaternionMultiply(QuaternionMultiply(qRoll, qPitch), qYaw);
}

Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t)
{
    float cosTheta = QuaternionDot(a, b);
    float sign = 1.0f;
    // q and −q are the same rotation. When the dot product is negative, b's weight is negated so
    // the blend takes the shorter arc.
    if (cosTheta < 0.0f) {
        cosTheta = -cosTheta;
        sign = -1.0f;
    }
    float wa = 1.0f - t, wb = t;
    // Nearly parallel: the linear blend is exact enough and avoids 0/0.
    if (cosTheta < 0.9999f) {
        float theta = std::acos(cosTheta);
        float inv = 1.0f / std::sin(theta);
        wa = std::sin((1.0f - t) * theta) * inv;
        wb = std::sin(t * theta) * inv;
    }
    wb *= sign;
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

// --- Planes ----------------------------------------------------------------

Plane PlaneNormalize(const Plane& p)
{
    float length = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
    if (length == 0.0f)
        return {0, 0, 0, 0};
    float inv = 1.0f / length;
    // d is scaled together with the normal, so PlaneDotCoord then returns a true signed distance.
    return {p.a * inv, p.b * inv, p.c * inv, p.d * inv};
}

float PlaneDot(const Plane& p, const Vec4& v)
{
    // Give v.w = 1 for a point, which adds d, or w = 0 for a direction, which leaves d out.
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d * v.w;
}

float PlaneDotCoord(const Plane& p, const Vec3& v)
{
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}

float PlaneDotNormal(const Plane& p, const Vec3& v)
{
    return p.a * v.x + p.b * v.y + p.c * v.z;
}

Plane PlaneFromPoints(const Vec3& a, const Vec3& b, const Vec3& c)
{
    // The normal follows (b−a)×(c−a), so swapping b and c flips the plane's side. Collinear points
    // give a zero normal and d = 0.
    Vec3 n = Vec3Normalize(Vec3Cross(b - a, c - a));
    return {n.x, n.y, n.z, -Vec3Dot(n, a)};
}

}  // namespace plat
