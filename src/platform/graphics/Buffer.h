#pragma once
#include <cstdint>

#include "platform/graphics/GraphicsResource.h"

namespace plat {

// A vertex or index buffer in an OpenGL buffer object. Locks map the buffer
// directly, so what the caller writes goes straight to the driver.
class Buffer : public GraphicsResource {
public:
    // size 0 locks from offset to the end.
    Result Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags);
    Result Unlock();

    std::uint32_t GetSize() const { return m_size; }
    std::uint32_t GetUsage() const { return m_usage; }
    bool IsLocked() const { return m_locked; }
    unsigned GetName() const { return m_buffer; }

protected:
    Buffer(GraphicsDevice* device, std::uint32_t size, std::uint32_t usage, Pool pool);
    ~Buffer() override;
    bool Init();
    void FreeObjects() override;

    unsigned m_buffer = 0;
    std::uint32_t m_size;
    std::uint32_t m_usage;
    bool m_locked = false;
};

class VertexBuffer : public Buffer {
public:
    std::uint32_t GetFvf() const { return m_fvf; }

private:
    friend class GraphicsDevice;
    VertexBuffer(GraphicsDevice* device, std::uint32_t size, std::uint32_t usage, std::uint32_t fvf, Pool pool)
        : Buffer(device, size, usage, pool), m_fvf(fvf)
    {
    }
    std::uint32_t m_fvf;
};

class IndexBuffer : public Buffer {
public:
    Format GetFormat() const { return FmtIndex16; }

private:
    friend class GraphicsDevice;
    IndexBuffer(GraphicsDevice* device, std::uint32_t size, std::uint32_t usage, Pool pool)
        : Buffer(device, size, usage, pool)
    {
    }
};

}  // namespace plat
