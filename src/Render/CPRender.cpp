/*
 * Owns the graphics device and draws each frame from a map of numbered layers. Each layer holds an
 * optional camera and world matrix and a tree of effect nodes, then texture nodes, then the
 * materials under them. Materials enter the tree through AddMaterial, and DrawLayer ages out nodes
 * that stay idle. Update rebuilds submitted render blocks and submits the renderer's own block. It
 * then draws the layers in ascending order, applies bloom and brightness before the first pixel
 * layer, and ends with statistics, fade and present. ResetDevice recovers a lost device and Stop
 * releases everything.
 */
#include "Render/CPRender.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "platform/graphics/Buffer.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/GraphicsSystem.h"
#include "platform/math/Matrix.h"
#include "Render/CPBaseCamera.h"
#include "Render/CPBloom.h"
#include "Render/CPDeviceResource.h"
#include "Render/CPIVBlock.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPRenderBlock.h"

CPRender* g_render = nullptr;

namespace {
// Every platform error in this file is logged under Render\PRender together with the line that
// failed.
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
    // Stops first, then drops the cached mesh records, whose destructors release their buffers.
    Stop();
    m_meshBuffers.Clear();
    if (g_render == this) g_render = nullptr;
}

CPPtr<CPBaseCamera> CPRender::GetPixelCamera() const
{
    // Returns only the exact pixel layer's camera; it is null until SetDefaultStates has set it.
    const CPRenderLayer* layer = GetLayer(kPixelLayer);
    return layer ? layer->camera : nullptr;
}

CPPtr<CPBaseCamera> CPRender::GetLayerCamera(std::int32_t number) const
{
    // Walks down from the highest layer at or below the number. With layer 10 holding a camera and
    // layer 20 without one, asking for 25 gives layer 10's camera; the result is null if no such
    // layer has one.
    for (auto it = m_layers.upper_bound(number); it != m_layers.begin();) {
        --it;
        if (it->second.camera) return it->second.camera;
    }
    return nullptr;
}

CPPtr<CPRenderBlock> CPRender::GetRenderBlock() const
{
    return m_renderBlock;
}

CPPtr<CPMaterial> CPRender::GetShadowMaterial() const
{
    return m_shadowMaterial;
}

bool CPRender::Start()
{
    GetLog()->Write(kLogVerbose, "Инициализация рендеринга\n");
    m_drawCalls = 0;
    m_triangles = 0;
    // Any failure returns false at once, leaving what was made so far for Stop to release.
    m_system = plat::GraphicsSystem::Create();
    if (!m_system) return false;
    const HRESULT hr = CreateDevice();
    if (FAILED(hr)) {
        LogResult(__LINE__, hr);
        return false;
    }
    // The result is not checked; a null font only turns off DrawStatistics.
    plat::Font::Create(m_device, 16, 700, &m_font);
    // Textures and effects are made on this device from now on.
    if (g_materialManager) g_materialManager->SetDevice(m_device);

    m_framesCounted = 0;
    // Both times start together, so the frame rate in DrawStatistics counts from here.
    m_startTime = m_accumulatedTime = g_runningTime;
    // For example 800x600x32, which starts the statistics line.
    std::snprintf(m_modeText, sizeof(m_modeText), "%dx%dx%d", screenWidth, screenHeight, screenBPP);

    // The result goes unheeded: a block without a buffer is never rebuilt.
    m_renderBlock = new CPRenderBlock(this);
    m_renderBlock->CreateBuffer(false, 0, 0);
    // This also makes the pixel layer's camera.
    SetDefaultStates();

    plat::Caps caps;
    if (plat::Succeeded(m_system->GetDeviceCaps(&caps))) {
        // Post-processing needs pixel shader version 2 or later. The support flag is kept so that
        // SetBloom can turn it on later.
        m_postProcessSupported = caps.pixelShaderVersionMajor >= 2;
        m_postProcess = m_postProcessSupported;
        // The setting keeps the lowered value and is saved with it.
        if (aniso >= static_cast<int>(caps.maxAnisotropy)) aniso = static_cast<int>(caps.maxAnisotropy);
        m_device->SetSamplerState(0, plat::SamplerState::MaxAnisotropy, static_cast<std::uint32_t>(aniso));
        m_device->SetSamplerState(1, plat::SamplerState::MaxAnisotropy, static_cast<std::uint32_t>(aniso));
    }
    // A bloom setting of 0 leaves post-processing off even where the device supports it.
    if (bloom == 0) m_postProcess = false;
    if (m_postProcess) g_bloom.Init(m_device);
    // Made after the material manager has the device, so shad.fx compiles on it; the material has
    // no textures.
    if (g_materialManager) m_shadowMaterial = g_materialManager->GetMaterial(kShadowLayer, "shad.fx", {});
    SetBrightness(brightness);
    return true;
}

