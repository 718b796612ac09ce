#include "platform/graphics/GraphicsDevice.h"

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

enum Dirty : std::uint32_t {
    DProgram = 1u << 0,
    DLights = 1u << 1,
    DDepth = 1u << 2,
    DCull = 1u << 3,
    DBlend = 1u << 4,
    DColorMask = 1u << 5,
    DDepthBias = 1u << 6,
    DFill = 1u << 7,
    DVertexInput = 1u << 9,
    DFramebuffer = 1u << 10,
    DViewport = 1u << 11,
};
enum Version { VTransforms, VMaterial, VMisc };

constexpr int kLightStride = 7;  // vec4s per light in the uniform block
constexpr std::uint32_t kLightBlockBytes = 16 + kMaxActiveLights * kLightStride * 16;

GLenum GlCompare(std::uint32_t f)
{
    switch (f) {
    case CmpNever: return GL_NEVER;
    case CmpLess: return GL_LESS;
    case CmpEqual: return GL_EQUAL;
    case CmpLessEqual: return GL_LEQUAL;
    case CmpGreater: return GL_GREATER;
    case CmpNotEqual: return GL_NOTEQUAL;
    case CmpGreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum GlBlend(std::uint32_t b)
{
    switch (b) {
    case BlendZero: return GL_ZERO;
    case BlendOne: return GL_ONE;
    case BlendSrcColor: return GL_SRC_COLOR;
    case BlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendSrcAlpha: return GL_SRC_ALPHA;
    case BlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendDestAlpha: return GL_DST_ALPHA;
    case BlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendDestColor: return GL_DST_COLOR;
    case BlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case BlendSrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

GLenum GlBlendOp(std::uint32_t op)
{
    switch (op) {
    case BlendOpSubtract: return GL_FUNC_SUBTRACT;
    case BlendOpRevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOpMin: return GL_MIN;
    case BlendOpMax: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum GlPrimitive(PrimitiveType type)
{
    switch (type) {
    case PrimPointList: return GL_POINTS;
    case PrimLineList: return GL_LINES;
    case PrimLineStrip: return GL_LINE_STRIP;
    case PrimTriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimTriangleFan: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// Vertices (or indices) a primitive count needs; 0 for an unknown type.
std::uint32_t ElementCount(PrimitiveType type, std::uint32_t primitives)
{
    if (primitives == 0) return 0;
    switch (type) {
    case PrimPointList: return primitives;
    case PrimLineList: return primitives * 2;
    case PrimLineStrip: return primitives + 1;
    case PrimTriangleList: return primitives * 3;
    case PrimTriangleStrip:
    case PrimTriangleFan: return primitives + 2;
    default: return 0;
    }
}

void ColorToFloats(Color c, float out[4])
{
    out[0] = ((c >> 16) & 0xff) / 255.0f;
    out[1] = ((c >> 8) & 0xff) / 255.0f;
    out[2] = (c & 0xff) / 255.0f;
    out[3] = ((c >> 24) & 0xff) / 255.0f;
}

// Normals go through the inverse transpose of the upper 3×3.
void NormalMatrix(const Matrix& m, float out[9])
{
    const auto& a = m.m;
    const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    if (std::fabs(det) < 1e-20f) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) out[r * 3 + c] = a[r][c];
        return;
    }
    const float k = 1.0f / det;
    // The cofactor matrix divided by the determinant is the inverse transpose.
    out[0] = c00 * k;
    out[1] = c01 * k;
    out[2] = c02 * k;
    out[3] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * k;
    out[4] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * k;
    out[5] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * k;
    out[6] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * k;
    out[7] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * k;
    out[8] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * k;
}

// Keeps the GL driver's libraries mapped until the process ends: unloading
// them at shutdown gains nothing, and what they leave behind can then still
// be traced to them by leak checkers.
int PinDriverLibrary(dl_phdr_info* info, std::size_t, void*)
{
    const char* name = info->dlpi_name;
    if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium") ||
                 std::strstr(name, "libEGL_mesa") || std::strstr(name, "libGLX_mesa")))
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

bool CompileShader(GLuint shader, const std::string& source, std::string* errors = nullptr)
{
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
        LOG_PLATFORM_ERROR("glCompileShader", log);
        if (errors) *errors = log;
    }
    return ok != 0;
}

}  // namespace

struct GraphicsDevice::Program {
    GLuint name = 0;
    GLint worldView = -1, proj = -1, normal = -1, viewport = -1;
    GLint matDiffuse = -1, matAmbient = -1, matSpecular = -1, matEmissive = -1, matPower = -1, ambient = -1;
    GLint tfactor = -1, alphaRef = -1;
    std::uint32_t versions[3] = {0, 0, 0};
    bool usesLights = false;
};

// --- Creation ----------------------------------------------------------------------

GraphicsDevice::GraphicsDevice(Window* window, void* context, const PresentParams& params)
    : m_window(window), m_context(context), m_params(params)
{
}

Result GraphicsDevice::Create(Window* window, const PresentParams& params, GraphicsDevice** device)
{
    if (!device) return ErrInvalidCall;
    *device = nullptr;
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
    if (SDL_GL_MakeCurrent(window->GetNative(), context) != 0 || epoxy_gl_version() < 33) {
        LOG_PLATFORM_ERROR("SDL_GL_MakeCurrent", "no OpenGL 3.3 core context");
        SDL_GL_DeleteContext(context);
        return ErrNotAvailable;
    }
    dl_iterate_phdr(PinDriverLibrary, nullptr);
    // Immediate presentation; a driver that refuses keeps its own interval.
    SDL_GL_SetSwapInterval(params.presentationInterval == PresentIntervalOne ? 1 : 0);
    auto* d = new GraphicsDevice(window, context, params);
    if (!d->InitObjects() || !d->CreateBackBuffer()) {
        delete d;
        return ErrNotAvailable;
    }
    d->ResetStates();
    *device = d;
    return Ok;
}

bool GraphicsDevice::InitObjects()
{
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    m_caps.maxTextureWidth = m_caps.maxTextureHeight = static_cast<std::uint32_t>(value);
    m_hasAniso = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                 epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    if (m_hasAniso) {
        GLfloat maxAniso = 1;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAniso);
        m_caps.maxAnisotropy = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(maxAniso));
    }
    // GLSL 3.30 does everything a 2.0 pixel shader did.
    m_caps.pixelShaderVersionMajor = 3;
    m_caps.maxTextureBlendStages = kMaxTextureStages;
    m_caps.maxActiveLights = kMaxActiveLights;

    glGenVertexArrays(1, &m_vertexArray);
    glBindVertexArray(m_vertexArray);
    glGenSamplers(kMaxTextureStages, m_samplers);
    for (int i = 0; i < kMaxTextureStages; ++i) glBindSampler(i, m_samplers[i]);
    glGenBuffers(1, &m_lightBuffer);
    glBindBuffer(GL_UNIFORM_BUFFER, m_lightBuffer);
    glBufferData(GL_UNIFORM_BUFFER, kLightBlockBytes, nullptr, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, m_lightBuffer);
    glGenBuffers(1, &m_streamBuffer);
    glGenBuffers(1, &m_streamIndexBuffer);
    glFrontFace(GL_CCW);  // with rows stored top first, clockwise on screen is counter-clockwise here
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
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
        m_samples = std::min<int>(2 << std::min<std::uint32_t>(m_params.multiSampleQuality, 3), maxSamples);
        if (m_samples < 2) m_samples = 0;
    }
    SurfaceDesc color;
    color.format = m_params.backBufferFormat == FmtUnknown ? FmtX8R8G8B8 : m_params.backBufferFormat;
    color.usage = UsageRenderTarget;
    color.width = w;
    color.height = h;
    color.samples = static_cast<std::uint32_t>(m_samples);
    m_backBuffer = new Surface(this, color);
    if (!m_backBuffer->Init()) return false;
    if (m_samples) {
        SurfaceDesc resolve = color;
        resolve.samples = 0;
        m_resolve = new Surface(this, resolve);
        if (!m_resolve->Init()) return false;
    }
    if (m_params.enableAutoDepthStencil) {
        SurfaceDesc depth = color;
        depth.format = FmtD16;
        depth.usage = UsageDepthStencil;
        m_autoDepth = new Surface(this, depth);
        if (!m_autoDepth->Init()) return false;
    }
    return true;
}

