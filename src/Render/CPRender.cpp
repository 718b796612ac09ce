#include "Render/CPRender.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "platform/Buffer.h"
#include "platform/Font.h"
#include "platform/GraphicsDevice.h"
#include "platform/GraphicsSystem.h"
#include "platform/Matrix.h"
#include "Render/CPBaseCamera.h"
#include "Render/CPDeviceResource.h"
#include "Render/CPMaterialManager.h"

CPRender* g_render = nullptr;

namespace {
void LogResult(int line, plat::Result r)
{
    LogPlatformError("Render\\PRender", line, plat::ResultName(r), plat::ResultDescription(r));
}
}  // namespace

CPRender::CPRender()
{
    g_render = this;
}

CPRender::~CPRender()
{
    Stop();
    m_meshBuffers.Clear();
    if (g_render == this) g_render = nullptr;
}

CPPtr<CPBaseCamera> CPRender::GetPixelCamera() const
{
    return m_pixelCamera;
}

CPPtr<CPMaterial> CPRender::GetShadowMaterial() const
{
    return m_shadowMaterial;
}

bool CPRender::Start()
{
    GetLog()->Write(1, "Инициализация рендеринга\n");
    m_drawCalls = 0;
    m_triangles = 0;
    m_system = plat::GraphicsSystem::Create();
    if (!m_system) return false;
    const HRESULT hr = CreateDevice();
    if (FAILED(hr)) {
        LogResult(__LINE__, hr);
        return false;
    }
    plat::Font::Create(m_device, 16, 700, &m_font);

    m_framesCounted = 0;
    m_startTime = m_accumulatedTime = g_runningTime;
    std::snprintf(m_modeText, sizeof(m_modeText), "%dx%dx%d", screenWidth, screenHeight, screenBPP);

    // The main render block and its shared buffer come with the render queue.
    SetDefaultStates();

    plat::Caps caps;
    if (plat::Succeeded(m_system->GetDeviceCaps(&caps))) {
        m_postProcess = caps.pixelShaderVersionMajor >= 2;
        // The setting keeps the lowered value and is saved with it.
        if (aniso >= static_cast<int>(caps.maxAnisotropy)) aniso = static_cast<int>(caps.maxAnisotropy);
        m_device->SetSamplerState(0, plat::SamplerState::MaxAnisotropy, static_cast<std::uint32_t>(aniso));
        m_device->SetSamplerState(1, plat::SamplerState::MaxAnisotropy, static_cast<std::uint32_t>(aniso));
    }
    if (bloom == 0) m_postProcess = false;
    if (g_materialManager) m_shadowMaterial = g_materialManager->GetMaterial(kShadowLayer, "shad.fx", {});
    SetBrightness(brightness);
    return true;
}

HRESULT CPRender::CreateDevice()
{
    m_presentParams = plat::PresentParams{};
    m_presentParams.enableAutoDepthStencil = true;
    m_presentParams.autoDepthStencilFormat = plat::FmtD16;
    m_presentParams.backBufferCount = 1;
    CPKernel* kernel = CPKernel::Get();
    plat::Window* window = kernel ? kernel->GetWindow() : nullptr;
    const std::uint32_t width = static_cast<std::uint32_t>(std::max(screenWidth, 0));
    const std::uint32_t height = static_cast<std::uint32_t>(std::max(screenHeight, 0));
    if (fullScreen == 0) {
        m_presentParams.windowed = true;
        m_presentParams.swapEffect = plat::SwapDiscard;
        m_presentParams.backBufferFormat = plat::FmtUnknown;
        m_presentParams.backBufferWidth = width;
        m_presentParams.backBufferHeight = height;
        m_presentParams.presentationInterval = plat::PresentIntervalImmediate;
        m_presentParams.flags = 0;
        m_presentParams.multiSampleType = plat::MultisampleNone;
    } else {
        const plat::Format formats16[] = {plat::FmtX1R5G5B5, plat::FmtA1R5G5B5, plat::FmtR5G6B5};
        const plat::Format formats32[] = {plat::FmtA8R8G8B8, plat::FmtX8R8G8B8};
        bool found16 = false, found32 = false;
        for (plat::Format f : formats16)
            if (!found16 && m_system->CheckDeviceType(f, f, false)) {
                m_format16 = f;
                found16 = true;
            }
        for (plat::Format f : formats32)
            if (!found32 && m_system->CheckDeviceType(f, f, false)) {
                m_format32 = f;
                found32 = true;
            }
        if (!found16) m_format16 = plat::FmtX1R5G5B5;
        if (!found32) m_format32 = m_format16;
        if (!found16 && !found32) {
            GetLog()->Write(0, "Cannot found backbuffer format\n");
            return E_FAIL;
        }
        const plat::Format format = screenBPP == 16 ? m_format16 : m_format32;
        std::uint32_t levels = 0;
        m_multisampleSupported = plat::Succeeded(
            m_system->CheckDeviceMultiSampleType(format, false, plat::MultisampleNonMaskable, &levels));
        if (m_multisampleSupported && fsaa != 0 && quality > 0 && levels > 0) {
            m_presentParams.multiSampleType = plat::MultisampleNonMaskable;
            m_presentParams.multiSampleQuality = std::min(static_cast<std::uint32_t>(quality), levels - 1);
        } else {
            m_presentParams.multiSampleType = plat::MultisampleNone;
        }
        m_presentParams.windowed = false;
        m_presentParams.swapEffect = plat::SwapDiscard;
        m_presentParams.backBufferFormat = format;
        m_presentParams.backBufferWidth = width;
        m_presentParams.backBufferHeight = height;
        m_presentParams.flags = plat::PresentFlagDiscardDepthStencil;
        m_presentParams.fullScreenRefreshRate = 0;
        m_presentParams.presentationInterval = plat::PresentIntervalImmediate;
    }
    const plat::Result r = m_system->CreateDevice(window, m_behaviourFlags, m_presentParams, &m_device);
    if (plat::Failed(r)) {
        LogResult(__LINE__, r);
        return r;
    }
    m_device->BeginScene();
    m_device->Clear(plat::ClearTarget | plat::ClearZBuffer, 0xff000000, 1.0f);
    m_device->EndScene();
    m_device->Present();
    return S_OK;
}

