#pragma once
#include <LinearMath/btVector3.h>

#include "platform/math/MathTypes.h"

// The physics library's vectors and ours, for the files that talk to it.
namespace plat {

inline btVector3 ToBt(const Vec3& v)
{
    return {v.x, v.y, v.z};
}

inline Vec3 FromBt(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

}  // namespace plat
