/*
 * Manages the device's colour render target and depth surface, the framebuffer objects built for
 * them, surface-to-surface copies and pixel reads. Framebuffers are created lazily, one per colour
 * and depth pair, and kept in m_framebuffers for reuse. Copies and reads bind framebuffers
 * directly, then clear m_boundFramebuffer and set DFramebuffer so the next ApplyState rebinds the
 * current target. Getters return a surface with an added reference, and setters keep a reference
 * until the surface is replaced.
 */
#include "platform/graphics/GraphicsDevice.h"

#include <epoxy/gl.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/system/PlatformLog.h"
#include "platform/graphics/Buffer.h"
#include "platform/graphics/GraphicsResource.h"
#include "platform/math/Matrix.h"
#include "platform/graphics/ShaderProgram.h"
#include "platform/graphics/Texture.h"
#include "platform/system/Window.h"
#include "platform/graphics/GraphicsDeviceGL.h"

// Render targets and depth surfaces, their framebuffers, copies and reads.
namespace plat {

// --- Render targets -----------------------------------------------------------------

Result GraphicsDevice::GetBackBuffer(Surface** surface)
{
    if (!surface) return ErrInvalidCall;
    *surface = m_backBuffer;
    // The out pointer is written before this check, so ErrDeviceLost leaves it null; on success,
    // the caller owns the added reference.
    if (!m_backBuffer) return ErrDeviceLost;
    m_backBuffer->AddRef();
    return Ok;
}

Result GraphicsDevice::GetDepthStencilSurface(Surface** surface)
{
    if (!surface) return ErrInvalidCall;
    *surface = m_depthSurface;
    // With no depth surface set, the caller receives null and ErrNotAvailable.
    if (!m_depthSurface) return ErrNotAvailable;
    m_depthSurface->AddRef();
    return Ok;
}

Result GraphicsDevice::GetRenderTarget(std::uint32_t index, Surface** surface)
{
    // Only index 0 is accepted; the device keeps a single colour target.
    if (!surface || index != 0) return ErrInvalidCall;
    *surface = m_renderTarget;
    if (!m_renderTarget) return ErrNotAvailable;
    m_renderTarget->AddRef();
    return Ok;
}

Result GraphicsDevice::SetRenderTarget(std::uint32_t index, Surface* surface)
{
    if (index != 0 || !surface || surface->IsDepth() || surface->GetDevice() != this ||
        !(surface->GetDesc().usage & UsageRenderTarget))
        return ErrInvalidCall;
    // Calling AddRef before Release keeps a surface alive when it replaces itself.
    surface->AddRef();
    if (m_renderTarget) m_renderTarget->Release();
    m_renderTarget = surface;
    // Setting a target resets the viewport to cover the whole surface with depth range 0..1; the
    // VMisc bump re-sends the viewport uniform.
    m_viewport = Viewport{0, 0, surface->GetDesc().width, surface->GetDesc().height, 0, 1};
    m_dirty |= DFramebuffer | DViewport;
    ++m_versions[VMisc];
    return Ok;
}

Result GraphicsDevice::SetDepthStencilSurface(Surface* surface)
{
    // A null surface is allowed and detaches depth; the framebuffer for the new pair is found or
    // built on the next draw.
    if (surface && (!surface->IsDepth() || surface->GetDevice() != this)) return ErrInvalidCall;
    if (surface) surface->AddRef();
    if (m_depthSurface) m_depthSurface->Release();
    m_depthSurface = surface;
    m_dirty |= DFramebuffer;
    return Ok;
}

unsigned GraphicsDevice::FramebufferFor(Surface* color, Surface* depth)
{
    // The search is linear over surface pairs; the list grows by one entry for each distinct pair
    // that gets a framebuffer.
    for (const auto& fb : m_framebuffers)
        if (fb.color == color && fb.depth == depth) return fb.name;
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    // Attaching requires the new framebuffer to be bound; DFramebuffer is set because it may not
    // be the target the next draw needs.
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    m_boundFramebuffer = name;
    m_dirty |= DFramebuffer;
    auto attach = [](GLenum point, Surface* s) {
        // A surface that is a texture level attaches that level; otherwise its renderbuffer is
        // attached.
        if (Texture* t = s->GetContainer())
            glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, t->GetName(), static_cast<GLint>(s->GetLevel()));
        else
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, s->GetRenderbuffer());
    };
    attach(GL_COLOR_ATTACHMENT0, color);
    if (depth) attach(GL_DEPTH_ATTACHMENT, depth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // An incomplete framebuffer is deleted and not cached, so the same pair is rebuilt and checked
    // again on each later call.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        const std::string text = "framebuffer incomplete: status " + std::to_string(status);
        LOG_PLATFORM_ERROR("glCheckFramebufferStatus", text.c_str());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_boundFramebuffer = 0;
        glDeleteFramebuffers(1, &name);
        return 0;
    }
    m_framebuffers.push_back({color, depth, name});
    return name;
}

