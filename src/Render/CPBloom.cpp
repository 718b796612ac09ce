/*
 * Implements the bloom held in g_bloom. Init loads the two effects, takes the back buffer and
 * depth surface, sizes the full quad and creates two small render targets. BeginCapture may copy
 * the frame early. Apply copies it unless that is already done, runs each loaded effect from one
 * target into the other, and adds the result onto the back buffer. SetStates and RestoreStates
 * bracket both draws. OnLostDevice releases everything and clears the device, so Init must run
 * again after a reset before BeginCapture or Apply do anything.
 */
#include "Render/CPBloom.h"

#include <utility>

#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "files/CPFileReader.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/Texture.h"
#include "Render/CPVertex.h"

CPBloom g_bloom;

namespace {

// Pre-transformed position with rhw, a diffuse colour and one texture coordinate pair, in the same
// order as QuadVertex's fields.
constexpr std::uint32_t kQuadFvf = plat::FvfXyzRhw | plat::FvfDiffuse | plat::FvfTex1;
// Four floats, one 32-bit colour and two floats make 28 bytes, the stride passed to
// DrawPrimitiveUP.
static_assert(sizeof(CPBloom::QuadVertex) == 28);

void LogBloomResult(int line, plat::Result r, const std::string& detail = {})
{
    // With no detail given, the platform's description of the result is logged instead.
    LogPlatformError("Render\\Bloom", line, plat::ResultName(r),
                     detail.empty() ? plat::ResultDescription(r) : detail.c_str());
}

template <class T>
void ReleaseAndNull(T*& p)
{
    // Pointers are nulled after release, so OnLostDevice can run repeatedly, as it does from Init
    // and the destructor, without releasing twice.
    if (p) p->Release();
    p = nullptr;
}

}  // namespace

CPBloom::~CPBloom()
{
    // The device may be gone by now; its resources are then empty shells.
    OnLostDevice();
}

// Returns null on a read or compile failure and leaves textures unchanged. On success it selects
// technique 0 and appends the handle of every texture-typed parameter, using the parameter index
// as its handle. The list is appended to, not replaced, so OnLostDevice must clear it first.
plat::Effect* CPBloom::LoadEffect(const char* fileName, std::vector<plat::EffectHandle>& textures)
{
    CPFileReader reader(fileName, false);
    if (FAILED(reader.Load())) {
        LogBloomResult(__LINE__, plat::ErrFail, std::string(fileName) + ": cannot be read");
        return nullptr;
    }
    plat::Effect* effect = nullptr;
    std::string errors;
    const plat::Result r =
        plat::CreateEffect(m_device, reader.GetData(), reader.GetDataSize(), fileName, &effect, &errors);
    if (plat::Failed(r)) {
        LogBloomResult(__LINE__, r, errors);
        return nullptr;
    }
    effect->SetTechnique(effect->GetTechnique(0));
    const plat::EffectDesc& desc = effect->GetDesc();
    for (std::uint32_t i = 0; i < desc.parameters; ++i) {
        plat::EffectParameterDesc parameter;
        const auto handle = static_cast<plat::EffectHandle>(i);
        if (plat::Succeeded(effect->GetParameterDesc(handle, &parameter)) &&
            parameter.type == plat::EffectParameterType::Texture)
            textures.push_back(handle);
    }
    return effect;
}

