#pragma once
#include <cstdint>
#include <string>

#include "core/CPManagedObject.h"

namespace plat {
class GraphicsDevice;
class Texture;
}

// One texture of Data\Textures, shared by name through the texture manager,
// which makes it on the device it was given (none before the renderer has one).
class CPTexture : public CPManagedObject {
public:
    explicit CPTexture(plat::GraphicsDevice* device) : m_device(device) {}
    ~CPTexture() override;

    std::uint32_t GetObjectSize() override { return 44; }
    std::string GetTypeName() override { return "CPTexture - " + m_name; }

    // Reads the file (or its jpg substitute) and makes the device texture;
    // without full quality the dxt5 and lowtex settings apply.
    bool Load(const std::string& name, bool fullQuality);

    plat::Texture* GetTexture() const { return m_texture; }
    const std::string& GetName() const { return m_name; }
    std::uint32_t GetWidth() const { return m_width; }
    std::uint32_t GetHeight() const { return m_height; }

    // For the video player: the texture it owns and fills, shown through
    // this entry from now on under the name "VIDEO".
    void SetVideoTexture(plat::Texture* texture, std::uint32_t width, std::uint32_t height);

    static constexpr const char* kVideoName = "VIDEO";

private:
    plat::GraphicsDevice* m_device;
    plat::Texture* m_texture = nullptr;
    std::string m_name;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
};
