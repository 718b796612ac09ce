/*
 * Implements the arithmetic of Vector3 and three free helpers. Most operations return a new
 * vector; Assign, Set and ScaleBy also change this vector and return a copy of it. Dot and Length
 * work in double, so callers narrow with float().
 */
#include "AI/Vector3.h"

#include <cmath>

Vector3 Vector3::Assign(const Vector3& b)
{
    *this = b;
    return *this;
}

Vector3 Vector3::Set(float nx, float ny, float nz)
{
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

Vector3 Vector3::operator+(const Vector3& b) const
{
    return {x + b.x, y + b.y, z + b.z};
}

Vector3 Vector3::Minus(const Vector3& b) const
{
    return {x - b.x, y - b.y, z - b.z};
}

Vector3 Vector3::Negated() const
{
    return {-x, -y, -z};
}

Vector3 Vector3::ScaledBy(float s) const
{
    return {x * s, y * s, z * s};
}

Vector3 Vector3::ScaleBy(float s)
{
    *this = ScaledBy(s);
    return *this;
}

Vector3 Vector3::DividedBy(float s) const
{
    return {x / s, y / s, z / s};
}

void Vector3::DivideBy(float s)
{
    float r = 1.0f / s;
    x *= r;
    y *= r;
    z *= r;
}

double Vector3::Dot(const Vector3& b) const
{
    return double(x) * b.x + double(y) * b.y + double(z) * b.z;
}

double Vector3::Length(const Vector3& a)
{
    return std::sqrt(a.Dot(a));
}

Vector3 Vector3::TruncatedTo(float max) const
{
    float lengthSq = x * x + y * y + z * z;
    // Lengths are compared squared, so a root is taken only when the vector is too long; (3,4,0)
    // with max 2 becomes (1.2,1.6,0).
    if (lengthSq > max * max)
        return ScaledBy(max / std::sqrt(lengthSq));
    return *this;
}

Vector3 Vector3::ParallelTo(const Vector3& u) const
{
    // Only a unit u gives the true projection; any other u scales the result by its squared
    // length.
    return u.ScaledBy(float(Dot(u)));
}

void Vector3::SetZero()
{
    x = y = z = 0.0f;
}

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vector3 BlendVectors(float t, const Vector3& a, const Vector3& b)
{
    return a + b.Minus(a).ScaledBy(t);
}

Vector3 ClampDirectionToCone(bool inside, const Vector3& source, float cosine,
                             const Vector3& basis)
{
    double length = std::sqrt(source.Dot(source));
    // A zero vector has no direction, so it comes back unchanged.
    if (length == 0.0)
        return source;
    double c = source.DividedBy(float(length)).Dot(basis);
    if (inside ? c >= cosine : c <= cosine)
        return source;
    Vector3 perp = source.Minus(basis.ScaledBy(float(source.Dot(basis))));
    double perpLength = Vector3::Length(perp);
    if (perpLength > 0.0)
        perp = perp.DividedBy(float(perpLength));
    // The result is cosine along basis plus sine across it, which puts it on the cone, then scaled
    // to the source's length.
    float sine = std::sqrt(1.0f - cosine * cosine);
    return (basis.ScaledBy(cosine) + perp.ScaledBy(sine)).ScaledBy(float(length));
}
