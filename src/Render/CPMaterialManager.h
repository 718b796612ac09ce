#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/CPPtr.h"
#include "Render/CPMaterial.h"

namespace plat {
class GraphicsDevice;
}
class CPTextureManager;
class CPEffectManager;

// The one way to a material: the same layer, effect file and texture list
// give the same material. Creates and owns the texture and effect managers.
class CPMaterialManager {
public:
    CPMaterialManager();
    virtual ~CPMaterialManager();
    CPMaterialManager(const CPMaterialManager&) = delete;
    CPMaterialManager& operator=(const CPMaterialManager&) = delete;

    // Always a material; textures load at full quality for types from 198.
    CPPtr<CPMaterial> GetMaterial(std::int32_t type, const std::string& effectFile,
                                  const std::vector<std::string>& textureFiles);
    void RemoveMaterial(CPMaterial* material);
    // Drops every material's blocks of the frame, before the render queues go.
    void ClearDrawLists();

    std::size_t GetMaterialCount() const { return m_materials.size(); }

    // The device textures and effects are made on from now on: the renderer
    // hands over its device when it makes it and takes it back (null) when
    // it lets it go.
    void SetDevice(plat::GraphicsDevice* device);

    static constexpr std::int32_t kFullQualityType = 198;

private:
    std::unique_ptr<CPTextureManager> m_textureManager;
    std::unique_ptr<CPEffectManager> m_effectManager;
    std::list<CPMaterial*> m_materials;
};

extern CPMaterialManager* g_materialManager;