void CPRender::SetDefaultStates()
{
    if (!m_device) return;
    using plat::RenderState;
    using plat::SamplerState;
    using plat::StageState;
    plat::GraphicsDevice* d = m_device;
    d->SetTransform(plat::TransformType::View, plat::MatrixLookAtLH({0, 0, 14.5f}, {0, 0, 0}, {0, -1, 0}));
    d->SetTransform(plat::TransformType::Projection, plat::MatrixPerspectiveFovLH(1.0995574f, 4.0f / 3.0f, 0.1f, 1000.0f));
    for (std::uint32_t s = 0; s < 2; ++s) {
        d->SetSamplerState(s, SamplerState::MagFilter, plat::FilterLinear);
        d->SetSamplerState(s, SamplerState::MinFilter, plat::FilterLinear);
        d->SetSamplerState(s, SamplerState::MipFilter, plat::FilterLinear);
    }
    d->SetTextureStageState(0, StageState::AlphaOp, plat::TopDisable);
    d->SetTextureStageState(0, StageState::ColorArg1, plat::TaTexture);
    d->SetTextureStageState(0, StageState::ColorArg2, plat::TaDiffuse);
    d->SetTextureStageState(0, StageState::AlphaArg1, plat::TaTexture);
    d->SetTextureStageState(0, StageState::AlphaArg2, plat::TaDiffuse);
    d->SetTextureStageState(1, StageState::AlphaOp, plat::TopDisable);
    d->SetTextureStageState(1, StageState::ColorArg1, plat::TaTexture);
    d->SetTextureStageState(1, StageState::ColorArg2, plat::TaCurrent);
    d->SetTextureStageState(1, StageState::AlphaArg1, plat::TaTexture);
    d->SetTextureStageState(1, StageState::AlphaArg2, plat::TaCurrent);
    d->SetRenderState(RenderState::ZFunc, plat::CmpLessEqual);
    d->SetRenderState(RenderState::DitherEnable, 0);
    d->SetRenderState(RenderState::Clipping, 1);
    d->SetRenderState(RenderState::CullMode, plat::CullCCW);
    d->SetRenderState(RenderState::Ambient, 0xff969696);
    d->SetFvf(kCPVertexFvf);
    plat::Material material;
    material.diffuse = {1, 1, 1, 1};
    material.ambient = {0.75f, 0.75f, 0.75f, 1};
    material.specular = {0.5f, 0.5f, 0.5f, 1};
    material.emissive = {0, 0, 0, 0};
    material.power = 10;
    d->SetMaterial(material);
    d->SetRenderState(RenderState::DiffuseMaterialSource, plat::McsMaterial);
    d->SetRenderState(RenderState::SpecularMaterialSource, plat::McsMaterial);
    d->SetRenderState(RenderState::AmbientMaterialSource, plat::McsMaterial);

    // Layers from 195 on draw in pixels: origin top left, y down.
    CPPtr<CPBaseCamera> camera = new CPBaseCamera();
    camera->SetViewMatrix(plat::MatrixOrthoOffCenterLH(0, static_cast<float>(screenWidth),
                                                       static_cast<float>(screenHeight), 0, 0, 1));
    m_pixelCamera = camera;
}