unsigned GraphicsDevice::ReadableFramebuffer(Surface* surface)
{
    const GLuint fb = FramebufferFor(surface, nullptr);
    // Single-sample surfaces are read directly, and so are multisample ones when no resolve
    // surface exists.
    if (!fb || !surface->GetDesc().samples || !m_resolve) return fb;
    const GLuint resolve = FramebufferFor(m_resolve, nullptr);
    if (!resolve) return 0;
    const GLint w = static_cast<GLint>(surface->GetDesc().width), h = static_cast<GLint>(surface->GetDesc().height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve);
    // The multisample surface is resolved into m_resolve across its full size with a nearest blit,
    // and the resolved framebuffer is returned in its place.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    m_boundFramebuffer = 0;
    m_dirty |= DFramebuffer;
    return resolve;
}

Result GraphicsDevice::StretchRect(Surface* source, const Rect* sourceRect, Surface* dest, const Rect* destRect,
                                   TextureFilter filter)
{
    if (!source || !dest || source->IsDepth() || dest->IsDepth() || source->GetDevice() != this ||
        dest->GetDevice() != this)
        return ErrInvalidCall;
    const Rect full{0, 0, static_cast<std::int32_t>(source->GetDesc().width),
                    static_cast<std::int32_t>(source->GetDesc().height)};
    const Rect fullDest{0, 0, static_cast<std::int32_t>(dest->GetDesc().width),
                        static_cast<std::int32_t>(dest->GetDesc().height)};
    const Rect s = sourceRect ? *sourceRect : full;
    const Rect d = destRect ? *destRect : fullDest;
    auto inside = [](const Rect& r, const Rect& bounds) {
        return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right && r.bottom <= bounds.bottom &&
               r.left < r.right && r.top < r.bottom;
    };
    // Both rectangles must lie within their surfaces and be non-empty; right and bottom are
    // exclusive, so right may equal the width.
    if (!inside(s, full) || !inside(d, fullDest)) return ErrInvalidCall;
    const GLuint read = ReadableFramebuffer(source);
    const GLuint draw = FramebufferFor(dest, nullptr);
    if (!read || !draw) return ErrFail;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
    // Equal sizes use nearest filtering even when linear was requested, since no scaling happens;
    // copying 64×64 into 128×128 with a linear filter does blend.
    const bool same = (s.right - s.left) == (d.right - d.left) && (s.bottom - s.top) == (d.bottom - d.top);
    glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom, GL_COLOR_BUFFER_BIT,
                      (filter == FilterPoint || filter == FilterNone || same) ? GL_NEAREST : GL_LINEAR);
    m_boundFramebuffer = 0;
    m_dirty |= DFramebuffer;
    return Ok;
}

Result GraphicsDevice::ReadPixels(Surface* surface, const Rect& rect, std::vector<Color>& pixels)
{
    if (!surface || surface->IsDepth() || surface->GetDevice() != this) return ErrInvalidCall;
    const SurfaceDesc& desc = surface->GetDesc();
    if (rect.left < 0 || rect.top < 0 || rect.right > static_cast<std::int32_t>(desc.width) ||
        rect.bottom > static_cast<std::int32_t>(desc.height) || rect.left >= rect.right || rect.top >= rect.bottom)
        return ErrInvalidCall;
    const GLuint fb = ReadableFramebuffer(surface);
    if (!fb) return ErrFail;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
    // The vector holds one Color per pixel; GL_BGRA with 8_8_8_8_REV stores each pixel as a
    // 0xAARRGGBB word, the layout ColorToFloats reads.
    pixels.resize(static_cast<std::size_t>(rect.right - rect.left) * (rect.bottom - rect.top));
    glReadPixels(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    m_boundFramebuffer = 0;
    m_dirty |= DFramebuffer;
    // Success is decided only by OpenGL's error flag after the read.
    return glGetError() == GL_NO_ERROR ? Ok : ErrFail;
}

}  // namespace plat
