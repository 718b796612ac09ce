/*
 * Implements the graphics device on an OpenGL 3.3 core context. Set calls only record state and
 * mark dirty bits in m_dirty, per-sampler bits in m_dirtySamplers, or bump the counters in
 * m_versions. Each draw call then lets ApplyState bring GL in line before it draws. Resources are
 * registered in an intrusive doubly linked list, so the destructor can free their GL objects while
 * the context is still current. The Forget functions clear cached GL bindings when an object is
 * deleted. Reset is allowed only when no default-pool resource outside a container remains; it
 * rebuilds the back buffer surfaces and returns every state to its default.
 */
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/GraphicsDeviceGL.h"

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>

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

namespace plat {

namespace {

// Keeps the GL driver's libraries mapped until the process ends: unloading
// them at shutdown gains nothing, and what they leave behind can then still
// be traced to them by leak checkers.
int PinDriverLibrary(dl_phdr_info* info, std::size_t, void*)
{
    // Returning 0 keeps dl_iterate_phdr walking through every loaded object.
    const char* name = info->dlpi_name;
    if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium") ||
                 std::strstr(name, "libEGL_mesa") || std::strstr(name, "libGLX_mesa")))
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

}  // namespace


// --- Creation ----------------------------------------------------------------------

GraphicsDevice::GraphicsDevice(Window* window, void* context, const PresentParams& params)
    : m_window(window), m_context(context), m_params(params)
{
}

Result GraphicsDevice::Create(Window* window, const PresentParams& params, GraphicsDevice** device)
{
    if (!device) return ErrInvalidCall;
    *device = nullptr;
    // Back buffer sizes must be between 1 and 16384 on each side.
    if (!window || params.backBufferWidth == 0 || params.backBufferHeight == 0 ||
        params.backBufferWidth > 16384 || params.backBufferHeight > 16384)
        return ErrInvalidCall;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(window->GetNative());
    if (!context) {
        LOG_PLATFORM_ERROR("SDL_GL_CreateContext", SDL_GetError());
        return ErrNotAvailable;
    }
    // A context that cannot be made current, or that reports below 3.3 (epoxy gives 33 for 3.3),
    // is deleted, and creation fails.
    if (SDL_GL_MakeCurrent(window->GetNative(), context) != 0 || epoxy_gl_version() < 33) {
        LOG_PLATFORM_ERROR("SDL_GL_MakeCurrent", "no OpenGL 3.3 core context");
        SDL_GL_DeleteContext(context);
        return ErrNotAvailable;
    }
    // This runs once the context exists, when the driver libraries are loaded.
    dl_iterate_phdr(PinDriverLibrary, nullptr);
    // Immediate presentation; a driver that refuses keeps its own interval.
    SDL_GL_SetSwapInterval(params.presentationInterval == PresentIntervalOne ? 1 : 0);
    auto* d = new GraphicsDevice(window, context, params);
    // On failure the device is deleted, and its destructor releases any surfaces already made and
    // the context.
    if (!d->InitObjects() || !d->CreateBackBuffer()) {
        delete d;
        return ErrNotAvailable;
    }
    // States are reset last, because they point the render target and depth surface at the back
    // buffers just created.
    d->ResetStates();
    *device = d;
    return Ok;
}

bool GraphicsDevice::InitObjects()
{
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    // The caps give one size for both sides; CreateTexture checks each side against it.
    m_caps.maxTextureWidth = m_caps.maxTextureHeight = static_cast<std::uint32_t>(value);
    m_hasAniso = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                 epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    if (m_hasAniso) {
        GLfloat maxAniso = 1;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAniso);
        // The driver's maximum anisotropy is truncated to an integer, with at least 1.
        m_caps.maxAnisotropy = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(maxAniso));
    }
    // GLSL 3.30 does everything a 2.0 pixel shader did.
    m_caps.pixelShaderVersionMajor = 3;
    m_caps.maxTextureBlendStages = kMaxTextureStages;
    m_caps.maxActiveLights = kMaxActiveLights;

    // One vertex array object stays bound for the life of the device, because a core context draws
    // only with one bound.
    glGenVertexArrays(1, &m_vertexArray);
    glBindVertexArray(m_vertexArray);
    glGenSamplers(kMaxTextureStages, m_samplers);
    // Each texture unit gets its own sampler object, so sampler states are kept per stage, apart
    // from the textures.
    for (int i = 0; i < kMaxTextureStages; ++i) glBindSampler(i, m_samplers[i]);
    glGenBuffers(1, &m_lightBuffer);
    glBindBuffer(GL_UNIFORM_BUFFER, m_lightBuffer);
    glBufferData(GL_UNIFORM_BUFFER, kLightBlockBytes, nullptr, GL_DYNAMIC_DRAW);
    // The light data lives in a uniform buffer at binding point 0.
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, m_lightBuffer);
    // These two buffers receive the vertices and indices of draws from user memory.
    glGenBuffers(1, &m_streamBuffer);
    glGenBuffers(1, &m_streamIndexBuffer);
    glFrontFace(GL_CCW);  // with rows stored top first, clockwise on screen is counter-clockwise here
    // Rows are packed with no padding in both uploads and reads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // One check covers every call above, because errors stay queued until read.
    if (glGetError() != GL_NO_ERROR) {
        LOG_PLATFORM_ERROR("GraphicsDevice::InitObjects", "OpenGL objects could not be made");
        return false;
    }
    return true;
}

