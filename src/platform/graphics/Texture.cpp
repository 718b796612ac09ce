/*
 * Backs Surface and Texture with OpenGL renderbuffers and textures. A texture keeps a CPU staging
 * copy of each level: LockRect hands out a pointer into it, and UnlockRect uploads the locked
 * rectangle (the whole level when compressed). For level 0 with auto-mipmap usage, UnlockRect then
 * also regenerates the lower levels. Level surfaces are made on request, owned by the texture and
 * counted through it, so releasing one releases the texture. FormatOf turns a format into OpenGL
 * upload parameters, taking size and opacity from the shared pixel-format table.
 */
#include "platform/graphics/Texture.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "platform/codec/PixelFormat.h"
#include "platform/system/PlatformLog.h"
#include "platform/graphics/GraphicsDevice.h"

namespace plat {

namespace {

// How OpenGL stores a format; its size and alpha come from the shared table.
struct GlFormat {
    // The internal format is a GLint for glTexImage2D; the compressed calls cast it to GLenum.
    GLint internal;
    GLenum format, type;
    std::uint32_t bytes;  // per pixel, or per 4×4 block when compressed
    bool opaque;          // alpha reads as 1
};

GlFormat FormatOf(Format f)
{
    const PixelFormatInfo& info = PixelFormatOf(f);
    auto gl = [&info](GLint internal, GLenum format, GLenum type) {
        return GlFormat{internal, format, type, info.bytes, info.opaque};
    };
    switch (f) {
    // R5G6B5 is stored as 8-bit RGB but uploaded from packed 5-6-5 words, so staging keeps the
    // 16-bit layout.
    case FmtR5G6B5: return gl(GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    case FmtX1R5G5B5:
    // Both 1-5-5-5 formats share one upload. The X variant still reads alpha as 1 through the
    // swizzle in Texture::Init, if the table marks it opaque.
    case FmtA1R5G5B5: return gl(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
    // Compressed formats leave format and type 0, because the compressed upload calls take only
    // the internal format.
    case FmtDxt1: return gl(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0);
    case FmtDxt3: return gl(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0);
    case FmtDxt5: return gl(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0);
    // Every other format, including A8R8G8B8 and X8R8G8B8, is uploaded as BGRA with the reversed
    // 8-8-8-8 type. That type reads each 32-bit word as 0xAARRGGBB, the same layout as Color.
    default: return gl(GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV);
    }
}

}  // namespace

// --- Surface ---------------------------------------------------------------------

Surface::Surface(GraphicsDevice* device, const SurfaceDesc& desc) : GraphicsResource(device, PoolDefault), m_desc(desc)
{
}

Surface::Surface(Texture* texture, std::uint32_t level, const SurfaceDesc& desc)
    : GraphicsResource(texture->GetDevice(), texture->GetPool()), m_desc(desc), m_texture(texture), m_level(level)
{
}

Surface::~Surface()
{
    Detach();
}

bool Surface::Init()
{
    // Clears any stale error first, so the check below reflects only these calls.
    glGetError();
    glGenRenderbuffers(1, &m_renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
    const GLenum internal = IsDepth() ? GL_DEPTH_COMPONENT16 : GL_RGBA8;
    const GLsizei w = static_cast<GLsizei>(m_desc.width), h = static_cast<GLsizei>(m_desc.height);
    // A nonzero sample count gets multisampled storage. Depth surfaces (FmtD16) get 16-bit depth;
    // every other format gets RGBA8.
    if (m_desc.samples)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(m_desc.samples), internal, w, h);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, internal, w, h);
    if (glGetError() != GL_NO_ERROR) {
        LOG_PLATFORM_ERROR("glRenderbufferStorage", "the surface could not be made");
        return false;
    }
    return true;
}

void Surface::FreeObjects()
{
    // The device must drop its references to the surface before the renderbuffer is deleted. A
    // level surface has no renderbuffer of its own, so it skips the delete.
    m_device->ForgetSurface(this);
    if (m_renderbuffer) glDeleteRenderbuffers(1, &m_renderbuffer);
    m_renderbuffer = 0;
}

std::uint32_t Surface::AddRef()
{
    // A level surface shares its texture's count. Keeping a surface therefore keeps the texture,
    // and the texture's destructor is what deletes the surface.
    return m_texture ? m_texture->AddRef() : GraphicsResource::AddRef();
}

std::uint32_t Surface::Release()
{
    return m_texture ? m_texture->Release() : GraphicsResource::Release();
}

// --- Texture ---------------------------------------------------------------------

Texture::Texture(GraphicsDevice* device, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                 std::uint32_t usage, Format format, Pool pool)
    : GraphicsResource(device, pool), m_width(width), m_height(height), m_levels(levels), m_usage(usage),
      m_format(format), m_staging(levels), m_lockedRect(levels), m_locked(levels, false), m_surfaces(levels, nullptr)
{
}

Texture::~Texture()
{
    Detach();
    // The level surfaces are owned here and deleted directly, not released, since their counts are
    // the texture's.
    for (Surface* s : m_surfaces) delete s;
}

bool Texture::IsCompressed(Format format)
{
    return PixelFormatOf(format).compressed;
}

std::uint32_t Texture::LevelPitch(Format format, std::uint32_t width)
{
    return plat::LevelPitch(format, width);
}

std::uint32_t Texture::LevelRows(Format format, std::uint32_t height)
{
    return plat::LevelRows(format, height);
}

std::uint32_t Texture::LevelWidth(std::uint32_t level) const
{
    // Each level halves the size but never drops below 1. A 64×16 texture has a level 4 of 4×1 and
    // a level 5 of 2×1.
    return std::max(1u, m_width >> level);
}

std::uint32_t Texture::LevelHeight(std::uint32_t level) const
{
    return std::max(1u, m_height >> level);
}

bool Texture::Init()
{
    glGetError();
    glGenTextures(1, &m_texture);
    m_device->BindTextureForUpload(m_texture);
    const GlFormat f = FormatOf(m_format);
    if (IsCompressed(m_format)) {
        // One zero-filled buffer of level 0's size is large enough for every smaller level, so it
        // is reused for each.
        const std::vector<std::uint8_t> zero(LevelPitch(m_format, m_width) * LevelRows(m_format, m_height));
        for (std::uint32_t l = 0; l < m_levels; ++l)
            glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), static_cast<GLenum>(f.internal),
                                   static_cast<GLsizei>(LevelWidth(l)), static_cast<GLsizei>(LevelHeight(l)), 0,
                                   static_cast<GLsizei>(LevelPitch(m_format, LevelWidth(l)) *
                                                        LevelRows(m_format, LevelHeight(l))),
                                   zero.data());
    } else {
        for (std::uint32_t l = 0; l < m_levels; ++l)
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), f.internal, static_cast<GLsizei>(LevelWidth(l)),
                         static_cast<GLsizei>(LevelHeight(l)), 0, f.format, f.type, nullptr);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // The base and max levels limit sampling to the levels actually allocated.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(m_levels - 1));
    // For formats the table marks opaque, alpha is forced to 1 at sampling, whatever the stored
    // bits hold.
    if (f.opaque) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    if (glGetError() != GL_NO_ERROR) {
        LOG_PLATFORM_ERROR("glTexImage2D", "the texture could not be made");
        return false;
    }
    return true;
}

