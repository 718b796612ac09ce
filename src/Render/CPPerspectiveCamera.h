#pragma once
#include "platform/math/MathTypes.h"
#include "Render/CPBaseCamera.h"

// A camera with an eye, a target, an up vector and a lens, rebuilding its
// matrices only when something changed, and the six planes of its frustum.
class CPPerspectiveCamera : public CPBaseCamera {
public:
    enum PlaneIndex { Near, Far, Left, Right, Top, Bottom };

    // A camera going away takes itself out of g_gameCamera, so sprites and
    // particles never face a deleted camera.
    ~CPPerspectiveCamera() override;

    std::uint32_t GetObjectSize() override { return 488; }
    std::string GetTypeName() override { return "CPPerspectiveCamera"; }

    void SetEye(const plat::Vec3& eye) { m_eye = eye; m_viewDirty = true; }
    void SetTarget(const plat::Vec3& target) { m_target = target; m_viewDirty = true; }
    void SetUp(const plat::Vec3& up) { m_up = up; m_viewDirty = true; }
    void SetFieldOfView(float fov) { m_fov = fov; m_projectionDirty = true; }
    void SetNear(float zNear) { m_near = zNear; m_projectionDirty = true; }
    void SetFar(float zFar) { m_far = zFar; m_projectionDirty = true; }

    const plat::Vec3& GetEye() const { return m_eye; }
    const plat::Vec3& GetTarget() const { return m_target; }
    const plat::Matrix& GetViewProjection() const { return m_viewProjection; }
    const plat::Matrix& GetInverseView() const { return m_inverseView; }
    const plat::Matrix& GetInverseViewProjection() const { return m_inverseViewProjection; }
    const plat::Plane& GetPlane(int index) const { return m_planes[index]; }

    // Rebuilds what changed; the owner calls it before the frame draws.
    void UpdateMatrices();
    // False when the box lies wholly outside one plane (touching counts as outside).
    bool IsBoxVisible(const float min[3], const float max[3]) const;

private:
    plat::Plane m_planes[6];
    plat::Vec3 m_target;
    plat::Vec3 m_eye;
    plat::Vec3 m_up;
    float m_fov = 0;
    float m_near = 0;
    float m_far = 0;
    bool m_projectionDirty = false;
    bool m_viewDirty = false;
    plat::Matrix m_viewProjection;
    plat::Matrix m_inverseView;
    plat::Matrix m_inverseViewProjection;
};

// The camera that follows the player's car; sprites and particles face it.
// Not owned.
extern CPPerspectiveCamera* g_gameCamera;
// Above 0 every perspective camera projects orthographically, zoomed by it.
extern float g_cameraZoom;
