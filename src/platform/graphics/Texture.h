#pragma once
#include <cstdint>
#include <vector>

#include "platform/graphics/GraphicsResource.h"

namespace plat {

class Texture;

struct SurfaceDesc {
    Format format = FmtUnknown;
    std::uint32_t usage = 0;
    Pool pool = PoolDefault;
    std::uint32_t width = 0, height = 0;
    std::uint32_t samples = 0;  // 0: not multisampled
};

struct LockedRect {
    std::int32_t pitch = 0;
    void* bits = nullptr;
};

// A 2D image the device can draw into or copy: the back buffer, the depth
// surface, or one level of a texture (whose references are the texture's).
class Surface : public GraphicsResource {
public:
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    const SurfaceDesc& GetDesc() const { return m_desc; }
    Texture* GetContainer() const { return m_texture; }
    unsigned GetRenderbuffer() const { return m_renderbuffer; }
    std::uint32_t GetLevel() const { return m_level; }
    bool IsDepth() const { return m_desc.format == FmtD16; }

private:
    friend class GraphicsDevice;
    friend class Texture;
    Surface(GraphicsDevice* device, const SurfaceDesc& desc);  // a renderbuffer
    Surface(Texture* texture, std::uint32_t level, const SurfaceDesc& desc);
    ~Surface() override;
    bool Init();
    void FreeObjects() override;

    SurfaceDesc m_desc;
    unsigned m_renderbuffer = 0;
    Texture* m_texture = nullptr;
    std::uint32_t m_level = 0;
};

// A 2D texture with its mip chain. Locks hand out memory of the level's
// layout (rows top first, pitch in bytes; 4×4 blocks for the compressed
// formats); the unlock uploads it.
class Texture : public GraphicsResource {
public:
    Result LockRect(std::uint32_t level, LockedRect* locked, const Rect* rect, std::uint32_t flags);
    Result UnlockRect(std::uint32_t level);
    std::uint32_t GetLevelCount() const { return m_levels; }
    Result GetLevelDesc(std::uint32_t level, SurfaceDesc* desc) const;
    // The surface of a level; the caller releases it.
    Result GetSurfaceLevel(std::uint32_t level, Surface** surface);
    // Rebuilds levels 1 and up from level 0 (uncompressed formats).
    void GenerateMipSubLevels();
    // The most detailed level drawn from (managed textures); the levels above
    // it stay in memory. Answers the previous value.
    std::uint32_t SetLOD(std::uint32_t lod);
    std::uint32_t GetLOD() const { return m_lod; }

    unsigned GetName() const { return m_texture; }
    Format GetFormat() const { return m_format; }
    std::uint32_t GetUsage() const { return m_usage; }

    // Bytes of one level's rows and their count, as LockRect lays them out.
    static std::uint32_t LevelPitch(Format format, std::uint32_t width);
    static std::uint32_t LevelRows(Format format, std::uint32_t height);
    static bool IsCompressed(Format format);

private:
    friend class GraphicsDevice;
    friend class Surface;
    Texture(GraphicsDevice* device, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
            std::uint32_t usage, Format format, Pool pool);
    ~Texture() override;
    bool Init();
    void FreeObjects() override;
    std::uint32_t LevelWidth(std::uint32_t level) const;
    std::uint32_t LevelHeight(std::uint32_t level) const;
    void Upload(std::uint32_t level, const Rect& rect);

    unsigned m_texture = 0;
    std::uint32_t m_width, m_height, m_levels, m_usage;
    std::uint32_t m_lod = 0;
    Format m_format;
    // Staging memory per level, kept so that a later lock sees what was written.
    std::vector<std::vector<std::uint8_t>> m_staging;
    std::vector<Rect> m_lockedRect;
    std::vector<bool> m_locked;
    std::vector<Surface*> m_surfaces;  // owned, made on first request
};

}  // namespace plat
