/*
 * Deduplicates materials by layer type together with the pointers of the effect and texture block
 * that the managers return, using a linear search of a raw list. Materials remove themselves from
 * the list in their destructor; the manager never deletes them. It also hands the device to both
 * managers and empties every material's batch list at kernel exit.
 */
#include "Render/CPMaterialManager.h"

#include <algorithm>

#include "core/CPKernel.h"
#include "Render/CPEffectManager.h"
#include "Render/CPTextureManager.h"

CPMaterialManager* g_materialManager = nullptr;

CPMaterialManager::CPMaterialManager()
{
    // Set before the managers are made; the effect manager registers itself as g_effectManager in
    // its own constructor, and GetMaterial goes through that global.
    g_materialManager = this;
    m_textureManager = std::make_unique<CPTextureManager>();
    m_effectManager = std::make_unique<CPEffectManager>();
    // No material may keep pointers into render queues that are going away
    // when the kernel's loop ends.
    if (CPKernel* kernel = CPKernel::Get())
        kernel->AddExitHook([] {
            // Goes through the global, so a hook that runs after the manager is gone does nothing.
            if (g_materialManager) g_materialManager->ClearDrawLists();
        });
}

CPMaterialManager::~CPMaterialManager()
{
    m_textureManager.reset();
    m_effectManager.reset();
    // Only forgets the pointers. Once g_materialManager is cleared just after this, the destructor
    // of any material still alive no longer calls back here.
    m_materials.clear();
    if (g_materialManager == this) g_materialManager = nullptr;
}

void CPMaterialManager::SetDevice(plat::GraphicsDevice* device)
{
    m_textureManager->SetDevice(device);
    m_effectManager->SetDevice(device);
}

CPPtr<CPMaterial> CPMaterialManager::GetMaterial(std::int32_t type, const std::string& effectFile,
                                                 const std::vector<std::string>& textureFiles)
{
    const CPPtr<CPEffect> effect = g_effectManager->GetEffect(effectFile);
    // Type 197 passes false and type 198 passes true.
    const bool fullQuality = type >= kFullQualityType;
    const CPPtr<CPTextureBlock> block = g_textureManager->GetTextureBlock(textureFiles, fullQuality);
    for (CPMaterial* material : m_materials)
        if (material->GetType() == type && material->GetEffect() == effect.Get() &&
            material->GetTextureBlock() == block.Get())
            return material;
    CPPtr<CPMaterial> material = new CPMaterial(type, effect.Get(), block.Get());
    m_materials.push_back(material.Get());
    return material;
}

void CPMaterialManager::RemoveMaterial(CPMaterial* material)
{
    // Only the first match is erased; a material that is not in the list is ignored.
    const auto it = std::find(m_materials.begin(), m_materials.end(), material);
    if (it != m_materials.end()) m_materials.erase(it);
}

void CPMaterialManager::ClearDrawLists()
{
    for (CPMaterial* material : m_materials) material->ClearBlocks();
}
