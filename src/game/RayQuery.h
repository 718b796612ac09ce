#pragma once
#include "AI/Vector3.h"
#include "core/CPPtr.h"
#include "platform/math/MathTypes.h"

class CPGameObject;

// One ray test. The caller fills origin, the unit direction and the length,
// and may name an object to skip; every hit shortens the length, so the
// object recorded last is the nearest one found.
struct RayQuery {
    CPPtr<CPGameObject> skip;
    CPPtr<CPGameObject> hitObject;
    CPPtr<CPGameObject> hitOwner;
    Vector3 end{0, 0, 0};
    float length = 0;
    plat::Plane plane;
    Vector3 origin{0, 0, 0};
    Vector3 direction{0, 0, 0};
};