void Texture::FreeObjects()
{
    // The device must forget the level surfaces and the texture name before the name is deleted
    // and set to 0.
    for (Surface* s : m_surfaces)
        if (s) m_device->ForgetSurface(s);
    m_device->ForgetTexture(m_texture);
    glDeleteTextures(1, &m_texture);
    m_texture = 0;
}

Result Texture::GetLevelDesc(std::uint32_t level, SurfaceDesc* desc) const
{
    if (level >= m_levels || !desc) return ErrInvalidCall;
    desc->format = m_format;
    desc->usage = m_usage;
    desc->pool = m_pool;
    desc->width = LevelWidth(level);
    desc->height = LevelHeight(level);
    desc->samples = 0;
    return Ok;
}

Result Texture::GetSurfaceLevel(std::uint32_t level, Surface** surface)
{
    if (!surface) return ErrInvalidCall;
    *surface = nullptr;
    // The output is cleared before the checks, so a failed call never leaves a stale pointer.
    if (level >= m_levels || !m_device) return ErrInvalidCall;
    if (!m_surfaces[level]) {
        SurfaceDesc desc;
        // The level was already checked, so GetLevelDesc cannot fail here.
        GetLevelDesc(level, &desc);
        m_surfaces[level] = new Surface(this, level, desc);
    }
    *surface = m_surfaces[level];
    // The caller gets a counted reference; releasing the surface drops the texture's count again.
    AddRef();
    return Ok;
}

