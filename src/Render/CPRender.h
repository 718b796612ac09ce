#pragma once
#include <cstdint>
#include <string>

#include "core/CPPtr.h"
#include "core/CPResult.h"
#include "core/CPStringMap.h"
#include "core/CPTask.h"
#include "platform/GraphicsTypes.h"
#include "Render/CPMeshBuffers.h"

namespace plat {
class GraphicsSystem;
class GraphicsDevice;
class Font;
class VertexBuffer;
class IndexBuffer;
}
class CPBaseCamera;
class CPMaterial;

// The renderer: one kernel task and singleton owning the graphics device,
// its default states, the lost-device reset and the cache of named mesh
// buffers.
class CPRender : public CPTask {
public:
    static constexpr int kMaxLights = 30;
    static constexpr std::int32_t kShadowLayer = 16;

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
    void SetBrightness(float) {}

    plat::GraphicsDevice* GetDevice() const { return m_device; }
    const plat::PresentParams& GetPresentParams() const { return m_presentParams; }
    // The pixel-space camera SetDefaultStates made for the interface layers.
    CPPtr<CPBaseCamera> GetPixelCamera() const;
    // The material of ground shadows ("shad.fx", layer 16), made by Start.
    CPPtr<CPMaterial> GetShadowMaterial() const;
    bool IsPostProcess() const { return m_postProcess; }
    bool IsMultisampleSupported() const { return m_multisampleSupported; }
    const char* GetModeText() const { return m_modeText; }
    const char* GetStatisticsText() const { return m_statisticsText; }
    std::int32_t GetLightCount() const { return m_lightCount; }
    float GetFramesCounted() const { return m_framesCounted; }

    static CPRender* Get();

private:
    CPStringMap<CPMeshBuffers> m_meshBuffers{100};
    plat::Light m_lights[kMaxLights];
    std::int32_t m_lightCount = 0;
    plat::PresentParams m_presentParams;
    plat::GraphicsSystem* m_system = nullptr;
    plat::GraphicsDevice* m_device = nullptr;
    plat::Format m_format16 = plat::FmtUnknown;
    plat::Format m_format32 = plat::FmtUnknown;
    std::uint32_t m_behaviourFlags = plat::CreateSoftwareVertexProcessing;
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
    bool m_postProcess = false;
    bool m_multisampleSupported = false;
    CPPtr<CPBaseCamera> m_pixelCamera;
    CPPtr<CPMaterial> m_shadowMaterial;
};

// The renderer while it exists.
extern CPRender* g_render;
inline CPRender* CPRender::Get()
{
    return g_render;
}
inline CPRender* GetRender()
{
    return g_render;
}
