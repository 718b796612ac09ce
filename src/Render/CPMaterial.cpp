#include "Render/CPMaterial.h"

#include "Render/CPMaterialManager.h"
#include "Render/CPRender.h"

CPMaterial::CPMaterial(std::int32_t type, CPEffect* effect, CPTextureBlock* textureBlock)
    : m_effect(effect), m_textureBlock(textureBlock), m_type(type)
{
}

CPMaterial::~CPMaterial()
{
    if (g_materialManager) g_materialManager->RemoveMaterial(this);
}

void CPMaterial::AddBlock(CPIVBlock* block, CPRender* render)
{
    m_blocks.push_back(block);
    // Entered once; the renderer clears the flag when it lets the material go.
    if (m_entered || !render) return;
    render->AddMaterial(this);
    m_entered = true;
}