void CPRender::SetBrightness(float value)
{
    // A NaN or infinite value falls back to 0.5, which gives a gain of exactly 1 and draws no
    // brightness quad.
    if (!std::isfinite(value)) value = 0.5f;
    // The gain runs from 0.55 to 1.5; a value of 0.3 gives 0.8, a darkening quad.
    m_brightnessGain = 0.5f + std::clamp(value, 0.05f, 1.0f);
}

void CPRender::SetBloom(bool on)
{
    // Stays off without pixel shader support or without a device, whatever is asked.
    const bool wanted = on && m_postProcessSupported && m_device;
    if (wanted == m_postProcess) return;
    if (wanted) g_bloom.Init(m_device);
    else g_bloom.OnLostDevice();
    m_postProcess = wanted;
}

HRESULT CPRender::CreateDevice()
{
    // Starts from default parameters each time, so nothing from an earlier call carries over.
    m_presentParams = plat::PresentParams{};
    m_presentParams.enableAutoDepthStencil = true;
    m_presentParams.autoDepthStencilFormat = plat::FmtD16;
    m_presentParams.backBufferCount = 1;
    CPKernel* kernel = CPKernel::Get();
    plat::Window* window = kernel ? kernel->GetWindow() : nullptr;
    // Negative screen sizes become 0 before the cast to unsigned.
    const std::uint32_t width = static_cast<std::uint32_t>(std::max(screenWidth, 0));
    const std::uint32_t height = static_cast<std::uint32_t>(std::max(screenHeight, 0));
    if (fullScreen == 0) {
        m_presentParams.windowed = true;
        m_presentParams.swapEffect = plat::SwapDiscard;
        // Windowed mode takes the display's current format, so no format is probed and no
        // multisampling is set.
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
        // Takes the first format in each list that the device accepts for a full-screen back
        // buffer.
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
        // Without a 32-bit format, 32-bit mode uses the 16-bit one.
        if (!found32) m_format32 = m_format16;
        // Fails only when neither list had a format. If only A8R8G8B8 is found, m_format16 stays
        // X1R5G5B5, which is used only when screenBPP is 16.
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
            // Quality is a level index below the count, so a setting of 4 with 3 levels gives 2.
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
    // One black frame is shown right away, before anything is loaded.
    m_device->BeginScene();
    m_device->Clear(plat::ClearTarget | plat::ClearZBuffer, 0xff000000, 1.0f);
    m_device->EndScene();
    m_device->Present();
    return S_OK;
}

void CPRender::SetDefaultStates()
{
    // Also runs after each successful reset, since a reset device has lost the states set here.
    if (!m_device) return;
    using plat::RenderState;
    using plat::SamplerState;
    using plat::StageState;
    plat::GraphicsDevice* d = m_device;
    // A fixed view and projection for whatever draws before a layer camera sets its own.
    d->SetTransform(plat::TransformType::View, plat::MatrixLookAtLH({0, 0, 14.5f}, {0, 0, 0}, {0, -1, 0}));
    d->SetTransform(plat::TransformType::Projection, plat::MatrixPerspectiveFovLH(1.0995574f, 4.0f / 3.0f, 0.1f, 1000.0f));
    for (std::uint32_t s = 0; s < 2; ++s) {
        d->SetSamplerState(s, SamplerState::MagFilter, plat::FilterLinear);
        d->SetSamplerState(s, SamplerState::MinFilter, plat::FilterLinear);
        d->SetSamplerState(s, SamplerState::MipFilter, plat::FilterLinear);
    }
    // Stage 0 takes the texture and the vertex colour as arguments, and stage 1 takes its texture
    // and stage 0's result. Because ColorArg2 is the vertex colour, DebugDrawStates' SelectArg2
    // shows that colour.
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
    // Less-or-equal lets a second pass over the same geometry pass the depth test.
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
    // Top and bottom are swapped so y grows downward; on 800x600, (0, 0) is the top left and (800,
    // 600) the bottom right.
    camera->SetViewMatrix(plat::MatrixOrthoOffCenterLH(0, static_cast<float>(screenWidth),
                                                       static_cast<float>(screenHeight), 0, 0, 1));
    // Counts the pixel layer in, so Update visits it even when no material is there.
    SetCamera(kPixelLayer, camera);
}

void CPRender::ResetDevice()
{
    // Device-pool resources must be released before Reset can succeed; this runs even when there
    // is no device.
    LoseDeviceResources();
    if (!m_device) return;
    // The font and bloom hold device objects of their own, so they are released here too.
    if (m_font) m_font->OnLostDevice();
    if (m_postProcess) g_bloom.OnLostDevice();
    const plat::Result r = m_device->Reset(m_presentParams);
    if (plat::Failed(r)) {
        // Still lost: the next activation tries again.
        LogResult(__LINE__, r);
        // The frame's batches and lights are dropped, since nothing draws while the device is
        // lost.
        if (m_renderBlock) m_renderBlock->Clear();
        m_lightCount = 0;
        return;
    }
    // Everything comes back in order: resources, font, states, then bloom.
    RestoreDeviceResources();
    if (m_font) m_font->OnResetDevice();
    SetDefaultStates();
    if (m_postProcess) g_bloom.Init(m_device);
}

CPMeshBuffers* CPRender::GetMeshBuffers(const std::string& name, const CPVertex* vertices,
                                        const std::uint16_t* indices, std::int32_t vertexCount,
                                        std::int32_t indexCount)
{
    std::string key = name;
    // The key is lower-cased, so Car.msh and car.msh share one record.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    // A cached record is returned as it is, and the data passed in this call is ignored.
    if (CPMeshBuffers* cached = m_meshBuffers.Find(key)) return cached;
    // Nothing to make buffers of: nothing is cached, so good data may still come.
    if (!m_device || !vertices || !indices || vertexCount <= 0 || indexCount <= 0 || vertexCount > (1 << 24) ||
        indexCount > (1 << 26))
        return nullptr;
    plat::VertexBuffer* vb = nullptr;
    plat::IndexBuffer* ib = nullptr;
    const std::uint32_t vertexBytes = static_cast<std::uint32_t>(vertexCount) * sizeof(CPVertex);
    const std::uint32_t indexBytes = static_cast<std::uint32_t>(indexCount) * 2;
    // Managed pool, so these buffers outlive a device reset and need no rebuild in ResetDevice.
    plat::Result r = m_device->CreateVertexBuffer(vertexBytes, plat::UsageWriteOnly, kCPVertexFvf, plat::PoolManaged, &vb);
    if (plat::Succeeded(r))
        r = m_device->CreateIndexBuffer(indexBytes, plat::UsageWriteOnly, plat::FmtIndex16, plat::PoolManaged, &ib);
    void* data = nullptr;
    // Each step runs only if every earlier one succeeded, and r carries the first failure to the
    // check below.
    if (plat::Succeeded(r)) r = vb->Lock(0, 0, &data, 0);
    if (plat::Succeeded(r)) {
        std::memcpy(data, vertices, vertexBytes);
        vb->Unlock();
        // The vertex buffer is unlocked before the index lock, so a failure there leaves no buffer
        // locked when both are released.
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
    // The record is inserted only after both buffers are filled, so a failed call leaves no entry
    // behind.
    CPMeshBuffers& record = m_meshBuffers[key];
    record.vertexBuffer = vb;
    record.indexBuffer = ib;
    record.vertexCount = vertexCount;
    // Counts whole triangles only: 100 indices give 33.
    record.triangleCount = indexCount / 3;
    record.vertices.assign(vertices, vertices + vertexCount);
    record.indices.assign(indices, indices + indexCount);
    return &record;
}

CPRenderLayer& CPRender::Layer(std::int32_t number)
{
    // Creates the layer on first use; an existing layer keeps its state.
    auto [it, created] = m_layers.try_emplace(number);
    if (created) it->second.number = number;
    return it->second;
}

const CPRenderLayer* CPRender::GetLayer(std::int32_t number) const
{
    auto it = m_layers.find(number);
    return it == m_layers.end() ? nullptr : &it->second;
}

void CPRender::AddMaterial(CPMaterial* material)
{
    if (!material) return;
    // The material's type is its layer number.
    CPRenderLayer& layer = Layer(material->GetType());
    // Each count is the number of entries under its node; a layer is drawn while its count is at
    // least 1.
    layer.count += 1;

    CPRenderEffectNode* effect = layer.FindEffectNode(material->GetEffect());
    if (!effect) {
        effect = &layer.effectNodes.emplace_back();
        effect->effect = material->GetEffect();
    }
    effect->count += 1;

    // Within one layer, an effect and texture block pair can belong to only one material, because
    // the manager hands out one material per type, effect and block. A node that is found is
    // reused as it is.
    CPRenderTextureNode* texture = effect->FindTextureNode(material->GetTextureBlock());
    if (!texture) {
        texture = &effect->textureNodes.emplace_back();
        texture->textureBlock = material->GetTextureBlock();
        texture->material = material;
    }
    texture->count += 1;
}

void CPRender::SetCamera(std::int32_t layer, CPPtr<CPBaseCamera> camera)
{
    CPRenderLayer& l = Layer(layer);
    // Counted like a material, so a layer with only a camera is still visited and sets its view.
    l.camera = std::move(camera);
    l.count += 1;
}

void CPRender::SetLayerWorld(const plat::Matrix& world, std::int32_t layer)
{
    CPRenderLayer& l = Layer(layer);
    // DrawLayer sets this world when the layer starts, and DrawBatch multiplies the static
    // drawables' own matrices by it.
    l.hasWorld = true;
    l.world = world;
    l.count += 1;
}

void CPRender::AddRenderBlock(CPPtr<CPRenderBlock> block)
{
    m_submittedBlocks.push_back(std::move(block));
}

void CPRender::SetFade(float value)
{
    // A value of 0.25 gives a quarter of m_fadeFull. Any value of 1 or more gives the full level,
    // and then Update draws no fade quad.
    value = std::clamp(value, 0.0f, 1.0f);
    const float full = static_cast<float>(m_fadeFull);
    m_fadeLevel = std::clamp(full * value, 0.0f, full);
}

void CPRender::AddLine(std::uint32_t colour, const float from[3], const float to[3])
{
    CPVertex a{}, b{};
    a.position = {from[0], from[1], from[2]};
    b.position = {to[0], to[1], to[2]};
    a.diffuse = b.diffuse = colour;
    m_debugLines.push_back(a);
    m_debugLines.push_back(b);
    // Lines wait for this frame's lines layer; Update drops them if that layer is not drawn.
    m_linesPending = true;
}

void CPRender::AddBox(const CPObb& box)
{
    m_debugBoxes.push_back(box);
}

bool CPRender::AddLight(const plat::Light& light)
{
    // Lights beyond kMaxLights are refused with false until Update resets the count.
    if (m_lightCount >= kMaxLights) return false;
    m_lights[m_lightCount++] = light;
    return true;
}

void CPRender::Update()
{
    // Submitted blocks rebuild even while the device is lost, and the list empties either way.
    for (const CPPtr<CPRenderBlock>& block : m_submittedBlocks) block->Rebuild();
    m_submittedBlocks.clear();

    // A lost device draws nothing until the window's activation resets it;
    // the lights pushed meanwhile stay, up to the 30 the array holds.
    if (!m_device || plat::Failed(m_device->TestCooperativeLevel())) {
        // The render block is cleared so its batches do not carry over into the frame after
        // recovery.
        if (m_renderBlock) m_renderBlock->Clear();
        return;
    }

    // The world starts at the default matrix, which is why m_worldChanged starts false.
    m_device->SetTransform(plat::TransformType::World, plat::Matrix{});
    m_worldChanged = false;
    // Runs before BeginScene and before any layer draws.
    if (m_renderBlock) m_renderBlock->Submit();

    m_accumulatedTime += g_frameTime;
    m_framesCounted += 1;
    m_drawCalls = 0;
    m_triangles = 0;
    // The bound buffers are forgotten, so the first batch binds its own.
    m_currentVertexBuffer = nullptr;
    m_currentIndexBuffer = nullptr;

    m_device->BeginScene();
    m_device->Clear(plat::ClearTarget | plat::ClearZBuffer, 0xff000000, 1.0f);

    // Every slot is set each frame, and slots past the count are switched off, so a light from an
    // earlier frame does not linger.
    for (std::int32_t i = 0; i < kMaxLights; ++i) {
        const auto index = static_cast<std::uint32_t>(i);
        if (i < m_lightCount) m_device->SetLight(index, m_lights[i]);
        m_device->LightEnable(index, i < m_lightCount);
    }

    int cameraLayers = 0;
    bool beforePixelLayers = true;
    // The map is ordered, so layers draw by ascending number and the pixel layers come last.
    for (auto& [number, layer] : m_layers) {
        // Bloom and brightness apply once, to the 3D picture only, before the first pixel layer
        // draws its 2D content over it.
        if (beforePixelLayers && number >= kPixelLayer) {
            beforePixelLayers = false;
            if (m_postProcess) {
                g_bloom.BeginCapture();
                g_bloom.Apply();
            }
            DrawBrightness();
            // Whatever ran here may have moved the stream: the next batch sets it again.
            m_currentVertexBuffer = nullptr;
            m_currentIndexBuffer = nullptr;
        }
        // A count below 1 means nothing entered the layer, so it is skipped together with its
        // camera.
        if (layer.count >= 1) DrawLayer(layer, cameraLayers);
    }
    // With no pixel layer, brightness still applies once, after all the layers.
    if (beforePixelLayers) DrawBrightness();

    if (statistic) DrawStatistics();
    // Lights last one frame; callers add them again for the next.
    m_lightCount = 0;
    // Drawn after the statistics so the fade covers them too.
    if (m_fadeLevel < static_cast<float>(m_fadeFull)) DrawFade();

    m_device->EndScene();
    m_device->Present();

    // Lines and boxes of a frame that did not draw them go with it, or the
    // queue would grow for as long as such frames last.
    m_debugLines.clear();
    m_debugBoxes.clear();
    m_linesPending = false;
    if (m_renderBlock) m_renderBlock->Clear();
}

void CPRender::DrawLayer(CPRenderLayer& layer, int& cameraLayers)
{
    // A layer without a camera keeps the view and projection of the last layer that set them.
    if (layer.camera) {
        m_device->SetTransform(plat::TransformType::View, layer.camera->GetViewMatrix());
        m_device->SetTransform(plat::TransformType::Projection, layer.camera->GetProjectionMatrix());
        // Counts the camera layers drawn so far this frame; debug lines and boxes draw only when
        // the lines layer is the first of them.
        cameraLayers += 1;
    }
    if (layer.hasWorld) m_device->SetTransform(plat::TransformType::World, layer.world);

    const std::uint32_t frame = g_frameCounter;
    std::vector<CPRenderEffectNode>& effects = layer.effectNodes;
    for (std::size_t e = 0; e < effects.size();) {
        CPRenderEffectNode& node = effects[e];
        if (node.count < 1) {
            // The unsigned difference survives the frame counter wrapping: a last frame of
            // 4294967290 and a current frame of 5 give 11.
            if (frame - node.lastFrame > kNodeAge)
                effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(e));
            else
                ++e;
            continue;
        }
        plat::Effect* effect = node.effect->GetEffect();
        std::uint32_t passes = 0;
        // An effect that cannot begin draws nothing this frame, and its lastFrame does not
        // advance.
        if (!effect || plat::Failed(effect->Begin(&passes, 0))) {
            ++e;
            continue;
        }
        node.lastFrame = frame;

        std::vector<CPRenderTextureNode>& textures = node.textureNodes;
        for (std::size_t t = 0; t < textures.size();) {
            CPRenderTextureNode& texture = textures[t];
            CPMaterial* material = texture.material.Get();
            // A material with no batches this frame keeps its node until kNodeAge frames pass
            // without any.
            if (material->GetBlocks().empty()) {
                if (frame - texture.lastFrame > kNodeAge) {
                    // Cleared so the material's next AddBlock enters it into the tree again.
                    material->SetEntered(false);
                    textures.erase(textures.begin() + static_cast<std::ptrdiff_t>(t));
                    // Both counts drop with the node, so an effect emptied this way is no longer
                    // drawn and ages out in turn.
                    node.count -= 1;
                    layer.count -= 1;
                } else {
                    ++t;
                }
                continue;
            }
            // Textures are set once per texture node, before all of its batches.
            node.effect->SetTextures(texture.textureBlock.Get());
            texture.lastFrame = frame;
            for (CPIVBlock* batch : material->GetBlocks())
                if (batch->appended) DrawBatch(layer, effect, passes, *batch);
            // Emptied after drawing, so the next frame's AddBlock calls start fresh and an idle
            // material shows as empty.
            material->ClearBlocks();
            ++t;
        }
        effect->End();
        ++e;
    }

    // Debug draws follow the layer's batches; lines get the default world here, and boxes keep
    // whatever world is current.
    if (layer.number == kLinesLayer && cameraLayers == 1) {
        if (m_linesPending) {
            m_device->SetTransform(plat::TransformType::World, plat::Matrix{});
            DrawLines();
        }
        DrawBoxes();
    }
}

void CPRender::SetBuffers(plat::VertexBuffer* vertices, plat::IndexBuffer* indices)
{
    // Rebinding is skipped when the same pair is already bound, so anything else that changes the
    // stream must reset these to null.
    if (vertices == m_currentVertexBuffer && indices == m_currentIndexBuffer) return;
    m_device->SetStreamSource(vertices, 0, sizeof(CPVertex));
    m_device->SetIndices(indices);
    m_currentVertexBuffer = vertices;
    m_currentIndexBuffer = indices;
}

void CPRender::DrawBatch(const CPRenderLayer& layer, plat::Effect* effect, std::uint32_t passes,
                         CPIVBlock& batch)
{
    if (batch.vertexCount > 0) {
        // Static drawables of an earlier batch set their own world, so the layer's world is
        // restored first.
        if (m_worldChanged) {
            m_device->SetTransform(plat::TransformType::World, layer.hasWorld ? layer.world : plat::Matrix{});
            m_worldChanged = false;
        }
        SetBuffers(batch.vertexBuffer, batch.indexBuffer);
        // 300 indices give 100 triangles.
        const auto triangles = static_cast<std::uint32_t>(batch.indexCount / 3);
        for (std::uint32_t p = 0; p < passes; ++p) {
            // A pass that fails to begin is skipped without calling EndPass.
            if (plat::Failed(effect->BeginPass(p))) continue;
            m_drawCalls += 1;
            // Statistics count only the shared-buffer draws, and are counted before the draw's
            // result is known.
            m_triangles += batch.indexCount / 3;
            const plat::Result r = m_device->DrawIndexedPrimitive(
                plat::PrimTriangleList, 0, static_cast<std::uint32_t>(batch.firstVertex),
                static_cast<std::uint32_t>(batch.vertexCount), static_cast<std::uint32_t>(batch.firstIndex), triangles);
            if (plat::Failed(r)) LogResult(__LINE__, r);
            effect->EndPass();
        }
    }

    if (batch.staticDrawables.empty()) return;
    // Passes are the outer loop, so each pass begins once for all the static drawables of the
    // batch.
    for (std::uint32_t p = 0; p < passes; ++p) {
        if (plat::Failed(effect->BeginPass(p))) continue;
        for (const CPPtr<CPRenderable>& drawable : batch.staticDrawables) {
            CPMeshBuffers* buffers = drawable->GetMeshBuffers();
            if (!buffers) continue;
            // Marked so the next dynamic batch restores the layer's world.
            m_worldChanged = true;
            const plat::Matrix& own = drawable->GetWorldMatrix();
            // Applies the drawable's own matrix first, then the layer's when the layer has one.
            m_device->SetTransform(plat::TransformType::World, layer.hasWorld ? own * layer.world : own);
            SetBuffers(buffers->vertexBuffer, buffers->indexBuffer);
            m_device->DrawIndexedPrimitive(plat::PrimTriangleList, 0, 0,
                                           static_cast<std::uint32_t>(buffers->vertexCount), 0,
                                           static_cast<std::uint32_t>(buffers->triangleCount));
        }
        effect->EndPass();
    }
}

namespace {

// The states the debug draws change, put back afterwards: an effect that
// does not set the colour operation of stage 0 would otherwise draw its
// textures as the vertex colour alone.
class DebugDrawStates {
public:
    // Saves the four states it changes, then turns off depth and lighting and makes stage 0 show
    // only the vertex colour.
    explicit DebugDrawStates(plat::GraphicsDevice* device) : m_device(device)
    {
        using plat::RenderState;
        m_zWrite = device->GetRenderState(RenderState::ZWriteEnable);
        m_z = device->GetRenderState(RenderState::ZEnable);
        m_lighting = device->GetRenderState(RenderState::Lighting);
        m_colourOp = device->GetTextureStageState(0, plat::StageState::ColorOp);
        device->SetRenderState(RenderState::ZWriteEnable, 0);
        device->SetRenderState(RenderState::ZEnable, 0);
        device->SetRenderState(RenderState::Lighting, 0);
        device->SetTextureStageState(0, plat::StageState::ColorOp, plat::TopSelectArg2);
    }
    ~DebugDrawStates()
    {
        using plat::RenderState;
        m_device->SetRenderState(RenderState::ZWriteEnable, m_zWrite);
        m_device->SetRenderState(RenderState::ZEnable, m_z);
        m_device->SetRenderState(RenderState::Lighting, m_lighting);
        // Fill mode is set to solid here rather than restored from a saved value.
        m_device->SetRenderState(RenderState::FillMode, plat::FillSolid);
        m_device->SetTextureStageState(0, plat::StageState::ColorOp, m_colourOp);
    }
    DebugDrawStates(const DebugDrawStates&) = delete;
    DebugDrawStates& operator=(const DebugDrawStates&) = delete;

private:
    plat::GraphicsDevice* m_device;
    std::uint32_t m_zWrite, m_z, m_lighting, m_colourOp;
};

}  // namespace

void CPRender::DrawLines()
{
    // The user-pointer draw below does not use the bound buffers, so they are forgotten and the
    // next batch binds its own again.
    m_currentVertexBuffer = nullptr;
    m_currentIndexBuffer = nullptr;
    {
        DebugDrawStates states(m_device);
        // Two vertices per line, so the count is half the vertices.
        m_device->DrawPrimitiveUP(plat::PrimLineList, static_cast<std::uint32_t>(m_debugLines.size() / 2),
                                  m_debugLines.data(), sizeof(CPVertex));
    }
    // Lines are dropped once drawn; Update also drops any left undrawn.
    m_debugLines.clear();
    m_linesPending = false;
}

void CPRender::DrawBoxes()
{
    if (m_debugBoxes.empty()) return;
    m_currentVertexBuffer = nullptr;
    m_currentIndexBuffer = nullptr;
    // The twelve edges as pairs of corners: bottom, top, then the uprights.
    static constexpr int kEdges[24] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    DebugDrawStates states(m_device);
    // Reused for every box: all 24 entries are rewritten each time, giving 12 green lines.
    CPVertex lines[24] = {};
    for (const CPObb& box : m_debugBoxes) {
        for (int i = 0; i < 24; ++i) {
            // Only x, y and z of each corner are used.
            const plat::Vec4& c = box.corners[kEdges[i]];
            lines[i].position = {c.x, c.y, c.z};
            lines[i].diffuse = 0xff00ff00;
        }
        m_device->DrawPrimitiveUP(plat::PrimLineList, 12, lines, sizeof(CPVertex));
    }
    m_debugBoxes.clear();
}

void CPRender::DrawFade()
{
    // A level of 55 gives alpha 200, which keeps 55/255 of the picture under a black quad.
    const int alpha = std::clamp(static_cast<int>(255.0f - m_fadeLevel), 0, 255);
    DrawScreenQuad(static_cast<std::uint32_t>(alpha) << 24, plat::BlendSrcAlpha, plat::BlendInvSrcAlpha);
}

void CPRender::DrawBrightness()
{
    // Darker: the picture times the quad's grey. Brighter: the picture plus
    // itself times the quad's grey, that is times 1 + grey.
    const float gain = m_brightnessGain;
    // Exactly 1 is neutral, which is what the setting 0.5 gives.
    if (gain == 1.0f) return;
    const float grey = gain < 1.0f ? gain : gain - 1.0f;
    // A gain of 0.8 gives 204 and a multiply. A gain of 1.3 gives grey 0.3, which rounds to 77 and
    // adds about 30% of the picture.
    const auto level = static_cast<std::uint32_t>(std::clamp(std::lround(grey * 255.0f), 0L, 255L));
    const std::uint32_t colour = 0xff000000u | level << 16 | level << 8 | level;
    if (gain < 1.0f) DrawScreenQuad(colour, plat::BlendZero, plat::BlendSrcColor);
    else DrawScreenQuad(colour, plat::BlendDestColor, plat::BlendOne);
}

void CPRender::DrawScreenQuad(std::uint32_t colour, plat::Blend source, plat::Blend destination)
{
    struct ScreenVertex {
        float x, y, z, rhw;
        std::uint32_t colour;
        float u, v;
    };
    static_assert(sizeof(ScreenVertex) == 28);
    const float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
    // Pre-transformed corners shifted by half a pixel so they fall on pixel edges; in strip order
    // they make two triangles.
    const ScreenVertex quad[4] = {
        {w - 0.5f, -0.5f, 1, 1, colour, 1, 0},
        {w - 0.5f, h - 0.5f, 1, 1, colour, 1, 1},
        {-0.5f, -0.5f, 1, 1, colour, 0, 0},
        {-0.5f, h - 0.5f, 1, 1, colour, 0, 1},
    };

    using plat::RenderState;
    using plat::StageState;
    plat::GraphicsDevice* d = m_device;
    d->SetTextureStageState(0, StageState::AlphaOp, plat::TopSelectArg2);
    d->SetTextureStageState(0, StageState::ColorOp, plat::TopSelectArg2);
    d->SetRenderState(RenderState::ZEnable, 0);
    d->SetRenderState(RenderState::Lighting, 0);
    d->SetRenderState(RenderState::ZWriteEnable, 0);
    d->SetFvf(plat::FvfXyzRhw | plat::FvfDiffuse | plat::FvfTex1);
    // Culling is off, so the winding of the strip does not matter.
    d->SetRenderState(RenderState::CullMode, plat::CullNone);
    d->SetRenderState(RenderState::AlphaBlendEnable, 1);
    d->SetRenderState(RenderState::SrcBlend, source);
    d->SetRenderState(RenderState::DestBlend, destination);
    d->DrawPrimitiveUP(plat::PrimTriangleStrip, 2, quad, sizeof(ScreenVertex));
    // Afterwards fixed values are set: depth test, lighting and depth writes on, stage 0
    // modulating, blending off and counterclockwise culling.
    d->SetRenderState(RenderState::ZEnable, 1);
    d->SetRenderState(RenderState::Lighting, 1);
    d->SetRenderState(RenderState::ZWriteEnable, 1);
    d->SetFvf(kCPVertexFvf);
    d->SetTextureStageState(0, StageState::AlphaOp, plat::TopDisable);
    d->SetTextureStageState(0, StageState::ColorOp, plat::TopModulate);
    d->SetRenderState(RenderState::AlphaBlendEnable, 0);
    d->SetRenderState(RenderState::CullMode, plat::CullCCW);
}

void CPRender::DrawStatistics()
{
    if (!m_font) return;
    const double elapsed = m_accumulatedTime - m_startTime;
    // 600 frames over 10 seconds give 60.0; when no time has passed the result is 0.
    const double fps = elapsed > 0 ? m_framesCounted / elapsed : 0.0;
    m_statisticsLength = std::snprintf(m_statisticsText, sizeof(m_statisticsText), "%s %.1f fps %d calls %d tris",
                                       m_modeText, fps, m_drawCalls, m_triangles);
    // snprintf returns the untruncated length, or a negative value on error, so the length is
    // clamped to what the buffer holds.
    m_statisticsLength = std::clamp(m_statisticsLength, 0, static_cast<std::int32_t>(sizeof(m_statisticsText)) - 1);
    m_font->DrawText(m_statisticsText, m_statisticsLength, m_statisticsRect, 0, 0xff0000ff);
}

void CPRender::Stop()
{
    // Nothing is made on the device from now on; what is still alive of a
    // frame on it goes while it lives.
    if (g_materialManager && m_device) g_materialManager->SetDevice(nullptr);
    // Runs before the device is released.
    if (m_renderBlock) m_renderBlock->DetachRender();
    // Called even when bloom was never set up.
    g_bloom.OnLostDevice();
    if (m_font) m_font->Release();
    if (m_device) m_device->Release();
    if (m_system) m_system->Release();
    // Nulled so that a second Stop, such as the destructor's after an explicit one, releases
    // nothing twice.
    m_font = nullptr;
    m_device = nullptr;
    m_system = nullptr;
}