bool GraphicsDevice::CreateBackBuffer()
{
    const std::uint32_t w = m_params.backBufferWidth, h = m_params.backBufferHeight;
    m_samples = 0;
    if (m_params.multiSampleType == MultisampleNonMaskable) {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // Quality picks 2, 4, 8 or 16 samples, capped at the driver's maximum. Example: quality 1
        // gives 2 << 1 = 4 samples. A maximum below 2 turns multisampling off.
        m_samples = std::min<int>(2 << std::min<std::uint32_t>(m_params.multiSampleQuality, 3), maxSamples);
        if (m_samples < 2) m_samples = 0;
    }
    SurfaceDesc color;
    // An unknown back buffer format falls back to X8R8G8B8.
    color.format = m_params.backBufferFormat == FmtUnknown ? FmtX8R8G8B8 : m_params.backBufferFormat;
    color.usage = UsageRenderTarget;
    color.width = w;
    color.height = h;
    color.samples = static_cast<std::uint32_t>(m_samples);
    m_backBuffer = new Surface(this, color);
    if (!m_backBuffer->Init()) return false;
    // A multisampled back buffer gets a single-sampled twin of the same size and format.
    if (m_samples) {
        SurfaceDesc resolve = color;
        resolve.samples = 0;
        m_resolve = new Surface(this, resolve);
        if (!m_resolve->Init()) return false;
    }
    if (m_params.enableAutoDepthStencil) {
        SurfaceDesc depth = color;
        // The automatic depth surface copies the colour size and sample count, in a 16-bit depth
        // format.
        depth.format = FmtD16;
        depth.usage = UsageDepthStencil;
        m_autoDepth = new Surface(this, depth);
        if (!m_autoDepth->Init()) return false;
    }
    return true;
}

