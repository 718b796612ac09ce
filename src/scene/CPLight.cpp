#include "scene/CPLight.h"

#include "game/CPGameObject.h"

// All zero until its maker fills it in.
CPLight::CPLight()
{
    m_light.type = plat::LightType{};
    m_light.diffuse = {};
    m_light.direction = {};
}

plat::Light* CPLight::GetLight()
{
    if (m_owner) {
        const plat::Matrix& world = m_owner->GetWorldMatrix();
        m_light.position = {world.m[3][0], world.m[3][1], world.m[3][2]};
    }
    return &m_light;
}
