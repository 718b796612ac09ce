#include "game/CPCamera.h"

#include <cmath>

#include "platform/math/MathConstants.h"
#include "platform/math/Matrix.h"
#include "Render/CPRender.h"

namespace {
using plat::kTwoPi;
constexpr float kPitch = -0.698132f;  // −40°
}  // namespace

CPCamera::CPCamera()
{
    perspective = new CPPerspectiveCamera();
    perspective->SetFieldOfView(1.0471976f);
    perspective->SetNear(1.0f);
    perspective->SetFar(500.0f);
    perspective->SetUp({0, 1, 0});
    g_gameCamera = perspective.Get();
}

CPCamera::~CPCamera()
{
    // The renderer may keep the perspective camera alive; it is no longer
    // the game's once its chase camera is gone.
    if (g_gameCamera == perspective.Get()) g_gameCamera = nullptr;
}

void CPCamera::SetYaw(float angle)
{
    if (std::isfinite(angle)) yaw = angle;
}

void CPCamera::Attach(std::int32_t layer)
{
    if (CPRender* render = g_render) render->SetCamera(layer, CPPtr<CPBaseCamera>(perspective.Get()));
}

void CPCamera::Update()
{
    // A remainder, not repeated subtraction: a huge yaw would never finish.
    if (!std::isfinite(yaw)) yaw = 0;
    if (yaw > kTwoPi || yaw < 0) {
        yaw = std::fmod(yaw, kTwoPi);
        if (yaw < 0) yaw += kTwoPi;
    }

    const plat::Vec3 lookAt = {target.x + shakeOffset, target.y, target.z};
    perspective->SetTarget(lookAt);

    const float theta = yaw - 0.78539816f;
    const float pitch = g_cameraZoom <= 0 ? kPitch : 0.0f;
    const plat::Matrix m = plat::MatrixRotationY(pitch) * plat::MatrixRotationZ(theta);
    const plat::Vec3 offset = plat::Vec3TransformNormal({0, 0, distance}, m);
    perspective->SetEye(lookAt + offset);
    perspective->SetUp(plat::Vec3TransformNormal({1, 0, 0}, m));
    perspective->UpdateMatrices();
}
