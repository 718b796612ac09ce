/*
 * Loads one texture file into a device texture, preferring the requested file and otherwise a jpg
 * with the same stem, and records its size. It can instead wrap the video player's texture under
 * the reserved video name, which the destructor then leaves untouched.
 */
#include "Render/CPTexture.h"

#include <cstdio>

#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "files/CPFileReader.h"
#include "platform/system/FileSystem.h"
#include "platform/graphics/Texture.h"
#include "platform/graphics/TextureLoader.h"
#include "Render/CPTextureManager.h"

CPTexture::~CPTexture()
{
    // The video player owns the video texture and the manager its entry.
    if (m_name == kVideoName) return;
    // The device texture is released before the entry leaves the manager's cache.
    if (m_texture) m_texture->Release();
    if (g_textureManager) g_textureManager->RemoveTexture(this);
}

bool CPTexture::Load(const std::string& name, bool fullQuality)
{
    const std::string folder = "Data\\Textures\\";
    const std::string primary = folder + name;
    // The last three characters are taken as the extension: "rock.tga" becomes "rock.jpg".
    const std::string substitute =
        folder + (name.size() >= 3 ? name.substr(0, name.size() - 3) : name) + "jpg";
    // A loose file under the requested name wins; the test resolves the path
    // exactly as the reader will, so any letter case on disk is found.
    std::string path = substitute;
    if (std::FILE* loose = plat::OpenFile(primary, "rb")) {
        std::fclose(loose);
        path = primary;
    }
    // The name is set before reading, so a failed load still carries it.
    m_name = name;

    CPFileReader reader(path, false);
    if (FAILED(reader.Load())) return false;

    // The unknown format keeps the file's own format; DXT5 is asked for only when quality is
    // reduced and the dxt5 setting is on.
    const plat::Format format = (!fullQuality && dxt5 != 0) ? plat::FmtDxt5 : plat::FmtUnknown;
    std::string error;
    const plat::Result r = plat::CreateTextureFromFileInMemory(m_device, reader.GetData(), reader.GetDataSize(), 0,
                                                               format, plat::PoolManaged, &m_texture, nullptr, &error);
    if (plat::Failed(r)) {
        LogPlatformError("Render\\PTexture", __LINE__, plat::ResultName(r),
                         (path + ": " + (error.empty() ? plat::ResultDescription(r) : error)).c_str());
        return false;
    }
    plat::SurfaceDesc desc;
    // Level 0 is the largest, so the recorded size is the full image size.
    m_texture->GetLevelDesc(0, &desc);
    m_width = desc.width;
    m_height = desc.height;
    // With reduced quality and the lowtex setting on, level 1 becomes the most detailed level
    // used.
    if (!fullQuality && lowtex != 0) m_texture->SetLOD(1);
    return true;
}

void CPTexture::SetVideoTexture(plat::Texture* texture, std::uint32_t width, std::uint32_t height)
{
    // Nothing is loaded here; the name makes the destructor leave this texture to its owner.
    m_texture = texture;
    m_width = width;
    m_height = height;
    m_name = kVideoName;
}