// Fails only on a null device. Every later failure is logged and still answers S_OK. The missing
// pieces are left null, and BeginCapture and Apply test for them and then do nothing.
HRESULT CPBloom::Init(plat::GraphicsDevice* device)
{
    if (!device) return E_FAIL;
    // Called again after a reset: whatever is left of the last one goes first.
    OnLostDevice();
    m_device = device;
    m_effect1 = LoadEffect("data/effects/bloom.fx", m_textures1);
    m_effect2 = LoadEffect("data/effects/bloom2.fx", m_textures2);

    plat::Result r = m_device->GetRenderTarget(0, &m_backBuffer);
    if (plat::Succeeded(r)) r = m_device->GetDepthStencilSurface(&m_depthSurface);
    if (plat::Failed(r)) {
        LogBloomResult(__LINE__, r);
        return S_OK;
    }
    const plat::SurfaceDesc& desc = m_backBuffer->GetDesc();
    // The far edges sit half a pixel inside the back buffer, matching the -0.5 of the near
    // corners. For example, an 800 x 600 buffer gives 799.5 and 599.5.
    const float right = static_cast<float>(desc.width) - 0.5f;
    const float bottom = static_cast<float>(desc.height) - 0.5f;
    // Only the right-hand vertices 0 and 1 and the bottom vertices 1 and 3 move. The others keep
    // their -0.5 corner.
    m_fullQuad[0].x = m_fullQuad[1].x = right;
    m_fullQuad[1].y = m_fullQuad[3].y = bottom;

    // A back buffer of unknown format falls back to X8R8G8B8 for the two targets.
    const plat::Format format = desc.format == plat::FmtUnknown ? plat::FmtX8R8G8B8 : desc.format;
    // Each step runs only if all the earlier ones succeeded. A failure leaves that pointer and
    // every later one null, and the logging below names only the first failure.
    r = m_device->CreateTexture(kWidth, kHeight, 1, plat::UsageRenderTarget, format, plat::PoolDefault,
                                &m_captureTexture);
    if (plat::Succeeded(r)) r = m_captureTexture->GetSurfaceLevel(0, &m_captureSurface);
    if (plat::Succeeded(r))
        r = m_device->CreateTexture(kWidth, kHeight, 1, plat::UsageRenderTarget, format, plat::PoolDefault,
                                    &m_secondTexture);
    if (plat::Succeeded(r)) r = m_secondTexture->GetSurfaceLevel(0, &m_secondSurface);
    if (plat::Failed(r)) LogBloomResult(__LINE__, r);
    return S_OK;
}

void CPBloom::OnLostDevice()
{
    ReleaseAndNull(m_effect1);
    ReleaseAndNull(m_effect2);
    ReleaseAndNull(m_captureSurface);
    ReleaseAndNull(m_secondSurface);
    ReleaseAndNull(m_captureTexture);
    ReleaseAndNull(m_secondTexture);
    ReleaseAndNull(m_backBuffer);
    ReleaseAndNull(m_depthSurface);
    // A capture made before the loss is forgotten, so the next Apply copies afresh.
    m_captured = false;
    m_textures1.clear();
    m_textures2.clear();
    // With no device, IsInitialised answers false and BeginCapture and Apply return at once.
    m_device = nullptr;
}

// Depth, depth writes and lighting are turned off, and samplers 0 and 1 filter linearly. Sampler 0
// clamps at the edges, and the quad vertex format is set for the screen-space quads.
void CPBloom::SetStates()
{
    using plat::RenderState;
    using plat::SamplerState;
    plat::GraphicsDevice* d = m_device;
    d->SetTextureStageState(0, plat::StageState::AlphaOp, plat::TopModulate);
    d->SetRenderState(RenderState::ZEnable, 0);
    d->SetRenderState(RenderState::BlendOp, plat::BlendOpAdd);
    d->SetRenderState(RenderState::Lighting, 0);
    d->SetRenderState(RenderState::ZWriteEnable, 0);
    for (std::uint32_t s = 0; s < 2; ++s) {
        d->SetSamplerState(s, SamplerState::MagFilter, plat::FilterLinear);
        d->SetSamplerState(s, SamplerState::MinFilter, plat::FilterLinear);
    }
    d->SetFvf(kQuadFvf);
    d->SetSamplerState(0, SamplerState::AddressU, plat::AddressClamp);
    d->SetSamplerState(0, SamplerState::AddressV, plat::AddressClamp);
    d->SetTextureStageState(0, plat::StageState::ColorOp, plat::TopModulate);
}

// Puts back wrap addressing, depth and lighting, and turns alpha blending off, which Apply turned
// on for the final add. It restores anisotropic filtering when aniso is above 1, otherwise linear,
// and sets the CPVertex format.
void CPBloom::RestoreStates()
{
    using plat::RenderState;
    using plat::SamplerState;
    plat::GraphicsDevice* d = m_device;
    d->SetSamplerState(0, SamplerState::AddressU, plat::AddressWrap);
    d->SetSamplerState(0, SamplerState::AddressV, plat::AddressWrap);
    d->SetRenderState(RenderState::AlphaBlendEnable, 0);
    d->SetRenderState(RenderState::ZEnable, 1);
    d->SetRenderState(RenderState::Lighting, 1);
    d->SetRenderState(RenderState::ZWriteEnable, 1);
    d->SetTextureStageState(0, plat::StageState::AlphaOp, plat::TopDisable);
    const std::uint32_t filter = aniso > 1 ? plat::FilterAnisotropic : plat::FilterLinear;
    for (std::uint32_t s = 0; s < 2; ++s) {
        d->SetSamplerState(s, SamplerState::MagFilter, filter);
        d->SetSamplerState(s, SamplerState::MinFilter, filter);
    }
    d->SetFvf(kCPVertexFvf);
}

