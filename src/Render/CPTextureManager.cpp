/*
 * Caches textures by the name asked for and hands out one shared block per ordered texture list,
 * so repeated requests reuse device textures. A texture that fails to load is replaced by the
 * error texture filed under the asked name. Textures and blocks remove themselves from the cache
 * when destroyed. The manager also owns the video player and the texture entry it fills.
 */
#include "Render/CPTextureManager.h"

#include <algorithm>

#include "core/CPLog.h"
#include "files/RecordFaults.h"
#include "files/StringUtils.h"

CPTextureManager* g_textureManager = nullptr;

CPTextureManager::CPTextureManager()
{
    // Textures and blocks reach the manager through this global when they are destroyed.
    g_textureManager = this;
    m_videoPlayer = new CPAVIPlayer();
    m_video = new CPTexture(nullptr);
    // The video entry starts without a device texture; the video player fills it later.
    m_textures[kVideoTexture] = m_video.Get();
}

CPTextureManager::~CPTextureManager()
{
    m_videoPlayer->Stop();
    // Now, not when the player is collected: its sound track's thread must
    // end while the sound output is still open.
    m_videoPlayer->ReleaseStreams();
    m_videoPlayer = nullptr;
    m_video = nullptr;
    m_textures.Clear();
    m_blocks.clear();
    if (g_textureManager == this) g_textureManager = nullptr;
}

bool CPTextureManager::IsTextureName(std::string_view name)
{
    return name == kVideoTexture || RecordFaults::IsFileNameField(name, 3);
}

CPPtr<CPTexture> CPTextureManager::GetTexture(const std::string& name, bool fullQuality)
{
    // A cached name returns its texture whatever fullQuality asks now.
    if (CPTexture** found = m_textures.Find(name)) return *found;
    CPPtr<CPTexture> texture = new CPTexture(m_device);
    if (!texture->Load(name, fullQuality)) {
        // Once per name: the fallback is filed under it. No name asks for
        // no texture, and says nothing.
        if (!name.empty())
            GetLog()->Write(kLogWarning, "The texture Data\\Textures\\%s could not be loaded; %s is shown in its place\n",
                            NameForMessage(name).c_str(), kErrorTexture);
        // The fallback is made even if it too fails, so the caller always gets a texture object.
        texture = new CPTexture(m_device);
        if (!texture->Load(kErrorTexture, false))
            GetLog()->Write(kLogWarning, "The texture Data\\Textures\\%s could not be loaded either\n", kErrorTexture);
    }
    // The cache keeps a raw pointer; the returned pointer is what keeps the texture alive.
    m_textures[name] = texture.Get();
    return texture;
}

CPPtr<CPTextureBlock> CPTextureManager::GetTextureBlock(const std::vector<std::string>& names, bool fullQuality)
{
    std::vector<CPPtr<CPTexture>> textures;
    textures.reserve(names.size());
    for (const std::string& name : names) textures.push_back(GetTexture(name, fullQuality));
    // Blocks match only on the same texture objects in the same order: {"a.tga","b.tga"} asked
    // twice gives one block, {"b.tga","a.tga"} another.
    for (CPTextureBlock* block : m_blocks) {
        if (block->GetCount() != static_cast<std::int32_t>(textures.size())) continue;
        bool same = true;
        for (std::size_t i = 0; i < textures.size() && same; ++i)
            same = block->GetTexture(static_cast<std::int32_t>(i)) == textures[i].Get();
        if (same) return block;
    }
    CPPtr<CPTextureBlock> block = new CPTextureBlock(textures);
    // The list keeps a raw pointer too; the block removes itself on destruction.
    m_blocks.push_back(block.Get());
    return block;
}

void CPTextureManager::RemoveTexture(CPTexture* texture)
{
    // Filed under the name asked for, which a fallback does not carry.
    m_textures.EraseValue(texture);
}

void CPTextureManager::RemoveTextureBlock(CPTextureBlock* block)
{
    const auto it = std::find(m_blocks.begin(), m_blocks.end(), block);
    if (it != m_blocks.end()) m_blocks.erase(it);
}

void CPTextureManager::SetDevice(plat::GraphicsDevice* device)
{
    m_device = device;
    // The player gets the same device, so the video is made where the other textures are.
    m_videoPlayer->SetDevice(device);
}

CPTexture* CPTextureManager::FindTexture(const std::string& name)
{
    CPTexture** found = m_textures.Find(name);
    return found ? *found : nullptr;
}
