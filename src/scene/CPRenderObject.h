#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "scene/CPDrawable.h"

class CPVertexEffect;

// A mesh part: vertices in model space, moved by the owner's world matrix
// into a world copy written into the shared buffer every frame, or baked
// once into named static buffers and drawn with the owner's world matrix.
class CPRenderObject : public CPDrawable {
public:
    explicit CPRenderObject(CPGameObject* owner = nullptr);
    ~CPRenderObject() override;
    CPRenderObject(const CPRenderObject&) = delete;
    CPRenderObject& operator=(const CPRenderObject&) = delete;

    std::uint32_t GetObjectSize() override { return 164; }
    std::string GetTypeName() override { return "CPRenderObject"; }

    std::int32_t IsStatic() override { return m_staticState; }
    void SetStatic(std::int32_t state) override { m_staticState = state; }
    std::int32_t GetVertexCount() override { return static_cast<std::int32_t>(m_localVertices.size()); }
    std::int32_t GetIndexCount() override { return static_cast<std::int32_t>(m_indices.size()); }
    void Fill(CPVertex* vertices, std::uint16_t* indices, std::uint16_t firstVertex) override;
    CPMeshBuffers* GetMeshBuffers() override { return m_staticBuffers; }
    CPPtr<CPMaterial> GetMaterial() override { return m_material; }
    void SetMaterial(CPPtr<CPMaterial> material) { m_material = std::move(material); }

    // Makes this part a copy of source: geometry, material, baked buffers
    // and clones of its vertex effects.
    virtual void CopyFrom(CPPtr<CPRenderObject> source);

    // Recomputes the world vertices from the owner's world matrix.
    void TransformVertices();

    // Takes ownership of the effect; a part with effects is never baked.
    void AddEffect(CPVertexEffect* effect);
    const std::vector<CPVertexEffect*>& GetEffects() const { return m_effects; }
    bool HasEffects() const { return m_hasEffects; }

    // Bakes the part into the renderer's buffers of that name (shared with
    // every earlier part baked under it) and drops its own geometry.
    void Bake(const std::string& bufferName, CPMeshBuffers* buffers);
    const std::string& GetStaticBufferName() const { return m_staticBufferName; }

    // Filled directly by the model loader, the interface and the fonts;
    // the world copy follows the local vertices through ResetWorldVertices,
    // or is made at the next fill when the two differ in number.
    std::vector<CPVertex>& GetLocalVertices() { return m_localVertices; }
    std::vector<std::uint16_t>& GetIndices() { return m_indices; }
    std::vector<CPVertex>& GetWorldVertices() { return m_worldVertices; }
    void ResetWorldVertices() { m_worldVertices = m_localVertices; }

private:
    bool m_hasEffects = false;
    std::vector<CPVertexEffect*> m_effects;
    std::vector<CPVertex> m_localVertices;
    std::vector<std::uint16_t> m_indices;
    std::vector<CPVertex> m_worldVertices;
    CPPtr<CPMaterial> m_material;
    std::int32_t m_staticState = 0;
    std::string m_staticBufferName;
    // Owned by the renderer's named-buffer cache.
    CPMeshBuffers* m_staticBuffers = nullptr;
};