GraphicsDevice::~GraphicsDevice()
{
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
    SDL_GL_MakeCurrent(m_window->GetNative(), nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
}

void GraphicsDevice::ResetStates()
{
    using RS = RenderState;
    auto rs = [this](RS s, std::uint32_t v) { m_renderStates[static_cast<int>(s)] = v; };
    std::fill(std::begin(m_renderStates), std::end(m_renderStates), 0u);
    rs(RS::ZEnable, m_params.enableAutoDepthStencil ? 1 : 0);
    rs(RS::ZWriteEnable, 1);
    rs(RS::ZFunc, CmpLessEqual);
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
        st[static_cast<int>(StageState::ColorOp)] = i == 0 ? TopModulate : TopDisable;
        st[static_cast<int>(StageState::AlphaOp)] = i == 0 ? TopSelectArg1 : TopDisable;
        st[static_cast<int>(StageState::ColorArg1)] = TaTexture;
        st[static_cast<int>(StageState::ColorArg2)] = TaCurrent;
        st[static_cast<int>(StageState::AlphaArg1)] = TaTexture;
        st[static_cast<int>(StageState::AlphaArg2)] = TaCurrent;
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
    m_renderTarget = m_backBuffer;
    if (m_renderTarget) m_renderTarget->AddRef();
    m_depthSurface = m_autoDepth;
    if (m_depthSurface) m_depthSurface->AddRef();
    m_viewport = Viewport{0, 0, m_params.backBufferWidth, m_params.backBufferHeight, 0, 1};
    m_dirty = ~0u;
    m_dirtySamplers = ~0u;
    for (auto& v : m_versions) ++v;
}

void GraphicsDevice::ReleaseBindings()
{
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
    r->m_next = m_resources;
    if (m_resources) m_resources->m_prev = r;
    m_resources = r;
}

void GraphicsDevice::Unregister(GraphicsResource* r)
{
    if (r->m_prev) r->m_prev->m_next = r->m_next;
    else if (m_resources == r) m_resources = r->m_next;
    if (r->m_next) r->m_next->m_prev = r->m_prev;
    r->m_prev = r->m_next = nullptr;
}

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
    if (m_inputBuffer == name) {
        m_inputBuffer = 0;
        m_dirty |= DVertexInput;
    }
    if (m_boundElements == name) m_boundElements = 0;
}

