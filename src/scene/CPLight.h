#pragma once
#include <cstdint>
#include <string>

#include "core/CPManagedObject.h"
#include "platform/graphics/GraphicsTypes.h"

class CPGameObject;

// A light held by a game object in place of a drawable; it shines from
// where its owner stands.
class CPLight : public CPManagedObject {
public:
    CPLight();

    std::uint32_t GetObjectSize() override { return 128; }
    std::string GetTypeName() override { return "CPLight"; }

    // The light with its position taken from the owner's world matrix.
    virtual plat::Light* GetLight();

    // The light as set, position included.
    plat::Light& GetLightRecord() { return m_light; }
    void SetOwner(CPGameObject* owner) { m_owner = owner; }
    CPGameObject* GetOwner() const { return m_owner; }

private:
    plat::Light m_light;
    // Not counted: the owner holds the light.
    CPGameObject* m_owner = nullptr;
};
