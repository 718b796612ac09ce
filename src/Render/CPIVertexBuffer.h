#pragma once
#include <cstdint>

#include "core/CPManagedObject.h"
#include "Render/CPDeviceResource.h"
#include "Render/CPVertex.h"

namespace plat {
class GraphicsDevice;
class VertexBuffer;
class IndexBuffer;
}
class CPIVBlock;

// The shared buffer a render block writes its batches into every frame: a
// ring of three dynamic vertex/index buffer pairs used in turn, one per
// lock, each locked with discard (one pair when static). Made on the device
// of the render block that owns it.
class CPIVertexBuffer : public CPManagedObject, public CPDeviceResource {
public:
    static constexpr std::int32_t kDefaultVertexCapacity = 65536;
    static constexpr std::int32_t kDefaultIndexCapacity = 262144;
    static constexpr int kMaxPairs = 3;

    explicit CPIVertexBuffer(plat::GraphicsDevice* device);
    ~CPIVertexBuffer() override;

    std::uint32_t GetObjectSize() override { return 120; }
    std::string GetTypeName() override { return "CPIVertexBuffer"; }
    void OnLostDevice() override;
    void OnResetDevice() override;

    // Its device is going away: the buffers go now, and a later reset of
    // another device makes none.
    void ForgetDevice();

    // Capacities of 0 mean the defaults.
    bool Create(bool isStatic, std::int32_t vertexCapacity, std::int32_t indexCapacity);
    // Locks the current pair (counts of 0: whole buffers) and starts a frame.
    bool Lock(std::int32_t vertexCount, std::int32_t indexCount);
    // Unlocks the current pair and moves on to the next.
    void Unlock();
    // Writes one batch into the locked pair; false when nothing could be
    // written (no lock) and the batch is then not drawn.
    bool Append(CPIVBlock* block);

    std::int32_t GetCurrentPair() const { return m_currentPair; }
    bool IsLocked() const { return m_locked; }
    std::int32_t GetVertexCapacity() const { return m_vertexCapacity; }
    std::int32_t GetIndexCapacity() const { return m_indexCapacity; }
    std::int32_t GetAppendedVertices() const { return m_appendedVertices; }
    std::int32_t GetAppendedIndices() const { return m_appendedIndices; }
    plat::VertexBuffer* GetVertexBuffer(int pair) const { return m_vertexBuffers[pair]; }
    plat::IndexBuffer* GetIndexBuffer(int pair) const { return m_indexBuffers[pair]; }

private:
    void ReleaseBuffers();
    // Unlocks and locks the next pair whole, unless every pair already took
    // geometry since the frame's lock: a pair is never written twice in a
    // frame, since its first contents are still to be drawn.
    bool NextPair();

    plat::GraphicsDevice* m_device;
    plat::VertexBuffer* m_vertexBuffers[kMaxPairs] = {};
    plat::IndexBuffer* m_indexBuffers[kMaxPairs] = {};
    std::int32_t m_currentPair = 0;
    std::int32_t m_pairCount = kMaxPairs;
    bool m_static = false;
    bool m_locked = false;
    std::int32_t m_indexCapacity = kDefaultIndexCapacity;
    std::int32_t m_vertexCapacity = kDefaultVertexCapacity;
    CPVertex* m_vertexWrite = nullptr;
    std::uint16_t* m_indexWrite = nullptr;
    std::int32_t m_appendedIndices = 0;
    std::int32_t m_appendedVertices = 0;
    // Pairs locked since the last Lock from outside (the frame's).
    std::int32_t m_pairsThisFrame = 0;
    bool m_overflowLogged = false;
};