void GraphicsDevice::ForgetTexture(unsigned name)
{
    for (auto& bound : m_boundTextures)
        if (bound == name) bound = 0;
}

void GraphicsDevice::BindTextureForUpload(unsigned texture)
{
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
    m_backBuffer = m_autoDepth = m_resolve = nullptr;
    m_inScene = false;
    int alive = 0;
    for (GraphicsResource* r = m_resources; r; r = r->m_next) {
        auto* s = dynamic_cast<Surface*>(r);
        if (r->GetPool() == PoolDefault && !(s && s->GetContainer())) ++alive;
    }
    if (alive) {
        // As the classic device does: resources of the default pool must be
        // released before a reset.
        m_needsReset = true;
        plat::LogWrite(0, "Reset refused: %d default-pool resources still alive\n", alive);
        return ErrInvalidCall;
    }
    m_params = params;
    if (!CreateBackBuffer()) {
        m_needsReset = true;
        return ErrNotAvailable;
    }
    SDL_GL_SetSwapInterval(m_params.presentationInterval == PresentIntervalOne ? 1 : 0);
    ResetStates();
    m_needsReset = false;
    return Ok;
}

Result GraphicsDevice::BeginScene()
{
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
    m_dirty &= DFramebuffer | DViewport;
    const bool applied = ApplyState();
    m_dirty |= saved & ~(DFramebuffer | DViewport);
    if (!applied) return ErrInvalidCall;
    GLbitfield mask = 0;
    if (flags & ClearTarget) {
        float c[4];
        ColorToFloats(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & ClearZBuffer) && m_depthSurface) {
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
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
    const GLuint source = ReadableFramebuffer(m_backBuffer);
    if (!source) return ErrFail;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const GLint w = static_cast<GLint>(m_params.backBufferWidth), h = static_cast<GLint>(m_params.backBufferHeight);
    // Stored top row first: turned upright on the way to the window.
    glBlitFramebuffer(0, 0, w, h, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                      (w == width && h == height) ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(m_window->GetNative());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_boundFramebuffer = 0;
    m_dirty |= DFramebuffer;
    return Ok;
}

// --- State --------------------------------------------------------------------------

void GraphicsDevice::SetTransform(TransformType type, const Matrix& matrix)
{
    m_transforms[static_cast<int>(type)] = matrix;
    ++m_versions[VTransforms];
    if (type == TransformType::View) m_dirty |= DLights;
}

const Matrix& GraphicsDevice::GetTransform(TransformType type) const
{
    return m_transforms[static_cast<int>(type)];
}

void GraphicsDevice::SetRenderState(RenderState state, std::uint32_t value)
{
    const int i = static_cast<int>(state);
    if (i < 0 || i >= static_cast<int>(RenderState::Count) || m_renderStates[i] == value) return;
    m_renderStates[i] = value;
    using RS = RenderState;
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
    default: break;  // no meaning here
    }
}

std::uint32_t GraphicsDevice::GetRenderState(RenderState state) const
{
    const int i = static_cast<int>(state);
    return (i >= 0 && i < static_cast<int>(RenderState::Count)) ? m_renderStates[i] : 0;
}

Result GraphicsDevice::SetTextureStageState(std::uint32_t stage, StageState state, std::uint32_t value)
{
    const int i = static_cast<int>(state);
    if (stage >= kMaxTextureStages || i < 0 || i >= static_cast<int>(StageState::Count)) return ErrInvalidCall;
    if (m_stageStates[stage][i] != value) {
        m_stageStates[stage][i] = value;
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
    if (texture && texture->GetDevice() != this) return ErrInvalidCall;
    if (m_textures[stage] == texture) return Ok;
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
    return index < m_lightEnabled.size() && m_lightEnabled[index];
}

void GraphicsDevice::SetMaterial(const Material& material)
{
    m_material = material;
    ++m_versions[VMaterial];
}

Result GraphicsDevice::SetViewport(const Viewport& viewport)
{
    m_viewport = viewport;
    m_dirty |= DViewport;
    ++m_versions[VMisc];
    return Ok;
}

void GraphicsDevice::SetProgram(ShaderProgram* program)
{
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
    m_dirty |= DProgram | DVertexInput;
}

Result GraphicsDevice::SetStreamSource(VertexBuffer* buffer, std::uint32_t offset, std::uint32_t stride)
{
    if (buffer && buffer->GetDevice() != this) return ErrInvalidCall;
    if (buffer) buffer->AddRef();
    if (m_stream) m_stream->Release();
    m_stream = buffer;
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

// --- Applying state ------------------------------------------------------------------

GraphicsDevice::Program* GraphicsDevice::FindProgram()
{
    ProgramKey key;
    const std::uint32_t* rs = m_renderStates;
    auto R = [rs](RenderState s) { return rs[static_cast<int>(s)]; };
    key.fvf = m_fvf;
    key.userProgram = m_userProgram ? m_userProgram->GetId() : 0;
    const bool rhw = (m_fvf & FvfPositionMask) == FvfXyzRhw;
    key.lighting = (!rhw && R(RenderState::Lighting)) ? 1 : 0;
    key.specularEnable = R(RenderState::SpecularEnable) ? 1 : 0;
    if (key.lighting) {
        key.localViewer = R(RenderState::LocalViewer) ? 1 : 0;
        key.normalizeNormals = R(RenderState::NormalizeNormals) ? 1 : 0;
        if (R(RenderState::ColorVertex)) {
            auto source = [](std::uint32_t v) { return static_cast<std::uint8_t>(v <= McsColor2 ? v : McsMaterial); };
            key.diffuseSource = source(R(RenderState::DiffuseMaterialSource));
            key.specularSource = source(R(RenderState::SpecularMaterialSource));
            key.ambientSource = source(R(RenderState::AmbientMaterialSource));
            key.emissiveSource = source(R(RenderState::EmissiveMaterialSource));
        }
        // As UploadLights packs them.
        for (std::size_t i = 0; i < m_lights.size() && key.lightCount < kMaxActiveLights; ++i) {
            if (!m_lightEnabled[i]) continue;
            const std::uint32_t type = m_lights[i].type;
            key.lightTypes[key.lightCount++] =
                static_cast<std::uint8_t>(type == LightSpot || type == LightDirectional ? type : LightPoint);
        }
    }
    if (R(RenderState::AlphaTestEnable)) {
        const std::uint32_t f = R(RenderState::AlphaFunc);
        key.alphaFunc = static_cast<std::uint8_t>(f >= CmpNever && f <= CmpAlways ? f : CmpAlways);
    }
    const std::uint32_t texCount = (m_fvf & FvfTexCountMask) >> 8;
    auto validOp = [](std::uint32_t op) { return op >= TopSelectArg1 && op <= TopLast; };
    auto arg = [](std::uint32_t a) {
        std::uint32_t select = a & TaSelectMask;
        if (select > TaSpecular) select = TaCurrent;
        return static_cast<std::uint8_t>(select | (a & (TaComplement | TaAlphaReplicate)));
    };
    for (int i = 0; i < kMaxTextureStages; ++i) {
        const std::uint32_t* st = m_stageStates[i];
        const std::uint32_t colorOp = st[static_cast<int>(StageState::ColorOp)];
        if (!validOp(colorOp)) break;
        ProgramKey::Stage& s = key.stages[i];
        s.colorOp = static_cast<std::uint8_t>(colorOp);
        s.colorArg1 = arg(st[static_cast<int>(StageState::ColorArg1)]);
        s.colorArg2 = arg(st[static_cast<int>(StageState::ColorArg2)]);
        const std::uint32_t alphaOp = st[static_cast<int>(StageState::AlphaOp)];
        if (validOp(alphaOp)) {
            s.alphaOp = static_cast<std::uint8_t>(alphaOp);
            s.alphaArg1 = arg(st[static_cast<int>(StageState::AlphaArg1)]);
            s.alphaArg2 = arg(st[static_cast<int>(StageState::AlphaArg2)]);
        } else {
            s.alphaOp = TopDisable;
        }
        const std::uint32_t coord = st[static_cast<int>(StageState::TexCoordIndex)] & 0xffff;
        s.texCoord = static_cast<std::uint8_t>(coord < texCount ? coord : 0xff);
        s.hasTexture = m_textures[i] ? 1 : 0;
        key.stageCount = static_cast<std::uint8_t>(i + 1);
    }

    auto found = m_programs.find(key);
    if (found != m_programs.end()) return found->second.get();

    auto program = std::make_unique<Program>();
    std::string vs, fs;
    if (m_userProgram && !m_userProgram->GetVertexSource().empty())
        vs = VertexPrelude() + m_userProgram->GetVertexSource();
    else
        vs = GenerateVertexShader(key);
    if (m_userProgram && !m_userProgram->GetFragmentSource().empty())
        fs = FragmentPrelude() + m_userProgram->GetFragmentSource();
    else
        fs = GenerateFragmentShader(key);
    GLuint v = glCreateShader(GL_VERTEX_SHADER);
    GLuint f = glCreateShader(GL_FRAGMENT_SHADER);
    if (CompileShader(v, vs) && CompileShader(f, fs)) {
        GLuint p = glCreateProgram();
        glAttachShader(p, v);
        glAttachShader(p, f);
        glLinkProgram(p);
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (ok) {
            program->name = p;
        } else {
            char log[2048] = {};
            glGetProgramInfoLog(p, sizeof(log) - 1, nullptr, log);
            LOG_PLATFORM_ERROR("glLinkProgram", log);
            glDeleteProgram(p);
        }
    }
    glDeleteShader(v);
    glDeleteShader(f);
    if (GLuint p = program->name) {
        Program& pr = *program;
        pr.worldView = glGetUniformLocation(p, "u_worldView");
        pr.proj = glGetUniformLocation(p, "u_proj");
        pr.normal = glGetUniformLocation(p, "u_normalMatrix");
        pr.viewport = glGetUniformLocation(p, "u_viewport");
        pr.matDiffuse = glGetUniformLocation(p, "u_matDiffuse");
        pr.matAmbient = glGetUniformLocation(p, "u_matAmbient");
        pr.matSpecular = glGetUniformLocation(p, "u_matSpecular");
        pr.matEmissive = glGetUniformLocation(p, "u_matEmissive");
        pr.matPower = glGetUniformLocation(p, "u_matPower");
        pr.ambient = glGetUniformLocation(p, "u_ambient");
        pr.tfactor = glGetUniformLocation(p, "u_tfactor");
        pr.alphaRef = glGetUniformLocation(p, "u_alphaRef");
        const GLuint block = glGetUniformBlockIndex(p, "Lights");
        if (block != GL_INVALID_INDEX) {
            glUniformBlockBinding(p, block, 0);
            pr.usesLights = true;
        }
        glUseProgram(p);
        m_currentProgram = nullptr;
        for (int i = 0; i < kMaxTextureStages; ++i) {
            const std::string name = "u_tex" + std::to_string(i);
            const GLint loc = glGetUniformLocation(p, name.c_str());
            if (loc >= 0) glUniform1i(loc, i);
        }
    }
    Program* raw = program.get();
    m_programs.emplace(key, std::move(program));
    return raw;
}

void GraphicsDevice::UploadUniforms(Program& p)
{
    if (p.versions[VTransforms] != m_versions[VTransforms]) {
        const Matrix worldView = MatrixMultiply(m_transforms[static_cast<int>(TransformType::World)],
                                                m_transforms[static_cast<int>(TransformType::View)]);
        // Uploaded as stored: GLSL's M * v is then the engine's v × M.
        glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &worldView.m[0][0]);
        glUniformMatrix4fv(p.proj, 1, GL_FALSE, &m_transforms[static_cast<int>(TransformType::Projection)].m[0][0]);
        if (p.normal >= 0) {
            float n[9];
            NormalMatrix(worldView, n);
            glUniformMatrix3fv(p.normal, 1, GL_FALSE, n);
        }
        p.versions[VTransforms] = m_versions[VTransforms];
    }
    if (p.versions[VMaterial] != m_versions[VMaterial]) {
        glUniform4fv(p.matDiffuse, 1, &m_material.diffuse.r);
        glUniform4fv(p.matAmbient, 1, &m_material.ambient.r);
        glUniform4fv(p.matSpecular, 1, &m_material.specular.r);
        glUniform4fv(p.matEmissive, 1, &m_material.emissive.r);
        glUniform1f(p.matPower, m_material.power);
        float a[4];
        ColorToFloats(m_renderStates[static_cast<int>(RenderState::Ambient)], a);
        glUniform4fv(p.ambient, 1, a);
        p.versions[VMaterial] = m_versions[VMaterial];
    }
    if (p.versions[VMisc] != m_versions[VMisc]) {
        float t[4];
        ColorToFloats(m_renderStates[static_cast<int>(RenderState::TextureFactor)], t);
        glUniform4fv(p.tfactor, 1, t);
        glUniform1f(p.alphaRef, static_cast<float>(m_renderStates[static_cast<int>(RenderState::AlphaRef)] & 0xff));
        glUniform4f(p.viewport, static_cast<float>(m_viewport.x), static_cast<float>(m_viewport.y),
                    static_cast<float>(std::max<std::uint32_t>(m_viewport.width, 1)),
                    static_cast<float>(std::max<std::uint32_t>(m_viewport.height, 1)));
        p.versions[VMisc] = m_versions[VMisc];
    }
}

void GraphicsDevice::UploadLights()
{
    float block[kLightBlockBytes / 4] = {};
    int count = 0;
    const Matrix& view = m_transforms[static_cast<int>(TransformType::View)];
    for (std::size_t i = 0; i < m_lights.size() && count < kMaxActiveLights; ++i) {
        if (!m_lightEnabled[i]) continue;
        const Light& l = m_lights[i];
        float* d = block + 4 + count * kLightStride * 4;
        auto color = [](float* out, const ColorValue& c) {
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out[3] = c.a;
        };
        color(d + 0, l.diffuse);
        color(d + 4, l.specular);
        color(d + 8, l.ambient);
        const Vec3 p = Vec3TransformCoord(l.position, view);
        const Vec3 dir = Vec3Normalize(Vec3TransformNormal(l.direction, view));
        d[12] = p.x;
        d[13] = p.y;
        d[14] = p.z;
        d[15] = l.range;
        d[16] = dir.x;
        d[17] = dir.y;
        d[18] = dir.z;
        d[19] = static_cast<float>(l.type);
        d[20] = l.attenuation0;
        d[21] = l.attenuation1;
        d[22] = l.attenuation2;
        d[23] = l.falloff;
        d[24] = std::cos(l.theta * 0.5f);
        d[25] = std::cos(l.phi * 0.5f);
        ++count;
    }
    std::int32_t n = count;
    std::memcpy(block, &n, 4);
    glBindBuffer(GL_UNIFORM_BUFFER, m_lightBuffer);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, 16 + count * kLightStride * 16, block);
}

void GraphicsDevice::ApplySampler(std::uint32_t stage)
{
    const std::uint32_t* ss = m_samplerStates[stage];
    auto S = [ss](SamplerState s) { return ss[static_cast<int>(s)]; };
    const GLuint sampler = m_samplers[stage];
    auto address = [](std::uint32_t a) -> GLint {
        switch (a) {
        case AddressMirror: return GL_MIRRORED_REPEAT;
        case AddressClamp: return GL_CLAMP_TO_EDGE;
        case AddressBorder: return GL_CLAMP_TO_BORDER;
        default: return GL_REPEAT;
        }
    };
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, address(S(SamplerState::AddressU)));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, address(S(SamplerState::AddressV)));
    float border[4];
    ColorToFloats(S(SamplerState::BorderColor), border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    const std::uint32_t mag = S(SamplerState::MagFilter), min = S(SamplerState::MinFilter),
                        mip = S(SamplerState::MipFilter);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, mag == FilterPoint || mag == FilterNone ? GL_NEAREST : GL_LINEAR);
    const bool minLinear = min == FilterLinear || min == FilterAnisotropic;
    GLint minFilter;
    if (mip == FilterPoint) minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (mip == FilterLinear || mip == FilterAnisotropic) minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    else minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(S(SamplerState::MaxMipLevel)));
    if (m_hasAniso) {
        // The maximum applies only to anisotropic filtering; below 1 it is 1.
        std::uint32_t aniso = 1;
        if (min == FilterAnisotropic || mag == FilterAnisotropic)
            aniso = std::clamp<std::uint32_t>(S(SamplerState::MaxAnisotropy), 1, m_caps.maxAnisotropy);
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(aniso));
    }
}

