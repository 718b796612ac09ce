#pragma once
#include <cstdint>

#include "platform/graphics/GraphicsTypes.h"

namespace plat {

class GraphicsDevice;

// Base of everything a graphics device creates: counted references (the
// creator holds the first), and a link to the device so that a device going
// away frees the OpenGL objects of whatever still lives.
class GraphicsResource {
public:
    GraphicsResource(const GraphicsResource&) = delete;
    GraphicsResource& operator=(const GraphicsResource&) = delete;

    virtual std::uint32_t AddRef();
    virtual std::uint32_t Release();

    GraphicsDevice* GetDevice() const { return m_device; }
    Pool GetPool() const { return m_pool; }

protected:
    GraphicsResource(GraphicsDevice* device, Pool pool);
    virtual ~GraphicsResource();
    // Deletes the OpenGL objects; only called while the device lives.
    virtual void FreeObjects() = 0;
    // For destructors: frees the objects unless the device already did.
    void Detach();

    GraphicsDevice* m_device;
    Pool m_pool;

private:
    friend class GraphicsDevice;
    std::uint32_t m_refs = 1;
    GraphicsResource* m_prev = nullptr;
    GraphicsResource* m_next = nullptr;
};

}  // namespace plat
