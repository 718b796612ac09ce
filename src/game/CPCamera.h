#pragma once
#include <cstdint>

#include "AI/Vector3.h"
#include "core/CPManagedObject.h"
#include "core/CPPtr.h"
#include "Render/CPPerspectiveCamera.h"

// The level's chase camera: looks down on its target point from behind at
// a fixed pitch, from a yaw set at load and by the scripts. It does not
// turn with the car.
class CPCamera : public CPManagedObject {
public:
    CPCamera();
    ~CPCamera() override;

    std::uint32_t GetObjectSize() override { return 76; }
    std::string GetTypeName() override { return "CPCamera"; }

    // Recomputes the perspective camera's eye, target and up.
    void Update();
    // A non-finite angle is ignored: it would poison every later frame.
    void SetYaw(float angle);
    float GetYaw() const { return yaw; }
    void Attach(std::int32_t layer);
    CPPtr<CPPerspectiveCamera> GetPerspectiveCamera() const { return perspective; }

    float distance = 0;
    float yaw = -1.5707964f;
    float targetYaw = 0;
    Vector3 target{0, 0, 0};
    CPPtr<CPPerspectiveCamera> perspective;
    float shakeOffset = 0;
};
