/*
 * Builds a camera-facing square, four vertices and six indices, around the owner's position.
 * CameraToWorld provides the orientation: the game camera's inverse view if there is one,
 * otherwise the inverse view of the camera for the material's layer, otherwise identity.
 */
#include "scene/CPSprite.h"

#include "game/CPGameObject.h"
#include "platform/math/Matrix.h"
#include "Render/CPPerspectiveCamera.h"
#include "Render/CPRender.h"

namespace {

plat::Matrix CameraToWorld(CPMaterial* material)
{
    if (g_gameCamera) return g_gameCamera->GetInverseView();
    CPRender* render = GetRender();
    // Identity is the last fallback, used when there is no renderer, material or layer camera, or
    // the view matrix cannot be inverted.
    if (!render || !material) return plat::MatrixIdentity();
    CPPtr<CPBaseCamera> camera = render->GetLayerCamera(material->GetType());
    if (!camera) return plat::MatrixIdentity();
    return plat::MatrixInverse(camera->GetViewMatrix()).value_or(plat::MatrixIdentity());
}

}  // namespace

void CPSprite::Fill(CPVertex* vertices, std::uint16_t* indices, std::uint16_t firstVertex)
{
    plat::Matrix facing = CameraToWorld(m_material.Get());
    if (m_owner) {
        const plat::Matrix& world = m_owner->GetWorldMatrix();
        // Only the translation row is replaced, so the square keeps the camera's orientation but
        // sits at the owner. Without an owner it keeps the translation from CameraToWorld.
        for (int c = 0; c < 3; ++c) facing.m[3][c] = world.m[3][c];
    }
    facing.m[3][3] = 1;
    // The Z rotation is applied before facing, so angle spins the square within the camera's view
    // plane.
    const plat::Matrix m = plat::MatrixRotationZ(angle) * facing;

    const float s = m_halfSize;
    const float corners[4][4] = {
        {-s, -s, uStart, vStart}, {s, -s, uEnd, vStart}, {s, s, uEnd, vEnd}, {-s, s, uStart, vEnd}};
    for (int i = 0; i < 4; ++i) {
        CPVertex& v = vertices[i];
        v = CPVertex{};
        v.position = plat::Vec3TransformCoord({corners[i][0], corners[i][1], 0}, m);
        v.diffuse = colour;
        v.tu = corners[i][2];
        v.tv = corners[i][3];
    }
    const std::uint16_t order[6] = {0, 2, 1, 0, 3, 2};
    for (int i = 0; i < 6; ++i) indices[i] = static_cast<std::uint16_t>(firstVertex + order[i]);
}