GraphicsDevice::~GraphicsDevice()
{
    // Bindings are dropped first, so the surfaces below lose the device's own references.
    ReleaseBindings();
    if (m_backBuffer) m_backBuffer->Release();
    if (m_autoDepth) m_autoDepth->Release();
    if (m_resolve) m_resolve->Release();
    // Whatever the engine still holds loses its OpenGL objects now, while
    // the context is current; releasing it later only frees memory.
    while (GraphicsResource* r = m_resources) {
        r->FreeObjects();
        Unregister(r);
        r->m_device = nullptr;
    }
    for (auto& fb : m_framebuffers) glDeleteFramebuffers(1, &fb.name);
    for (auto& [key, program] : m_programs)
        if (program->name) glDeleteProgram(program->name);
    glDeleteBuffers(1, &m_lightBuffer);
    glDeleteBuffers(1, &m_streamBuffer);
    glDeleteBuffers(1, &m_streamIndexBuffer);
    glDeleteSamplers(kMaxTextureStages, m_samplers);
    glDeleteVertexArrays(1, &m_vertexArray);
    // The context is released as current before it is deleted.
    SDL_GL_MakeCurrent(m_window->GetNative(), nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
}

void GraphicsDevice::ResetStates()
{
    using RS = RenderState;
    auto rs = [this](RS s, std::uint32_t v) { m_renderStates[static_cast<int>(s)] = v; };
    // Render states are zeroed first; only the ones below differ from zero.
    std::fill(std::begin(m_renderStates), std::end(m_renderStates), 0u);
    rs(RS::ZEnable, m_params.enableAutoDepthStencil ? 1 : 0);
    rs(RS::ZWriteEnable, 1);
    rs(RS::ZFunc, CmpLessEqual);
    // The counter-clockwise cull mode is the default.
    rs(RS::CullMode, CullCCW);
    rs(RS::FillMode, FillSolid);
    rs(RS::Lighting, 1);
    rs(RS::SrcBlend, BlendOne);
    rs(RS::DestBlend, BlendZero);
    rs(RS::BlendOp, BlendOpAdd);
    rs(RS::AlphaFunc, CmpAlways);
    rs(RS::LocalViewer, 1);
    rs(RS::ColorVertex, 1);
    rs(RS::DiffuseMaterialSource, McsColor1);
    rs(RS::SpecularMaterialSource, McsColor2);
    rs(RS::TextureFactor, 0xffffffffu);
    rs(RS::ColorWriteEnable, 0xf);
    rs(RS::Clipping, 1);
    rs(RS::ShadeMode, 2);
    rs(RS::LastPixel, 1);
    for (int i = 0; i < kMaxTextureStages; ++i) {
        auto* st = m_stageStates[i];
        // Only stage 0 is on by default: it modulates colour and selects the texture alpha, and
        // every later stage is disabled.
        st[static_cast<int>(StageState::ColorOp)] = i == 0 ? TopModulate : TopDisable;
        st[static_cast<int>(StageState::AlphaOp)] = i == 0 ? TopSelectArg1 : TopDisable;
        st[static_cast<int>(StageState::ColorArg1)] = TaTexture;
        st[static_cast<int>(StageState::ColorArg2)] = TaCurrent;
        st[static_cast<int>(StageState::AlphaArg1)] = TaTexture;
        st[static_cast<int>(StageState::AlphaArg2)] = TaCurrent;
        // Each stage reads the texture coordinate set with its own number.
        st[static_cast<int>(StageState::TexCoordIndex)] = static_cast<std::uint32_t>(i);
        auto* ss = m_samplerStates[i];
        ss[static_cast<int>(SamplerState::AddressU)] = AddressWrap;
        ss[static_cast<int>(SamplerState::AddressV)] = AddressWrap;
        ss[static_cast<int>(SamplerState::BorderColor)] = 0;
        ss[static_cast<int>(SamplerState::MagFilter)] = FilterPoint;
        ss[static_cast<int>(SamplerState::MinFilter)] = FilterPoint;
        ss[static_cast<int>(SamplerState::MipFilter)] = FilterNone;
        ss[static_cast<int>(SamplerState::MaxMipLevel)] = 0;
        ss[static_cast<int>(SamplerState::MaxAnisotropy)] = 1;
    }
    for (auto& t : m_transforms) t = Matrix{};
    m_lights.clear();
    m_lightEnabled.clear();
    m_material = Material{};
    m_fvf = 0;
    ReleaseBindings();
    // The back buffer and the automatic depth surface become the targets again, each with a
    // reference of its own.
    m_renderTarget = m_backBuffer;
    if (m_renderTarget) m_renderTarget->AddRef();
    m_depthSurface = m_autoDepth;
    if (m_depthSurface) m_depthSurface->AddRef();
    // The viewport covers the whole back buffer, with depth from 0 to 1.
    m_viewport = Viewport{0, 0, m_params.backBufferWidth, m_params.backBufferHeight, 0, 1};
    // Every dirty bit is set and every counter is bumped, so the next draw sends all state to GL
    // again.
    m_dirty = ~0u;
    m_dirtySamplers = ~0u;
    for (auto& v : m_versions) ++v;
}

void GraphicsDevice::ReleaseBindings()
{
    // Textures, stream, indices and program are released through their setters, so the references
    // and dirty bits are kept right.
    for (int i = 0; i < kMaxTextureStages; ++i) SetTexture(i, nullptr);
    SetStreamSource(nullptr, 0, 0);
    SetIndices(nullptr);
    SetProgram(nullptr);
    if (m_renderTarget) m_renderTarget->Release();
    if (m_depthSurface) m_depthSurface->Release();
    m_renderTarget = m_depthSurface = nullptr;
    m_dirty |= DFramebuffer;
}

// --- Resource registry -----------------------------------------------------------

void GraphicsDevice::Register(GraphicsResource* r)
{
    r->m_prev = nullptr;
    // Pushes the resource at the head of the list.
    r->m_next = m_resources;
    if (m_resources) m_resources->m_prev = r;
    m_resources = r;
}

void GraphicsDevice::Unregister(GraphicsResource* r)
{
    // A resource with no predecessor is the head only if m_resources points at it. An unlisted
    // resource leaves the list as it is.
    if (r->m_prev) r->m_prev->m_next = r->m_next;
    else if (m_resources == r) m_resources = r->m_next;
    if (r->m_next) r->m_next->m_prev = r->m_prev;
    r->m_prev = r->m_next = nullptr;
}

// Deletes every cached framebuffer that uses the surface as colour or depth. If one of them is
// bound, the default framebuffer is bound instead and the framebuffer is marked for rebinding.
void GraphicsDevice::ForgetSurface(Surface* surface)
{
    for (auto it = m_framebuffers.begin(); it != m_framebuffers.end();) {
        if (it->color == surface || it->depth == surface) {
            if (m_boundFramebuffer == it->name) {
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                m_boundFramebuffer = 0;
                m_dirty |= DFramebuffer;
            }
            glDeleteFramebuffers(1, &it->name);
            it = m_framebuffers.erase(it);
        } else {
            ++it;
        }
    }
}

void GraphicsDevice::ForgetBuffer(unsigned name)
{
    // The cached vertex input is cleared and marked dirty, so the next draw sets it up afresh.
    if (m_inputBuffer == name) {
        m_inputBuffer = 0;
        m_dirty |= DVertexInput;
    }
    // The cached element buffer name is cleared as well, so a new buffer with a reused name is
    // bound again.
    if (m_boundElements == name) m_boundElements = 0;
}

void GraphicsDevice::ForgetTexture(unsigned name)
{
    // A deleted texture's name is cleared from every unit, so a reused name is bound again.
    for (auto& bound : m_boundTextures)
        if (bound == name) bound = 0;
}

void GraphicsDevice::BindTextureForUpload(unsigned texture)
{
    // Uploads always use unit 0, and the cache is updated so the next draw rebinds unit 0 if it
    // needs another texture.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    m_boundTextures[0] = texture;
}

// --- Frame ----------------------------------------------------------------------

Result GraphicsDevice::TestCooperativeLevel()
{
    // A full-screen device is lost while its window is minimised or in the
    // background, and must be reset once it is back.
    if (!m_params.windowed) {
        const Uint32 flags = SDL_GetWindowFlags(m_window->GetNative());
        if ((flags & SDL_WINDOW_MINIMIZED) || !(flags & SDL_WINDOW_INPUT_FOCUS)) {
            m_needsReset = true;
            return ErrDeviceLost;
        }
    }
    // A reset that is still owed reports ErrDeviceNotReset until Reset succeeds.
    return m_needsReset ? ErrDeviceNotReset : Ok;
}

Result GraphicsDevice::Reset(const PresentParams& params)
{
    if (params.backBufferWidth == 0 || params.backBufferHeight == 0 || params.backBufferWidth > 16384 ||
        params.backBufferHeight > 16384)
        return ErrInvalidCall;
    ReleaseBindings();
    if (m_backBuffer) m_backBuffer->Release();
    if (m_autoDepth) m_autoDepth->Release();
    if (m_resolve) m_resolve->Release();
    // The back buffers are released even if the reset is then refused. Present reports a lost
    // device until a later Reset succeeds.
    m_backBuffer = m_autoDepth = m_resolve = nullptr;
    m_inScene = false;
    int alive = 0;
    for (GraphicsResource* r = m_resources; r; r = r->m_next) {
        auto* s = dynamic_cast<Surface*>(r);
        // Surfaces that have a container are not counted; every other default-pool resource still
        // registered blocks the reset.
        if (r->GetPool() == PoolDefault && !(s && s->GetContainer())) ++alive;
    }
    if (alive) {
        // As the classic device does: resources of the default pool must be
        // released before a reset.
        m_needsReset = true;
        plat::LogWrite(0, "Reset refused: %d default-pool resources still alive\n", alive);
        return ErrInvalidCall;
    }
    // The new parameters are kept only once the reset is allowed.
    m_params = params;
    if (!CreateBackBuffer()) {
        m_needsReset = true;
        return ErrNotAvailable;
    }
    SDL_GL_SetSwapInterval(m_params.presentationInterval == PresentIntervalOne ? 1 : 0);
    // States return to their defaults, pointing at the new back buffer.
    ResetStates();
    m_needsReset = false;
    return Ok;
}

Result GraphicsDevice::BeginScene()
{
    // Scenes do not nest: each BeginScene needs an EndScene in between.
    if (m_inScene) return ErrInvalidCall;
    m_inScene = true;
    return Ok;
}

Result GraphicsDevice::EndScene()
{
    if (!m_inScene) return ErrInvalidCall;
    m_inScene = false;
    return Ok;
}

Result GraphicsDevice::Clear(std::uint32_t flags, Color color, float z)
{
    if (!m_renderTarget) return ErrInvalidCall;
    const std::uint32_t saved = m_dirty;
    // Only the framebuffer and viewport are applied for a clear. Every other dirty bit is put
    // back, so the next draw still applies it.
    m_dirty &= DFramebuffer | DViewport;
    const bool applied = ApplyState();
    m_dirty |= saved & ~(DFramebuffer | DViewport);
    if (!applied) return ErrInvalidCall;
    GLbitfield mask = 0;
    if (flags & ClearTarget) {
        float c[4];
        ColorToFloats(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        // The colour and depth masks are opened for the clear, then marked dirty below so the next
        // draw sets the states' masks again.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    // Depth is cleared only if a depth surface is bound, and the value is clamped to 0–1.
    if ((flags & ClearZBuffer) && m_depthSurface) {
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    // The scissor limits the clear to the viewport rectangle.
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(m_viewport.x), static_cast<GLint>(m_viewport.y),
              static_cast<GLsizei>(m_viewport.width), static_cast<GLsizei>(m_viewport.height));
    if (mask) glClear(mask);
    glDisable(GL_SCISSOR_TEST);
    m_dirty |= DColorMask | DDepth;
    return Ok;
}

Result GraphicsDevice::Present()
{
    if (m_needsReset || !m_backBuffer) return ErrDeviceLost;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(m_window->GetNative(), &width, &height);
    // A multisampled back buffer is read from a framebuffer that can be read, which can fail.
    const GLuint source = ReadableFramebuffer(m_backBuffer);
    if (!source) return ErrFail;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const GLint w = static_cast<GLint>(m_params.backBufferWidth), h = static_cast<GLint>(m_params.backBufferHeight);
    // A full-screen back buffer of another size than the screen keeps its
    // aspect, with black bars, so that the picture is always all seen; a
    // window's is stretched to the client area as it is.
    GLint x0 = 0, y0 = 0, x1 = width, y1 = height;
    if (!m_params.windowed && (w != width || h != height) && w > 0 && h > 0) {
        // Example: a 1920×1080 screen with a 1024×768 back buffer has 1920·768 > 1080·1024, so the
        // picture is 1080·1024/768 = 1440 wide, with x from 240 to 1680. The products are 64-bit
        // so they cannot overflow.
        if (static_cast<std::int64_t>(width) * h > static_cast<std::int64_t>(height) * w) {
            const GLint scaled = static_cast<GLint>(static_cast<std::int64_t>(height) * w / h);
            x0 = (width - scaled) / 2;
            x1 = x0 + scaled;
        } else {
            const GLint scaled = static_cast<GLint>(static_cast<std::int64_t>(width) * h / w);
            y0 = (height - scaled) / 2;
            y1 = y0 + scaled;
        }
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        // The bars are cleared black first, and the colour mask changed here is marked dirty.
        glClear(GL_COLOR_BUFFER_BIT);
        m_dirty |= DColorMask;
    }
    // Stored top row first: turned upright on the way to the window.
    glBlitFramebuffer(0, 0, w, h, x0, y1, x1, y0, GL_COLOR_BUFFER_BIT,
                      (w == width && h == height) ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(m_window->GetNative());
    // The blit bindings are undone after the swap, and the framebuffer binding is marked for the
    // next draw.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_boundFramebuffer = 0;
    m_dirty |= DFramebuffer;
    return Ok;
}

// --- State --------------------------------------------------------------------------

void GraphicsDevice::SetTransform(TransformType type, const Matrix& matrix)
{
    m_transforms[static_cast<int>(type)] = matrix;
    // Transforms are found through the version counter, not through a dirty bit.
    ++m_versions[VTransforms];
    // A change of the view transform also marks the lights for re-upload.
    if (type == TransformType::View) m_dirty |= DLights;
}

const Matrix& GraphicsDevice::GetTransform(TransformType type) const
{
    return m_transforms[static_cast<int>(type)];
}

void GraphicsDevice::SetRenderState(RenderState state, std::uint32_t value)
{
    const int i = static_cast<int>(state);
    // An index out of range, or a value equal to the stored one, changes nothing and marks nothing
    // dirty.
    if (i < 0 || i >= static_cast<int>(RenderState::Count) || m_renderStates[i] == value) return;
    m_renderStates[i] = value;
    using RS = RenderState;
    // Each state marks the GL state group it feeds, or bumps the counter of the values it feeds.
    // States that change the generated program mark the program dirty.
    switch (state) {
    case RS::ZEnable:
    case RS::ZWriteEnable:
    case RS::ZFunc: m_dirty |= DDepth; break;
    case RS::CullMode: m_dirty |= DCull; break;
    case RS::FillMode: m_dirty |= DFill; break;
    case RS::AlphaBlendEnable:
    case RS::SrcBlend:
    case RS::DestBlend:
    case RS::BlendOp: m_dirty |= DBlend; break;
    case RS::DepthBias:
    case RS::SlopeScaleDepthBias: m_dirty |= DDepthBias; break;
    case RS::ColorWriteEnable: m_dirty |= DColorMask; break;
    case RS::Ambient: ++m_versions[VMaterial]; break;
    case RS::AlphaRef:
    case RS::TextureFactor: ++m_versions[VMisc]; break;
    case RS::Lighting:
    case RS::SpecularEnable:
    case RS::LocalViewer:
    case RS::NormalizeNormals:
    case RS::ColorVertex:
    case RS::DiffuseMaterialSource:
    case RS::SpecularMaterialSource:
    case RS::AmbientMaterialSource:
    case RS::EmissiveMaterialSource:
    case RS::AlphaTestEnable:
    case RS::AlphaFunc: m_dirty |= DProgram; break;
    // Other states are only stored and read back.
    default: break;  // no meaning here
    }
}

std::uint32_t GraphicsDevice::GetRenderState(RenderState state) const
{
    const int i = static_cast<int>(state);
    // A state out of range reads as 0.
    return (i >= 0 && i < static_cast<int>(RenderState::Count)) ? m_renderStates[i] : 0;
}

Result GraphicsDevice::SetTextureStageState(std::uint32_t stage, StageState state, std::uint32_t value)
{
    const int i = static_cast<int>(state);
    // An unknown stage or state is refused.
    if (stage >= kMaxTextureStages || i < 0 || i >= static_cast<int>(StageState::Count)) return ErrInvalidCall;
    if (m_stageStates[stage][i] != value) {
        m_stageStates[stage][i] = value;
        // Any stage state change marks the program dirty, and only when the value actually
        // changes.
        m_dirty |= DProgram;
    }
    return Ok;
}

std::uint32_t GraphicsDevice::GetTextureStageState(std::uint32_t stage, StageState state) const
{
    const int i = static_cast<int>(state);
    if (stage >= kMaxTextureStages || i < 0 || i >= static_cast<int>(StageState::Count)) return 0;
    return m_stageStates[stage][i];
}

Result GraphicsDevice::SetSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t value)
{
    const int i = static_cast<int>(state);
    if (sampler >= kMaxTextureStages || i < 0 || i >= static_cast<int>(SamplerState::Count)) return ErrInvalidCall;
    if (m_samplerStates[sampler][i] != value) {
        m_samplerStates[sampler][i] = value;
        // Each sampler has its own dirty bit: sampler 3 sets bit 3.
        m_dirtySamplers |= 1u << sampler;
    }
    return Ok;
}

std::uint32_t GraphicsDevice::GetSamplerState(std::uint32_t sampler, SamplerState state) const
{
    const int i = static_cast<int>(state);
    if (sampler >= kMaxTextureStages || i < 0 || i >= static_cast<int>(SamplerState::Count)) return 0;
    return m_samplerStates[sampler][i];
}

Result GraphicsDevice::SetTexture(std::uint32_t stage, Texture* texture)
{
    if (stage >= kMaxTextureStages) return ErrInvalidCall;
    // A texture made by another device is refused.
    if (texture && texture->GetDevice() != this) return ErrInvalidCall;
    if (m_textures[stage] == texture) return Ok;
    // The new texture is referenced before the old one is released.
    if (texture) texture->AddRef();
    if (m_textures[stage]) m_textures[stage]->Release();
    // Whether a stage has a texture shapes the program.
    if (!m_textures[stage] != !texture) m_dirty |= DProgram;
    // Bound at the next draw, which compares every stage with what is bound.
    m_textures[stage] = texture;
    return Ok;
}

Texture* GraphicsDevice::GetTexture(std::uint32_t stage) const
{
    return stage < kMaxTextureStages ? m_textures[stage] : nullptr;
}

Result GraphicsDevice::SetLight(std::uint32_t index, const Light& light)
{
    if (index >= 4096) return ErrInvalidCall;
    if (light.type != LightPoint && light.type != LightSpot && light.type != LightDirectional)
        return ErrInvalidCall;
    // The light tables grow to cover the index, and lights added this way start disabled.
    if (m_lights.size() <= index) {
        m_lights.resize(index + 1);
        m_lightEnabled.resize(index + 1, 0);
    }
    m_lights[index] = light;
    // The program is made for the enabled lights' types.
    m_dirty |= DLights | DProgram;
    return Ok;
}

Result GraphicsDevice::GetLight(std::uint32_t index, Light* light) const
{
    // Reading a light past the end of the table is refused instead of returning a default.
    if (index >= m_lights.size() || !light) return ErrInvalidCall;
    *light = m_lights[index];
    return Ok;
}

Result GraphicsDevice::LightEnable(std::uint32_t index, bool enable)
{
    if (index >= 4096) return ErrInvalidCall;
    // Enabling a light never set gives it the default light.
    if (m_lights.size() <= index) {
        m_lights.resize(index + 1);
        m_lightEnabled.resize(index + 1, 0);
    }
    m_lightEnabled[index] = enable ? 1 : 0;
    m_dirty |= DLights | DProgram;
    return Ok;
}

bool GraphicsDevice::GetLightEnable(std::uint32_t index) const
{
    // Indices past the table read as disabled.
    return index < m_lightEnabled.size() && m_lightEnabled[index];
}

void GraphicsDevice::SetMaterial(const Material& material)
{
    m_material = material;
    // The material is found through its version counter.
    ++m_versions[VMaterial];
}

Result GraphicsDevice::SetViewport(const Viewport& viewport)
{
    // The viewport is stored without checks.
    m_viewport = viewport;
    m_dirty |= DViewport;
    ++m_versions[VMisc];
    return Ok;
}

void GraphicsDevice::SetProgram(ShaderProgram* program)
{
    // The same program changes nothing; otherwise the new one is referenced before the old one is
    // released.
    if (program == m_userProgram) return;
    if (program) program->AddRef();
    if (m_userProgram) m_userProgram->Release();
    m_userProgram = program;
    m_dirty |= DProgram;
}

void GraphicsDevice::SetFvf(std::uint32_t fvf)
{
    if (fvf == m_fvf) return;
    m_fvf = fvf;
    // The vertex format shapes both the program and the vertex attribute setup.
    m_dirty |= DProgram | DVertexInput;
}

Result GraphicsDevice::SetStreamSource(VertexBuffer* buffer, std::uint32_t offset, std::uint32_t stride)
{
    if (buffer && buffer->GetDevice() != this) return ErrInvalidCall;
    // Referencing before releasing keeps a buffer that is set again alive.
    if (buffer) buffer->AddRef();
    if (m_stream) m_stream->Release();
    m_stream = buffer;
    // Without a buffer, the offset and stride are stored as 0.
    m_streamOffset = buffer ? offset : 0;
    m_streamStride = buffer ? stride : 0;
    m_dirty |= DVertexInput;
    return Ok;
}

Result GraphicsDevice::SetIndices(IndexBuffer* buffer)
{
    if (buffer && buffer->GetDevice() != this) return ErrInvalidCall;
    if (buffer) buffer->AddRef();
    if (m_indices) m_indices->Release();
    m_indices = buffer;
    return Ok;
}


// --- Drawing ------------------------------------------------------------------------

Result GraphicsDevice::DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount)
{
    const std::uint32_t count = ElementCount(type, primitiveCount);
    // Nothing is drawn from a locked stream or with zero primitives.
    if (!count || !m_stream || !m_streamStride || m_stream->IsLocked()) return ErrInvalidCall;
    // While a reset is owed, draws succeed without drawing anything.
    if (m_needsReset) return Ok;
    // Computed in 64 bits. Example: offset 0, start vertex 10, 30 vertices and stride 32 end at
    // 1280 bytes, which must fit in the buffer.
    const std::uint64_t end = m_streamOffset + (std::uint64_t(startVertex) + count) * m_streamStride;
    // The format's vertex size must be known and fit in the stream stride.
    if (end > m_stream->GetSize() || !FvfStride(m_fvf) || FvfStride(m_fvf) > m_streamStride) return ErrInvalidCall;
    if (!ApplyState()) return ErrInvalidCall;
    ApplyVertexInput(m_stream->GetName(), m_streamOffset, m_streamStride);
    // startVertex counts from the stream offset that the vertex input setup already applied.
    glDrawArrays(GlPrimitive(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(count));
    ++m_drawCalls;
    return Ok;
}

Result GraphicsDevice::DrawIndexedPrimitive(PrimitiveType type, std::int32_t baseVertex, std::uint32_t /*minIndex*/,
                                            std::uint32_t /*vertexCount*/, std::uint32_t startIndex,
                                            std::uint32_t primitiveCount)
{
    const std::uint32_t count = ElementCount(type, primitiveCount);
    if (!count || !m_stream || !m_indices || !m_streamStride || m_stream->IsLocked() || m_indices->IsLocked())
        return ErrInvalidCall;
    if (m_needsReset) return Ok;
    // Indices are 16 bits. Example: start index 6 and 30 indices need 72 bytes of index buffer.
    // minIndex and vertexCount are not used for this check.
    if ((std::uint64_t(startIndex) + count) * 2 > m_indices->GetSize() || !FvfStride(m_fvf) ||
        FvfStride(m_fvf) > m_streamStride)
        return ErrInvalidCall;
    if (!ApplyState()) return ErrInvalidCall;
    ApplyVertexInput(m_stream->GetName(), m_streamOffset, m_streamStride);
    BindElementBuffer(m_indices->GetName());
    glDrawElementsBaseVertex(GlPrimitive(type), static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(std::uintptr_t(startIndex) * 2), baseVertex);
    ++m_drawCalls;
    return Ok;
}

Result GraphicsDevice::DrawUserMemory(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                                      std::uint32_t vertexBytes, std::uint32_t stride,
                                      const std::uint16_t* indices, std::uint32_t indexCount)
{
    // While a reset is owed nothing is drawn, and the call succeeds.
    if (m_needsReset) return Ok;
    if (!ApplyState()) return ErrInvalidCall;
    // Each draw orphans the stream buffer: the driver never waits on it.
    glBindBuffer(GL_ARRAY_BUFFER, m_streamBuffer);
    // The data replaces the whole buffer each time. The input is marked dirty because the stream
    // buffer now takes the place of the bound stream.
    glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices, GL_STREAM_DRAW);
    m_dirty |= DVertexInput;
    ApplyVertexInput(m_streamBuffer, 0, stride);
    if (indices) {
        // The element buffer is bound through the cache before its data is uploaded.
        BindElementBuffer(m_streamIndexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexCount * 2, indices, GL_STREAM_DRAW);
        glDrawElements(GlPrimitive(type), static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, nullptr);
    } else {
        glDrawArrays(GlPrimitive(type), 0, static_cast<GLsizei>(ElementCount(type, primitiveCount)));
    }
    ++m_drawCalls;
    return Ok;
}

Result GraphicsDevice::DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                                       std::uint32_t stride)
{
    const std::uint32_t count = ElementCount(type, primitiveCount);
    if (!count || !vertices || !FvfStride(m_fvf) || FvfStride(m_fvf) > stride) return ErrInvalidCall;
    // The byte count covers exactly the vertices the primitives use. Afterwards the stream source
    // is cleared, so a later draw does not use it.
    const Result r = DrawUserMemory(type, primitiveCount, vertices, count * stride, stride, nullptr, 0);
    SetStreamSource(nullptr, 0, 0);
    return r;
}

Result GraphicsDevice::DrawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minIndex, std::uint32_t vertexCount,
                                              std::uint32_t primitiveCount, const std::uint16_t* indices,
                                              const void* vertices, std::uint32_t stride)
{
    const std::uint32_t count = ElementCount(type, primitiveCount);
    if (!count || !vertices || !indices || !vertexCount || !FvfStride(m_fvf) || FvfStride(m_fvf) > stride)
        return ErrInvalidCall;
    // The upload covers vertices 0 to minIndex + vertexCount − 1; the indices give the element
    // count.
    const Result r = DrawUserMemory(type, primitiveCount, vertices, (minIndex + vertexCount) * stride, stride,
                                    indices, count);
    SetStreamSource(nullptr, 0, 0);
    SetIndices(nullptr);
    return r;
}

