#pragma once
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "core/CPPtr.h"
#include "core/CPStringMap.h"
#include "Render/CPAVIPlayer.h"
#include "Render/CPTexture.h"
#include "Render/CPTextureBlock.h"

// Caches textures by the name they were asked for and keeps one block per
// distinct texture list; a texture that cannot be loaded is "error.tga"
// under the name asked for. Owned by the material manager.
class CPTextureManager {
public:
    CPTextureManager();
    virtual ~CPTextureManager();
    CPTextureManager(const CPTextureManager&) = delete;
    CPTextureManager& operator=(const CPTextureManager&) = delete;

    // Always a texture; the quality of the first request decides.
    CPPtr<CPTexture> GetTexture(const std::string& name, bool fullQuality);
    // Always a block (possibly without textures); equal lists share one.
    CPPtr<CPTextureBlock> GetTextureBlock(const std::vector<std::string>& names, bool fullQuality);
    void RemoveTexture(CPTexture* texture);
    void RemoveTextureBlock(CPTextureBlock* block);

    // The entry the video player fills: the texture registered as "video".
    CPTexture* FindTexture(const std::string& name);

    // The device new textures and the video are made on: the renderer's
    // while it has one, else none.
    void SetDevice(plat::GraphicsDevice* device);
    plat::GraphicsDevice* GetDevice() const { return m_device; }

    static constexpr const char* kErrorTexture = "error.tga";
    static constexpr const char* kVideoTexture = "video";

    // A name as data files give a texture: the video's, or a file name
    // whose extension is three letters, which the loader trades for "jpg"
    // when the file is not there. A name cut short is neither.
    static bool IsTextureName(std::string_view name);

private:
    plat::GraphicsDevice* m_device = nullptr;
    std::list<CPTextureBlock*> m_blocks;
    CPStringMap<CPTexture*> m_textures{100};
    CPPtr<CPTexture> m_video;
    CPPtr<CPAVIPlayer> m_videoPlayer;
};

extern CPTextureManager* g_textureManager;
