/*
 * Rebuilds a look-at view and a perspective or orthographic projection only when their inputs have
 * changed. It then derives the combined matrix, its inverse and six frustum planes from the
 * corners of the clip box, which IsBoxVisible tests boxes against.
 */
#include "Render/CPPerspectiveCamera.h"

#include "core/CPSettings.h"
#include "platform/math/Matrix.h"

CPPerspectiveCamera* g_gameCamera = nullptr;
float g_cameraZoom = -1.0f;

CPPerspectiveCamera::~CPPerspectiveCamera()
{
    if (g_gameCamera == this) g_gameCamera = nullptr;
}

void CPPerspectiveCamera::UpdateMatrices()
{
    // Taken before the flags are cleared, so the combined matrix and the planes follow either kind
    // of change.
    const bool changed = m_viewDirty || m_projectionDirty;
    if (m_viewDirty) {
        m_view = plat::MatrixLookAtLH(m_eye, m_target, m_up);
        // A view with no inverse leaves a default-constructed matrix instead.
        m_inverseView = plat::MatrixInverse(m_view).value_or(plat::Matrix{});
        m_viewDirty = false;
    }
    if (m_projectionDirty) {
        const float width = static_cast<float>(screenWidth), height = static_cast<float>(screenHeight);
        // A zoom of 2 on an 800×600 screen gives a view 400 by 300 units wide.
        if (g_cameraZoom > 0)
            m_projection = plat::MatrixOrthoLH(width / g_cameraZoom, height / g_cameraZoom, m_near, m_far);
        else
            m_projection = plat::MatrixPerspectiveFovLH(m_fov, width / height, m_near, m_far);
        m_projectionDirty = false;
    }
    if (!changed) return;
    m_viewProjection = plat::MatrixMultiply(m_view, m_projection);
    m_inverseViewProjection = plat::MatrixInverse(m_viewProjection).value_or(plat::Matrix{});

    // Corners of the clip box: bit 0 x (−1, 1), bit 1 y (−1, 1), bit 2 z (0, 1).
    plat::Vec3 c[8];
    for (int i = 0; i < 8; ++i) {
        const plat::Vec3 clip{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : 0.0f};
        // Index 5 is the clip point (1, −1, 1), carried back to world space through the inverse.
        c[i] = plat::Vec3TransformCoord(clip, m_inverseViewProjection);
    }
    auto plane = [](const plat::Vec3& p0, const plat::Vec3& p1, const plat::Vec3& p2) {
        const plat::Vec3 n = plat::Vec3Cross(p1 - p0, p2 - p0);
        return plat::Plane{n.x, n.y, n.z, -plat::Vec3Dot(n, p0)};
    };
    // The corner order in each triple sets which side the cross-product normal faces; IsBoxVisible
    // counts the positive side as inside.
    m_planes[Near] = plane(c[0], c[1], c[2]);
    m_planes[Far] = plane(c[6], c[7], c[5]);
    m_planes[Left] = plane(c[2], c[6], c[4]);
    m_planes[Right] = plane(c[7], c[3], c[5]);
    m_planes[Top] = plane(c[2], c[3], c[6]);
    m_planes[Bottom] = plane(c[1], c[0], c[4]);
}

bool CPPerspectiveCamera::IsBoxVisible(const float min[3], const float max[3]) const
{
    for (const plat::Plane& p : m_planes) {
        bool inside = false;
        // Stops at the first corner strictly on the positive side; a box with no such corner is
        // culled by this plane alone.
        for (int i = 0; i < 8 && !inside; ++i) {
            const float x = (i & 1) ? max[0] : min[0], y = (i & 2) ? max[1] : min[1], z = (i & 4) ? max[2] : min[2];
            inside = p.a * x + p.b * y + p.c * z + p.d > 0;
        }
        if (!inside) return false;
    }
    return true;
}
