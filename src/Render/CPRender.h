#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/CPObb.h"
#include "core/CPPtr.h"
#include "core/CPResult.h"
#include "core/CPStringMap.h"
#include "core/CPTask.h"
#include "platform/graphics/GraphicsTypes.h"
#include "Render/CPMeshBuffers.h"
#include "Render/CPRenderLayer.h"
#include "Render/CPVertex.h"

namespace plat {
class Effect;
class GraphicsSystem;
class GraphicsDevice;
class Font;
class VertexBuffer;
class IndexBuffer;
}
class CPBaseCamera;
class CPMaterial;
class CPRenderBlock;
class CPIVBlock;

// The renderer: one kernel task and singleton owning the graphics device,
// its default states, the lost-device reset, the cache of named mesh
// buffers, the main render queue and the layer tree every material is drawn
// through: layers in ascending order, in each one node per effect, in that
// one node per texture block holding the material.
class CPRender : public CPTask {
public:
    static constexpr int kMaxLights = 30;
    static constexpr std::int32_t kShadowLayer = 16;
    // The debug lines are drawn after this layer.
    static constexpr std::int32_t kLinesLayer = 20;
    // The interface's pixel-space camera; bloom runs before this layer.
    static constexpr std::int32_t kPixelLayer = 195;
    // Frames a node may go undrawn before it leaves the tree.
    static constexpr std::uint32_t kNodeAge = 10;

    CPRender();
    ~CPRender() override;

    std::uint32_t GetObjectSize() override { return 6704; }
    std::string GetTypeName() override { return "CPRender"; }
    bool Start() override;
    void Suspend() override {}
    void Update() override;
    void Resume() override {}
    void Stop() override;
    int GetKind() override { return 3; }

    HRESULT CreateDevice();
    void SetDefaultStates();
    // The lost-device path, run when the window is activated or restored.
    void ResetDevice();
    // The managed buffers of a named mesh (any letter case), made from the
    // data on first request; later data for the name is ignored.
    CPMeshBuffers* GetMeshBuffers(const std::string& name, const CPVertex* vertices, const std::uint16_t* indices,
                                  std::int32_t vertexCount, std::int32_t indexCount);
    // The brightness setting (0.05 to 1, 0.5 as made): the scene below the
    // interface is scaled by 0.5 + value, so 0.5 leaves it as drawn and
    // costs nothing; the interface keeps its own colours.
    void SetBrightness(float value);
    float GetBrightnessGain() const { return m_brightnessGain; }
    // The bloom setting changed while running: the glow is made or let go
    // at once, where the device can run it (pixel shader 2.0).
    void SetBloom(bool on);

    // Enters a material into the layer tree (its first block of a while).
    void AddMaterial(CPMaterial* material);
    void SetCamera(std::int32_t layer, CPPtr<CPBaseCamera> camera);
    void SetLayerWorld(const plat::Matrix& world, std::int32_t layer);
    // A block submitted this frame, rebuilt at the start of the next.
    void AddRenderBlock(CPPtr<CPRenderBlock> block);
    // 1 no fade, 0 black.
    void SetFade(float value);
    // One line for the next frame that draws the lines.
    void AddLine(std::uint32_t colour, const float from[3], const float to[3]);
    // The green outline of a box for the next frame.
    void AddBox(const CPObb& box);
    // Appends a light for this frame; false once the array holds 30.
    bool AddLight(const plat::Light& light);
    CPPtr<CPRenderBlock> GetRenderBlock() const;

    plat::GraphicsDevice* GetDevice() const { return m_device; }
    const plat::PresentParams& GetPresentParams() const { return m_presentParams; }
    // The pixel-space camera SetDefaultStates made for the interface layers.
    CPPtr<CPBaseCamera> GetPixelCamera() const;
    // The camera a layer is drawn with: its own, else that of the nearest
    // layer below it that has one; empty when none has.
    CPPtr<CPBaseCamera> GetLayerCamera(std::int32_t number) const;
    // The material of ground shadows ("shad.fx", layer 16), made by Start.
    CPPtr<CPMaterial> GetShadowMaterial() const;
    bool IsPostProcess() const { return m_postProcess; }
    bool IsMultisampleSupported() const { return m_multisampleSupported; }
    const char* GetModeText() const { return m_modeText; }
    const char* GetStatisticsText() const { return m_statisticsText; }
    std::int32_t GetLightCount() const { return m_lightCount; }
    float GetFramesCounted() const { return m_framesCounted; }
    float GetFadeLevel() const { return m_fadeLevel; }
    // Batch draws and their triangles in the last frame drawn.
    std::int32_t GetDrawCalls() const { return m_drawCalls; }
    std::int32_t GetTriangles() const { return m_triangles; }
    // The layer of that number, or null before its first use.
    const CPRenderLayer* GetLayer(std::int32_t number) const;
    std::size_t GetDebugLineCount() const { return m_debugLines.size() / 2; }

private:
    CPRenderLayer& Layer(std::int32_t number);
    void DrawLayer(CPRenderLayer& layer, int& cameraLayers);
    void DrawBatch(const CPRenderLayer& layer, plat::Effect* effect, std::uint32_t passes, CPIVBlock& batch);
    void SetBuffers(plat::VertexBuffer* vertices, plat::IndexBuffer* indices);
    void DrawLines();
    void DrawBoxes();
    void DrawFade();
    void DrawBrightness();
    // A full-screen quad of one colour, blended as given, over what is drawn.
    void DrawScreenQuad(std::uint32_t colour, plat::Blend source, plat::Blend destination);
    void DrawStatistics();

    CPStringMap<CPMeshBuffers> m_meshBuffers{100};
    std::vector<CPPtr<CPRenderBlock>> m_submittedBlocks;
    bool m_linesPending = false;
    std::vector<CPVertex> m_debugLines;
    plat::Light m_lights[kMaxLights];
    std::int32_t m_lightCount = 0;
    plat::VertexBuffer* m_currentVertexBuffer = nullptr;
    plat::IndexBuffer* m_currentIndexBuffer = nullptr;
    // A static drawable set its own world transform since the layer's.
    bool m_worldChanged = false;
    plat::PresentParams m_presentParams;
    plat::GraphicsSystem* m_system = nullptr;
    plat::GraphicsDevice* m_device = nullptr;
    plat::Format m_format16 = plat::FmtUnknown;
    plat::Format m_format32 = plat::FmtUnknown;
    std::uint32_t m_behaviourFlags = plat::CreateSoftwareVertexProcessing;
    std::map<std::int32_t, CPRenderLayer> m_layers;
    char m_modeText[100] = {};
    float m_framesCounted = 0;
    double m_startTime = 0;
    double m_accumulatedTime = 0;
    plat::Font* m_font = nullptr;
    char m_statisticsText[100] = {};
    std::int32_t m_statisticsLength = 0;
    plat::Rect m_statisticsRect{20, 0, 1000, 600};
    std::int32_t m_triangles = 0;
    std::int32_t m_drawCalls = 0;
    std::vector<CPObb> m_debugBoxes;
    CPPtr<CPRenderBlock> m_renderBlock;
    float m_brightnessGain = 1.0f;
    float m_fadeLevel = 256.0f;
    std::int32_t m_fadeFull = 256;
    bool m_postProcess = false;
    bool m_postProcessSupported = false;
    bool m_multisampleSupported = false;
    CPPtr<CPMaterial> m_shadowMaterial;
};

// The renderer while it exists.
extern CPRender* g_render;
