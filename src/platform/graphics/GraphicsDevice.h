#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/graphics/GraphicsTypes.h"
#include "platform/codec/ShaderGenerator.h"

namespace plat {

class Window;
class GraphicsResource;
class VertexBuffer;
class IndexBuffer;
class Texture;
class Surface;
class ShaderProgram;

// A fixed-function device in the classic immediate style, on OpenGL 3.3
// core: transforms, lights, material, render states, texture stages and
// samplers are kept here with their classic defaults and reach OpenGL only
// at draw time, and only where they changed. Each distinct combination of
// the states that shape the pipeline gets one generated GLSL program, kept
// for the life of the device.
//
// Conventions: row-vector matrices as the engine keeps them, clip depth 0..1,
// clockwise front faces on screen, pixel centres on integer coordinates,
// render targets stored top row first (presented upright).
class GraphicsDevice {
public:
    ~GraphicsDevice();
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    // Called through GraphicsSystem::CreateDevice.
    static Result Create(Window* window, const PresentParams& params, GraphicsDevice** device);
    void Release() { delete this; }

    // --- Frame ---
    Result TestCooperativeLevel();
    // Rebuilds the back buffer and restores every state to its default; fails
    // while resources of the default pool still live.
    Result Reset(const PresentParams& params);
    Result BeginScene();
    Result EndScene();
    // Clears the viewport's area of the render target and/or depth surface.
    Result Clear(std::uint32_t flags, Color color, float z);
    Result Present();
    const Caps& GetCaps() const { return m_caps; }
    const PresentParams& GetPresentParams() const { return m_params; }

    // --- State ---
    void SetTransform(TransformType type, const Matrix& matrix);
    const Matrix& GetTransform(TransformType type) const;
    void SetRenderState(RenderState state, std::uint32_t value);
    std::uint32_t GetRenderState(RenderState state) const;
    Result SetTextureStageState(std::uint32_t stage, StageState state, std::uint32_t value);
    std::uint32_t GetTextureStageState(std::uint32_t stage, StageState state) const;
    Result SetSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t value);
    std::uint32_t GetSamplerState(std::uint32_t sampler, SamplerState state) const;
    Result SetTexture(std::uint32_t stage, Texture* texture);
    Texture* GetTexture(std::uint32_t stage) const;
    Result SetLight(std::uint32_t index, const Light& light);
    Result GetLight(std::uint32_t index, Light* light) const;
    Result LightEnable(std::uint32_t index, bool enable);
    bool GetLightEnable(std::uint32_t index) const;
    void SetMaterial(const Material& material);
    const Material& GetMaterial() const { return m_material; }
    Result SetViewport(const Viewport& viewport);
    const Viewport& GetViewport() const { return m_viewport; }
    // Hand-written GLSL for the following draws; null for the generated pipeline.
    void SetProgram(ShaderProgram* program);
    ShaderProgram* GetProgram() const { return m_userProgram; }

    // --- Geometry ---
    void SetFvf(std::uint32_t fvf);
    std::uint32_t GetFvf() const { return m_fvf; }
    Result SetStreamSource(VertexBuffer* buffer, std::uint32_t offset, std::uint32_t stride);
    VertexBuffer* GetStreamSource() const { return m_stream; }
    Result SetIndices(IndexBuffer* buffer);
    IndexBuffer* GetIndices() const { return m_indices; }
    Result DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount);
    Result DrawIndexedPrimitive(PrimitiveType type, std::int32_t baseVertex, std::uint32_t minIndex,
                                std::uint32_t vertexCount, std::uint32_t startIndex,
                                std::uint32_t primitiveCount);
    // Draws from the caller's memory; the stream source (and for the indexed
    // form the indices) are unset afterwards.
    Result DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                           std::uint32_t stride);
    Result DrawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minIndex, std::uint32_t vertexCount,
                                  std::uint32_t primitiveCount, const std::uint16_t* indices,
                                  const void* vertices, std::uint32_t stride);

    // --- Resources (the caller holds the first reference) ---
    Result CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, Pool pool,
                              VertexBuffer** buffer);
    Result CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                             IndexBuffer** buffer);
    // levels 0: the full chain down to 1×1.
    Result CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                         Format format, Pool pool, Texture** texture);
    // Each half given is compiled at once; one that fails is refused, with
    // the compiler's words in errors.
    Result CreateProgram(const char* vertexSource, const char* fragmentSource, ShaderProgram** program,
                         std::string* errors = nullptr);

    // --- Render targets ---
    Result GetBackBuffer(Surface** surface);
    Result GetDepthStencilSurface(Surface** surface);
    Result GetRenderTarget(std::uint32_t index, Surface** surface);
    // Also resets the viewport to the whole target.
    Result SetRenderTarget(std::uint32_t index, Surface* surface);
    Result SetDepthStencilSurface(Surface* surface);
    // Copies a rectangle (null: the whole surface) between colour surfaces.
    Result StretchRect(Surface* source, const Rect* sourceRect, Surface* dest, const Rect* destRect,
                       TextureFilter filter);
    // Reads a rectangle of a colour surface as 0xAARRGGBB, top row first.
    Result ReadPixels(Surface* surface, const Rect& rect, std::vector<Color>& pixels);

    // Generated programs so far (tests and statistics).
    std::size_t GetProgramCount() const { return m_programs.size(); }
    // Draw calls issued to OpenGL since the device was made.
    std::uint64_t GetDrawCallCount() const { return m_drawCalls; }

