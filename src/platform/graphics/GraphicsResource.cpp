/*
 * Ties each resource to its device: the constructor registers it and the destructor unregisters
 * it. Release deletes the object when its count reaches zero, and Detach runs the subclass's
 * FreeObjects only while the device link remains.
 */
#include "platform/graphics/GraphicsResource.h"

#include "platform/graphics/GraphicsDevice.h"

namespace plat {

GraphicsResource::GraphicsResource(GraphicsDevice* device, Pool pool) : m_device(device), m_pool(pool)
{
    if (m_device) m_device->Register(this);
}

GraphicsResource::~GraphicsResource()
{
    if (m_device) m_device->Unregister(this);
}

void GraphicsResource::Detach()
{
    if (m_device) FreeObjects();
}

std::uint32_t GraphicsResource::AddRef()
{
    return ++m_refs;
}

std::uint32_t GraphicsResource::Release()
{
    const std::uint32_t left = --m_refs;
    // After the count reaches zero the object is gone, so callers must not touch it once 0 comes
    // back.
    if (left == 0) delete this;
    return left;
}

}  // namespace plat