void CPBloom::BeginCapture()
{
    if (!m_device || !m_captureSurface || !m_secondSurface) return;
    SetStates();
    // A linear-filtered downscale of the whole back buffer into the 256 x 192 capture target.
    m_device->StretchRect(m_backBuffer, nullptr, m_captureSurface, nullptr, plat::FilterLinear);
    m_captured = true;
    // From here drawing goes to the second small target, without depth, until Apply sets the back
    // buffer again.
    m_device->SetRenderTarget(0, m_secondSurface);
    // No depth surface behind the small targets: one smaller than them (a
    // window below 256 x 192) would clip their drawing to its own size, and
    // depth plays no part there.
    m_device->SetDepthStencilSurface(nullptr);
    RestoreStates();
}

void CPBloom::RunChain(plat::Effect* effect, const std::vector<plat::EffectHandle>& textures,
                       plat::Texture* source, plat::Surface* target)
{
    m_device->SetRenderTarget(0, target);
    std::uint32_t passes = 0;
    // If Begin fails, the target stays set and nothing is drawn. The next chain or the final add
    // still runs.
    if (plat::Failed(effect->Begin(&passes, 0))) return;
    // Every texture parameter of the effect samples the same source.
    for (plat::EffectHandle handle : textures) effect->SetTexture(handle, source);
    for (std::uint32_t p = 0; p < passes; ++p) {
        // A pass that fails to begin is skipped, and the remaining passes still draw.
        if (plat::Failed(effect->BeginPass(p))) continue;
        // A strip of four vertices makes two triangles covering the whole 256 x 192 target.
        m_device->DrawPrimitiveUP(plat::PrimTriangleStrip, 2, m_smallQuad, sizeof(QuadVertex));
        effect->EndPass();
    }
    effect->End();
    // The effect keeps no hold on a target the next chain draws into.
    for (plat::EffectHandle handle : textures) effect->SetTexture(handle, nullptr);
}

void CPBloom::Apply()
{
    if (!m_device || !m_captureSurface || !m_secondSurface) return;
    SetStates();
    // Called straight after BeginCapture nothing was drawn in between: its
    // copy stands, and copying the whole frame again would only cost time.
    if (!m_captured) m_device->StretchRect(m_backBuffer, nullptr, m_captureSurface, nullptr, plat::FilterLinear);
    // Cleared here so the next frame's Apply copies again unless BeginCapture runs first.
    m_captured = false;
    m_device->SetDepthStencilSurface(nullptr);

    // Each chain reads one target and draws into the other: a texture is
    // never sampled while it is being drawn into.
    plat::Texture* source = m_captureTexture;
    plat::Texture* spare = m_secondTexture;
    plat::Surface* spareSurface = m_secondSurface;
    plat::Surface* sourceSurface = m_captureSurface;
    // With both effects, the first draws capture into second and the swap makes second the source.
    // The second draws that into capture, and the swap makes capture the source again. With one
    // effect the result is in the second target, and with none it is the raw capture.
    for (auto [effect, textures] : {std::pair{m_effect1, &m_textures1}, std::pair{m_effect2, &m_textures2}}) {
        if (!effect) continue;
        RunChain(effect, *textures, source, spareSurface);
        std::swap(source, spare);
        std::swap(sourceSurface, spareSurface);
    }

    // The depth surface and back buffer return before the final add, so later layers draw with
    // depth again.
    m_device->SetDepthStencilSurface(m_depthSurface);
    m_device->SetRenderState(plat::RenderState::AlphaBlendEnable, 1);
    m_device->SetRenderTarget(0, m_backBuffer);
    // One-one blending adds the glow's colour to the frame beneath it, which it can only brighten.
    m_device->SetRenderState(plat::RenderState::SrcBlend, plat::BlendOne);
    m_device->SetRenderState(plat::RenderState::DestBlend, plat::BlendOne);
    m_device->SetTexture(0, source);
    // The full quad stretches the small result over the whole back buffer.
    m_device->DrawPrimitiveUP(plat::PrimTriangleStrip, 2, m_fullQuad, sizeof(QuadVertex));
    m_device->SetTexture(0, nullptr);
    RestoreStates();
}