// --- Resources ----------------------------------------------------------------------

Result GraphicsDevice::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, Pool pool,
                                          VertexBuffer** buffer)
{
    if (!buffer) return ErrInvalidCall;
    *buffer = nullptr;
    // Lengths run from 1 byte to 1 GiB.
    if (length == 0 || length > (1u << 30)) return ErrInvalidCall;
    auto* b = new VertexBuffer(this, length, usage, fvf, pool);
    if (!b->Init()) {
        // A buffer whose Init failed is released here; the caller gets null and an out-of-memory
        // result.
        b->Release();
        return ErrOutOfVideoMemory;
    }
    *buffer = b;
    return Ok;
}

Result GraphicsDevice::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                                         IndexBuffer** buffer)
{
    if (!buffer) return ErrInvalidCall;
    *buffer = nullptr;
    // Only 16-bit indices exist, to match the draws.
    if (length == 0 || length > (1u << 30) || format != FmtIndex16) return ErrInvalidCall;
    auto* b = new IndexBuffer(this, length, usage, pool);
    if (!b->Init()) {
        b->Release();
        return ErrOutOfVideoMemory;
    }
    *buffer = b;
    return Ok;
}

Result GraphicsDevice::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                     std::uint32_t usage, Format format, Pool pool, Texture** texture)
{
    if (!texture) return ErrInvalidCall;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > m_caps.maxTextureWidth || height > m_caps.maxTextureHeight)
        return ErrInvalidCall;
    switch (format) {
    case FmtA8R8G8B8:
    case FmtX8R8G8B8:
    case FmtR5G6B5:
    case FmtX1R5G5B5:
    case FmtA1R5G5B5:
    case FmtDxt1:
    case FmtDxt3:
    case FmtDxt5: break;
    default: return ErrInvalidCall;
    }
    // Render target textures must be in the default pool and uncompressed.
    if ((usage & UsageRenderTarget) && (pool != PoolDefault || Texture::IsCompressed(format))) return ErrInvalidCall;
    std::uint32_t full = 1;
    // Counts the full mip chain from the larger side. Example: 256×128 gives 9 levels, for 256,
    // 128 and so on down to 1.
    for (std::uint32_t s = std::max(width, height); s > 1; s >>= 1) ++full;
    // Zero or too many levels means the full chain.
    if (levels == 0 || levels > full) levels = full;
    auto* t = new Texture(this, width, height, levels, usage, format, pool);
    if (!t->Init()) {
        t->Release();
        return ErrOutOfVideoMemory;
    }
    *texture = t;
    return Ok;
}

Result GraphicsDevice::CreateProgram(const char* vertexSource, const char* fragmentSource, ShaderProgram** program,
                                     std::string* errors)
{
    if (!program) return ErrInvalidCall;
    *program = nullptr;
    // Each half gets its prelude; a null or empty half stays empty and is skipped.
    const std::pair<GLenum, std::string> halves[] = {
        {GL_VERTEX_SHADER, vertexSource && *vertexSource ? VertexPrelude() + vertexSource : std::string()},
        {GL_FRAGMENT_SHADER, fragmentSource && *fragmentSource ? FragmentPrelude() + fragmentSource : std::string()}};
    for (const auto& [stage, source] : halves) {
        if (source.empty()) continue;
        const GLuint shader = glCreateShader(stage);
        const bool ok = CompileShader(shader, source, errors);
        // These shaders only check that each half compiles, and are deleted at once. On failure
        // the compile log goes to errors.
        glDeleteShader(shader);
        if (!ok) return ErrInvalidCall;
    }
    *program = new ShaderProgram(this, vertexSource ? vertexSource : "", fragmentSource ? fragmentSource : "",
                                 m_nextProgramId++);
    return Ok;
}
}  // namespace plat