private:
    friend class GraphicsResource;
    friend class Buffer;
    friend class Texture;
    friend class Surface;
    struct Program;
    struct Framebuffer {
        Surface* color;
        Surface* depth;
        unsigned name;
    };

    GraphicsDevice(Window* window, void* context, const PresentParams& params);
    bool InitObjects();
    bool CreateBackBuffer();
    void ResetStates();
    void ReleaseBindings();

    void Register(GraphicsResource* resource);
    void Unregister(GraphicsResource* resource);
    // OpenGL names being deleted: what was bound of them is unbound.
    void ForgetSurface(Surface* surface);
    void ForgetBuffer(unsigned name);
    void ForgetTexture(unsigned name);
    void BindTextureForUpload(unsigned texture);

    unsigned FramebufferFor(Surface* color, Surface* depth);
    // Single-sampled framebuffer holding the surface's pixels (resolves a
    // multisampled one first).
    unsigned ReadableFramebuffer(Surface* surface);
    // Brings OpenGL up to the cached state before a draw, group by group,
    // touching only what changed; false when nothing can be drawn.
    bool ApplyState();
    bool ApplyFramebuffer();
    void ApplyViewport();
    void ApplyDepth();
    void ApplyCull();
    void ApplyFill();
    void ApplyBlend();
    void ApplyColorMask();
    void ApplyDepthBias();
    // The program for the current state, its uniforms and lights.
    bool ApplyProgram();
    void ApplyTextures();
    std::uint32_t RenderStateValue(RenderState s) const { return m_renderStates[static_cast<int>(s)]; }
    // The program for the current state: its key, then the cache, compiling
    // on a miss.
    Program* FindProgram();
    ProgramKey BuildProgramKey() const;
    std::unique_ptr<Program> CompileProgram(const ProgramKey& key);
    void UploadUniforms(Program& program);
    void UploadLights();
    void ApplySampler(std::uint32_t stage);
    void ApplyVertexInput(unsigned buffer, std::uintptr_t offset, std::uint32_t stride);
    void BindElementBuffer(unsigned buffer);
    Result DrawUserMemory(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                          std::uint32_t vertexBytes, std::uint32_t stride, const std::uint16_t* indices,
                          std::uint32_t indexCount);

    Window* m_window;
    void* m_context;
    PresentParams m_params;
    Caps m_caps;
    bool m_inScene = false;
    bool m_needsReset = false;
    bool m_hasAniso = false;
    int m_samples = 0;

    // What the engine set.
    Matrix m_transforms[3];
    std::uint32_t m_renderStates[static_cast<int>(RenderState::Count)];
    std::uint32_t m_stageStates[kMaxTextureStages][static_cast<int>(StageState::Count)];
    std::uint32_t m_samplerStates[kMaxTextureStages][static_cast<int>(SamplerState::Count)];
    Texture* m_textures[kMaxTextureStages] = {};
    std::vector<Light> m_lights;
    std::vector<std::uint8_t> m_lightEnabled;
    Material m_material;
    Viewport m_viewport;
    std::uint32_t m_fvf = 0;
    VertexBuffer* m_stream = nullptr;
    std::uint32_t m_streamOffset = 0, m_streamStride = 0;
    IndexBuffer* m_indices = nullptr;
    Surface* m_renderTarget = nullptr;
    Surface* m_depthSurface = nullptr;
    ShaderProgram* m_userProgram = nullptr;
    std::uint32_t m_nextProgramId = 1;

    // The device's own surfaces.
    Surface* m_backBuffer = nullptr;
    Surface* m_autoDepth = nullptr;
    Surface* m_resolve = nullptr;

    // What OpenGL holds, to apply only changes.
    std::uint32_t m_dirty = ~0u;
    std::uint32_t m_dirtySamplers = ~0u;
    std::uint32_t m_versions[3] = {1, 1, 1};  // transforms, material, misc
    Program* m_currentProgram = nullptr;
    unsigned m_boundTextures[kMaxTextureStages] = {};
    unsigned m_samplers[kMaxTextureStages] = {};
    unsigned m_vertexArray = 0;
    unsigned m_boundElements = 0;
    unsigned m_inputBuffer = 0;
    std::uintptr_t m_inputOffset = 0;
    std::uint32_t m_inputStride = 0, m_inputFvf = 0;
    unsigned m_lightBuffer = 0;
    unsigned m_streamBuffer = 0, m_streamIndexBuffer = 0;
    std::uint32_t m_streamBufferSize = 0, m_streamIndexSize = 0;
    unsigned m_boundFramebuffer = 0;
    std::vector<Framebuffer> m_framebuffers;
    std::unordered_map<ProgramKey, std::unique_ptr<Program>, ProgramKeyHash> m_programs;
    std::uint64_t m_drawCalls = 0;

    GraphicsResource* m_resources = nullptr;
};

}  // namespace plat
