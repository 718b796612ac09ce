#pragma once
#include "platform/math/MathTypes.h"

// The three-float vector of the game world. Default construction leaves it
// uninitialised; it converts freely to and from the math library's Vec3.
class Vector3 {
public:
    Vector3() = default;
    constexpr Vector3(float x, float y, float z) : x(x), y(y), z(z) {}
    constexpr Vector3(const plat::Vec3& v) : x(v.x), y(v.y), z(v.z) {}
    constexpr operator plat::Vec3() const { return {x, y, z}; }

    Vector3 Assign(const Vector3& b);
    Vector3 Set(float x, float y, float z);
    Vector3 operator+(const Vector3& b) const;
    Vector3 Minus(const Vector3& b) const;
    Vector3 Negated() const;
    Vector3 ScaledBy(float s) const;
    Vector3 ScaleBy(float s);
    Vector3 DividedBy(float s) const;
    // Multiplies by 1 / s, which may round differently from DividedBy.
    void DivideBy(float s);
    double Dot(const Vector3& b) const;
    static double Length(const Vector3& a);
    // A vector exactly max long comes back unchanged.
    Vector3 TruncatedTo(float max) const;
    // The component along the unit vector u.
    Vector3 ParallelTo(const Vector3& u) const;
    void SetZero();

    static const Vector3 Zero;
    static const Vector3 UnitZ;
    static const Vector3 NegUnitY;
    static const Vector3 UnitX;

    float x, y, z;
};

inline constexpr Vector3 Vector3::Zero{0, 0, 0};
inline constexpr Vector3 Vector3::UnitZ{0, 0, 1};
inline constexpr Vector3 Vector3::NegUnitY{0, -1, 0};
inline constexpr Vector3 Vector3::UnitX{1, 0, 0};

// No component infinite or NaN.
bool IsFinite(const Vector3& v);
// a + (b − a)·t
Vector3 BlendVectors(float t, const Vector3& a, const Vector3& b);
// Source turned onto the cone of the given cosine about the unit basis when
// it falls outside it (inside true) or inside it (inside false); its length
// is kept.
Vector3 ClampDirectionToCone(bool inside, const Vector3& source, float cosine,
                             const Vector3& basis);
