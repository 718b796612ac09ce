#include "Render/CPMaterial.h"

#include "Render/CPMaterialManager.h"

CPMaterial::CPMaterial(std::int32_t type, CPEffect* effect, CPTextureBlock* textureBlock)
    : m_effect(effect), m_textureBlock(textureBlock), m_type(type)
{
}

CPMaterial::~CPMaterial()
{
    if (g_materialManager) g_materialManager->RemoveMaterial(this);
}

void CPMaterial::AddBlock(CPIVBlock* block)
{
    m_blocks.push_back(block);
}