Result Texture::LockRect(std::uint32_t level, LockedRect* locked, const Rect* rect, std::uint32_t /*flags*/)
{
    if (!locked) return ErrInvalidCall;
    *locked = LockedRect{};
    // A level that is already locked, a render-target texture or a texture without a device is
    // refused.
    if (!m_device || level >= m_levels || m_locked[level] || (m_usage & UsageRenderTarget)) return ErrInvalidCall;
    const std::uint32_t w = LevelWidth(level), h = LevelHeight(level);
    Rect r{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
    if (rect) {
        // The rectangle must be non-empty and lie inside the level. A rect of left 0, right 0 is
        // rejected as empty.
        if (rect->left < 0 || rect->top < 0 || rect->right > r.right || rect->bottom > r.bottom ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return ErrInvalidCall;
        // Compressed levels lock whole blocks only.
        if (IsCompressed(m_format) && ((rect->left | rect->top) & 3)) return ErrInvalidCall;
        r = *rect;
    }
    const std::uint32_t pitch = LevelPitch(m_format, w);
    auto& staging = m_staging[level];
    // Staging is allocated and zeroed on the first lock only. Later locks of the same level see
    // what was written before.
    if (staging.empty()) staging.assign(static_cast<std::size_t>(pitch) * LevelRows(m_format, h), 0);
    // The returned pointer is the rect's origin, while the pitch is that of the whole level. For a
    // compressed rect at left 8, top 4, the offset is one block row (pitch) plus two blocks (2 ×
    // block bytes). For a 4-byte format at left 3, top 2, the offset is 2 × pitch + 12.
    const std::size_t offset = IsCompressed(m_format)
                                   ? static_cast<std::size_t>(r.top / 4) * pitch + (r.left / 4) * FormatOf(m_format).bytes
                                   : static_cast<std::size_t>(r.top) * pitch + r.left * FormatOf(m_format).bytes;
    locked->pitch = static_cast<std::int32_t>(pitch);
    locked->bits = staging.data() + offset;
    m_lockedRect[level] = r;
    m_locked[level] = true;
    return Ok;
}

Result Texture::UnlockRect(std::uint32_t level)
{
    // Unlocking a level that is not locked fails; unlocking without a device only clears the flag.
    if (level >= m_levels || !m_locked[level]) return ErrInvalidCall;
    m_locked[level] = false;
    if (!m_device) return Ok;
    Upload(level, m_lockedRect[level]);
    // Only unlocking level 0 triggers regeneration, so the lower levels follow the top level's new
    // contents.
    if (level == 0 && (m_usage & UsageAutoGenMipmap)) GenerateMipSubLevels();
    return Ok;
}

void Texture::Upload(std::uint32_t level, const Rect& r)
{
    m_device->BindTextureForUpload(m_texture);
    const GlFormat f = FormatOf(m_format);
    const std::uint32_t w = LevelWidth(level), h = LevelHeight(level);
    const auto& staging = m_staging[level];
    if (IsCompressed(m_format)) {
        // Compressed data is re-sent whole from staging, whatever rectangle was locked.
        glCompressedTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(w),
                                  static_cast<GLsizei>(h), static_cast<GLenum>(f.internal),
                                  static_cast<GLsizei>(staging.size()), staging.data());
        return;
    }
    // The row length makes OpenGL step a full level row between rows of the sub-rectangle. It is
    // reset to 0 afterwards so that later uploads are not affected.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(w));
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), r.left, r.top, r.right - r.left, r.bottom - r.top,
                    f.format, f.type, staging.data() + (static_cast<std::size_t>(r.top) * w + r.left) * f.bytes);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void Texture::GenerateMipSubLevels()
{
    // Compressed formats and single-level textures have no sublevels to build, so the call does
    // nothing.
    if (!m_device || IsCompressed(m_format) || m_levels < 2) return;
    m_device->BindTextureForUpload(m_texture);
    glGenerateMipmap(GL_TEXTURE_2D);
}

std::uint32_t Texture::SetLOD(std::uint32_t lod)
{
    const std::uint32_t previous = m_lod;
    // The previous value is read first, but a texture that is not managed returns 0 and changes
    // nothing.
    if (m_pool != PoolManaged) return 0;
    // The level is clamped to the last one: with 5 levels, SetLOD(9) sets 4. Only a real change
    // touches OpenGL.
    m_lod = std::min(lod, m_levels - 1);
    if (m_device && m_lod != previous) {
        m_device->BindTextureForUpload(m_texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(m_lod));
    }
    return previous;
}

}  // namespace plat
