/*
 * Keeps a texture list and, when destroyed, drops its textures and leaves the manager's list.
 */
#include "Render/CPTextureBlock.h"

#include "Render/CPTextureManager.h"

CPTextureBlock::CPTextureBlock(const std::vector<CPPtr<CPTexture>>& textures) : m_textures(textures) {}

CPTextureBlock::~CPTextureBlock()
{
    m_textures.clear();
    if (g_textureManager) g_textureManager->RemoveTextureBlock(this);
}
