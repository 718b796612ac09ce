#pragma once
#include <cstdint>

#include "core/CPManagedObject.h"
#include "core/CPPtr.h"
#include "platform/math/MathTypes.h"
#include "Render/CPMaterial.h"
#include "Render/CPVertex.h"

struct CPMeshBuffers;

// What the render queue batches: the drawable's side the queue sees.
// Drawables (scene/CPDrawable) derive from it and add their owner, which
// the queue never needs.
class CPRenderable : public CPManagedObject {
public:
    // 0: writes its geometry into the shared buffer every frame; 1: a mesh
    // part baked into its own buffers; 2: an animated object drawn from its
    // animation's frame buffers.
    virtual std::int32_t IsStatic() = 0;
    virtual void SetStatic(std::int32_t state) = 0;
    virtual std::int32_t GetVertexCount() = 0;
    virtual std::int32_t GetIndexCount() = 0;
    // Writes GetVertexCount() vertices and GetIndexCount() indices, each
    // index increased by firstVertex.
    virtual void Fill(CPVertex* vertices, std::uint16_t* indices, std::uint16_t firstVertex) = 0;
    // The buffers a static drawable is drawn from: its baked mesh, or the
    // frame its animation shows now; null when it has none.
    virtual CPMeshBuffers* GetMeshBuffers() { return nullptr; }
    // The batching key and look; may be empty (such a drawable is not drawn).
    virtual CPPtr<CPMaterial> GetMaterial() = 0;

    // Where a static drawable is drawn: its owner's world matrix, copied in
    // by the owner's transform update.
    const plat::Matrix& GetWorldMatrix() const { return m_worldMatrix; }
    void SetWorldMatrix(const plat::Matrix& world) { m_worldMatrix = world; }

protected:
    plat::Matrix m_worldMatrix;
};