void CPRender::ResetDevice()
{
    LoseDeviceResources();
    if (!m_device) return;
    if (m_font) m_font->OnLostDevice();
    const plat::Result r = m_device->Reset(m_presentParams);
    if (plat::Failed(r)) {
        // Still lost: the next activation tries again.
        LogResult(__LINE__, r);
        m_lightCount = 0;
        return;
    }
    RestoreDeviceResources();
    if (m_font) m_font->OnResetDevice();
    SetDefaultStates();
}

CPMeshBuffers* CPRender::GetMeshBuffers(const std::string& name, const CPVertex* vertices,
                                        const std::uint16_t* indices, std::int32_t vertexCount,
                                        std::int32_t indexCount)
{
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    if (CPMeshBuffers* cached = m_meshBuffers.Find(key)) return cached;
    // Nothing to make buffers of: nothing is cached, so good data may still come.
    if (!m_device || !vertices || !indices || vertexCount <= 0 || indexCount <= 0 || vertexCount > (1 << 24) ||
        indexCount > (1 << 26))
        return nullptr;
    plat::VertexBuffer* vb = nullptr;
    plat::IndexBuffer* ib = nullptr;
    const std::uint32_t vertexBytes = static_cast<std::uint32_t>(vertexCount) * sizeof(CPVertex);
    const std::uint32_t indexBytes = static_cast<std::uint32_t>(indexCount) * 2;
    plat::Result r = m_device->CreateVertexBuffer(vertexBytes, plat::UsageWriteOnly, kCPVertexFvf, plat::PoolManaged, &vb);
    if (plat::Succeeded(r))
        r = m_device->CreateIndexBuffer(indexBytes, plat::UsageWriteOnly, plat::FmtIndex16, plat::PoolManaged, &ib);
    void* data = nullptr;
    if (plat::Succeeded(r)) r = vb->Lock(0, 0, &data, 0);
    if (plat::Succeeded(r)) {
        std::memcpy(data, vertices, vertexBytes);
        vb->Unlock();
        r = ib->Lock(0, 0, &data, 0);
    }
    if (plat::Failed(r)) {
        LogResult(__LINE__, r);
        if (vb) vb->Release();
        if (ib) ib->Release();
        return nullptr;
    }
    std::memcpy(data, indices, indexBytes);
    ib->Unlock();
    CPMeshBuffers& record = m_meshBuffers[key];
    record.vertexBuffer = vb;
    record.indexBuffer = ib;
    record.vertexCount = vertexCount;
    record.triangleCount = indexCount / 3;
    record.vertices.assign(vertices, vertices + vertexCount);
    record.indices.assign(indices, indices + indexCount);
    return &record;
}

void CPRender::Update()
{
    // Until the frame of layers lands: one cleared frame per pass, with the
    // statistics when asked.
    if (!m_device) return;
    m_drawCalls = 0;
    m_triangles = 0;
    if (plat::Failed(m_device->TestCooperativeLevel())) return;
    m_framesCounted += 1;
    m_accumulatedTime += g_frameTime;
    m_device->BeginScene();
    m_device->Clear(plat::ClearTarget | plat::ClearZBuffer, 0xff000000, 1.0f);
    if (statistic && m_font) {
        const double elapsed = m_accumulatedTime - m_startTime;
        const double fps = elapsed > 0 ? m_framesCounted / elapsed : 0.0;
        m_statisticsLength = std::snprintf(m_statisticsText, sizeof(m_statisticsText), "%s %.1f fps %d calls %d tris",
                                           m_modeText, fps, m_drawCalls, m_triangles);
        m_statisticsLength = std::clamp(m_statisticsLength, 0, static_cast<std::int32_t>(sizeof(m_statisticsText)) - 1);
        m_font->DrawText(m_statisticsText, m_statisticsLength, m_statisticsRect, plat::TextLeft | plat::TextTop,
                         0xffffff00);
    }
    m_device->EndScene();
    m_device->Present();
}

void CPRender::Stop()
{
    if (m_font) m_font->Release();
    if (m_device) m_device->Release();
    if (m_system) m_system->Release();
    m_font = nullptr;
    m_device = nullptr;
    m_system = nullptr;
}