void GraphicsDevice::ApplyVertexInput(unsigned buffer, std::uintptr_t offset, std::uint32_t stride)
{
    if (!(m_dirty & DVertexInput) && buffer == m_inputBuffer && offset == m_inputOffset &&
        stride == m_inputStride && m_fvf == m_inputFvf)
        return;
    m_dirty &= ~DVertexInput;
    m_inputBuffer = buffer;
    m_inputOffset = offset;
    m_inputStride = stride;
    m_inputFvf = m_fvf;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    std::uintptr_t at = offset;
    auto attrib = [&](GLuint loc, GLint size, GLenum type, GLboolean norm, std::uint32_t bytes) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, size, type, norm, static_cast<GLsizei>(stride), reinterpret_cast<const void*>(at));
        at += bytes;
    };
    if ((m_fvf & FvfPositionMask) == FvfXyzRhw) attrib(0, 4, GL_FLOAT, GL_FALSE, 16);
    else attrib(0, 3, GL_FLOAT, GL_FALSE, 12);
    if (m_fvf & FvfNormal) attrib(1, 3, GL_FLOAT, GL_FALSE, 12);
    else { glDisableVertexAttribArray(1); glVertexAttrib3f(1, 0, 0, 0); }
    // Colours are 0xAARRGGBB words: bytes B, G, R, A.
    if (m_fvf & FvfDiffuse) attrib(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
    else { glDisableVertexAttribArray(2); glVertexAttrib4f(2, 1, 1, 1, 1); }
    if (m_fvf & FvfSpecular) attrib(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
    else { glDisableVertexAttribArray(3); glVertexAttrib4f(3, 0, 0, 0, 0); }
    const std::uint32_t texCount = (m_fvf & FvfTexCountMask) >> 8;
    for (GLuint t = 0; t < 2; ++t) {
        if (t < texCount) attrib(4 + t, 2, GL_FLOAT, GL_FALSE, 8);
        else { glDisableVertexAttribArray(4 + t); glVertexAttrib2f(4 + t, 0, 0); }
    }
}

void GraphicsDevice::BindElementBuffer(unsigned buffer)
{
    if (buffer == m_boundElements) return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    m_boundElements = buffer;
}

bool GraphicsDevice::ApplyState()
{
    const std::uint32_t* rs = m_renderStates;
    auto R = [rs](RenderState s) { return rs[static_cast<int>(s)]; };
    if (m_dirty & DFramebuffer) {
        if (!m_renderTarget) return false;
        const GLuint fb = FramebufferFor(m_renderTarget, m_depthSurface);
        if (!fb) return false;
        if (fb != m_boundFramebuffer) {
            glBindFramebuffer(GL_FRAMEBUFFER, fb);
            m_boundFramebuffer = fb;
        }
        m_dirty &= ~DFramebuffer;
    }
    if (m_dirty & DViewport) {
        glViewport(static_cast<GLint>(m_viewport.x), static_cast<GLint>(m_viewport.y),
                   static_cast<GLsizei>(m_viewport.width), static_cast<GLsizei>(m_viewport.height));
        glDepthRange(m_viewport.minZ, m_viewport.maxZ);
        m_dirty &= ~DViewport;
    }
    if (m_dirty & DDepth) {
        if (R(RenderState::ZEnable)) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
        glDepthFunc(GlCompare(R(RenderState::ZFunc)));
        glDepthMask(R(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    }
    if (m_dirty & DCull) {
        const std::uint32_t cull = R(RenderState::CullMode);
        if (cull == CullCW || cull == CullCCW) {
            glEnable(GL_CULL_FACE);
            glCullFace(cull == CullCCW ? GL_BACK : GL_FRONT);
        } else {
            glDisable(GL_CULL_FACE);
        }
    }
    if (m_dirty & DFill) {
        const std::uint32_t fill = R(RenderState::FillMode);
        glPolygonMode(GL_FRONT_AND_BACK, fill == FillPoint ? GL_POINT : fill == FillWireframe ? GL_LINE : GL_FILL);
    }
    if (m_dirty & DBlend) {
        if (R(RenderState::AlphaBlendEnable)) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
        glBlendFunc(GlBlend(R(RenderState::SrcBlend)), GlBlend(R(RenderState::DestBlend)));
        glBlendEquation(GlBlendOp(R(RenderState::BlendOp)));
    }
    if (m_dirty & DColorMask) {
        const std::uint32_t m = R(RenderState::ColorWriteEnable);
        glColorMask((m & ColorWriteRed) != 0, (m & ColorWriteGreen) != 0, (m & ColorWriteBlue) != 0,
                    (m & ColorWriteAlpha) != 0);
    }
    if (m_dirty & DDepthBias) {
        const float bias = BitsFloat(R(RenderState::DepthBias));
        const float slope = BitsFloat(R(RenderState::SlopeScaleDepthBias));
        if (bias == 0 && slope == 0) {
            glDisable(GL_POLYGON_OFFSET_FILL);
        } else {
            // The bias is in depth units; OpenGL counts steps of the 16-bit buffer.
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(slope, bias * 65535.0f);
        }
    }
    m_dirty &= ~(DDepth | DCull | DFill | DBlend | DColorMask | DDepthBias);

    if ((m_dirty & DProgram) || !m_currentProgram) {
        Program* program = FindProgram();
        if (!program->name) return false;
        if (program != m_currentProgram) {
            glUseProgram(program->name);
            m_currentProgram = program;
        }
        m_dirty &= ~DProgram;
    }
    if (!m_currentProgram || !m_currentProgram->name) return false;
    UploadUniforms(*m_currentProgram);
    if ((m_dirty & DLights) && m_currentProgram->usesLights) {
        UploadLights();
        m_dirty &= ~DLights;
    }
    for (int i = 0; i < kMaxTextureStages; ++i) {
        if (!m_textures[i]) continue;
        const GLuint name = m_textures[i]->GetName();
        if (m_boundTextures[i] != name) {
            glActiveTexture(GL_TEXTURE0 + i);
            glBindTexture(GL_TEXTURE_2D, name);
            m_boundTextures[i] = name;
        }
        if (m_dirtySamplers & (1u << i)) {
            ApplySampler(i);
            m_dirtySamplers &= ~(1u << i);
        }
    }
    return true;
}

// --- Drawing ------------------------------------------------------------------------

Result GraphicsDevice::DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount)
{
    const std::uint32_t count = ElementCount(type, primitiveCount);
    if (!count || !m_stream || !m_streamStride || m_stream->IsLocked()) return ErrInvalidCall;
    if (m_needsReset) return Ok;
    const std::uint64_t end = m_streamOffset + (std::uint64_t(startVertex) + count) * m_streamStride;
    if (end > m_stream->GetSize() || !FvfStride(m_fvf) || FvfStride(m_fvf) > m_streamStride) return ErrInvalidCall;
    if (!ApplyState()) return ErrInvalidCall;
    ApplyVertexInput(m_stream->GetName(), m_streamOffset, m_streamStride);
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
    if (m_needsReset) return Ok;
    if (!ApplyState()) return ErrInvalidCall;
    // Each draw orphans the stream buffer: the driver never waits on it.
    glBindBuffer(GL_ARRAY_BUFFER, m_streamBuffer);
    glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices, GL_STREAM_DRAW);
    m_dirty |= DVertexInput;
    ApplyVertexInput(m_streamBuffer, 0, stride);
    if (indices) {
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
    if (length == 0 || length > (1u << 30)) return ErrInvalidCall;
    auto* b = new VertexBuffer(this, length, usage, fvf, pool);
    if (!b->Init()) {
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
    if ((usage & UsageRenderTarget) && (pool != PoolDefault || Texture::IsCompressed(format))) return ErrInvalidCall;
    std::uint32_t full = 1;
    for (std::uint32_t s = std::max(width, height); s > 1; s >>= 1) ++full;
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
    const std::pair<GLenum, std::string> halves[] = {
        {GL_VERTEX_SHADER, vertexSource && *vertexSource ? VertexPrelude() + vertexSource : std::string()},
        {GL_FRAGMENT_SHADER, fragmentSource && *fragmentSource ? FragmentPrelude() + fragmentSource : std::string()}};
    for (const auto& [stage, source] : halves) {
        if (source.empty()) continue;
        const GLuint shader = glCreateShader(stage);
        const bool ok = CompileShader(shader, source, errors);
        glDeleteShader(shader);
        if (!ok) return ErrInvalidCall;
    }
    *program = new ShaderProgram(this, vertexSource ? vertexSource : "", fragmentSource ? fragmentSource : "",
                                 m_nextProgramId++);
    return Ok;
}

// --- Render targets -----------------------------------------------------------------

Result GraphicsDevice::GetBackBuffer(Surface** surface)
{
    if (!surface) return ErrInvalidCall;
    *surface = m_backBuffer;
    if (!m_backBuffer) return ErrDeviceLost;
    m_backBuffer->AddRef();
    return Ok;
}

Result GraphicsDevice::GetDepthStencilSurface(Surface** surface)
{
    if (!surface) return ErrInvalidCall;
    *surface = m_depthSurface;
    if (!m_depthSurface) return ErrNotAvailable;
    m_depthSurface->AddRef();
    return Ok;
}

Result GraphicsDevice::GetRenderTarget(std::uint32_t index, Surface** surface)
{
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
    surface->AddRef();
    if (m_renderTarget) m_renderTarget->Release();
    m_renderTarget = surface;
    m_viewport = Viewport{0, 0, surface->GetDesc().width, surface->GetDesc().height, 0, 1};
    m_dirty |= DFramebuffer | DViewport;
    ++m_versions[VMisc];
    return Ok;
}

Result GraphicsDevice::SetDepthStencilSurface(Surface* surface)
{
    if (surface && (!surface->IsDepth() || surface->GetDevice() != this)) return ErrInvalidCall;
    if (surface) surface->AddRef();
    if (m_depthSurface) m_depthSurface->Release();
    m_depthSurface = surface;
    m_dirty |= DFramebuffer;
    return Ok;
}

unsigned GraphicsDevice::FramebufferFor(Surface* color, Surface* depth)
{
    for (const auto& fb : m_framebuffers)
        if (fb.color == color && fb.depth == depth) return fb.name;
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    m_boundFramebuffer = name;
    m_dirty |= DFramebuffer;
    auto attach = [](GLenum point, Surface* s) {
        if (Texture* t = s->GetContainer())
            glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, t->GetName(), static_cast<GLint>(s->GetLevel()));
        else
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, s->GetRenderbuffer());
    };
    attach(GL_COLOR_ATTACHMENT0, color);
    if (depth) attach(GL_DEPTH_ATTACHMENT, depth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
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
    if (!fb || !surface->GetDesc().samples || !m_resolve) return fb;
    const GLuint resolve = FramebufferFor(m_resolve, nullptr);
    if (!resolve) return 0;
    const GLint w = static_cast<GLint>(surface->GetDesc().width), h = static_cast<GLint>(surface->GetDesc().height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve);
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
    if (!inside(s, full) || !inside(d, fullDest)) return ErrInvalidCall;
    const GLuint read = ReadableFramebuffer(source);
    const GLuint draw = FramebufferFor(dest, nullptr);
    if (!read || !draw) return ErrFail;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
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
    pixels.resize(static_cast<std::size_t>(rect.right - rect.left) * (rect.bottom - rect.top));
    glReadPixels(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    m_boundFramebuffer = 0;
    m_dirty |= DFramebuffer;
    return glGetError() == GL_NO_ERROR ? Ok : ErrFail;
}

}  // namespace plat
