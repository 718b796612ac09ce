/*
 * Holds a vertex or index buffer in one OpenGL buffer object of fixed size, allocated empty by
 * Init and filled through mapped ranges. Every call binds the object to GL_COPY_WRITE_BUFFER
 * before using it. Lock and Unlock must alternate: a second Lock is refused until Unlock.
 * FreeObjects unmaps a buffer that is still locked, tells the device to drop its cached bindings
 * of the name, and then deletes the object.
 */
#include "platform/graphics/Buffer.h"

#include <epoxy/gl.h>

#include "platform/system/PlatformLog.h"
#include "platform/graphics/GraphicsDevice.h"

namespace plat {

Buffer::Buffer(GraphicsDevice* device, std::uint32_t size, std::uint32_t usage, Pool pool)
    : GraphicsResource(device, pool), m_size(size), m_usage(usage)
{
}

Buffer::~Buffer()
{
    Detach();
}

bool Buffer::Init()
{
    // Clears any earlier error so that the check below reports only failures of these calls.
    glGetError();
    glGenBuffers(1, &m_buffer);
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_buffer);
    // Dynamic usage gives a hint for frequent rewrites; any other usage is allocated as static.
    glBufferData(GL_COPY_WRITE_BUFFER, m_size, nullptr, (m_usage & UsageDynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    if (glGetError() != GL_NO_ERROR) {
        LOG_PLATFORM_ERROR("glBufferData", "the buffer could not be made");
        return false;
    }
    return true;
}

void Buffer::FreeObjects()
{
    // A mapped buffer is unmapped first so that it is not deleted while mapped.
    if (m_locked) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, m_buffer);
        glUnmapBuffer(GL_COPY_WRITE_BUFFER);
        m_locked = false;
    }
    // The device forgets what it had bound of this name.
    m_device->ForgetBuffer(m_buffer);
    glDeleteBuffers(1, &m_buffer);
    // Zero marks the buffer as having no GL object.
    m_buffer = 0;
}

Result Buffer::Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags)
{
    if (!data) return ErrInvalidCall;
    *data = nullptr;
    if (!m_device || m_locked || offset > m_size) return ErrInvalidCall;
    // Example: with m_size 4096 and offset 1024, size 0 locks the last 3072 bytes; with offset
    // 4096 the size becomes 0 and the next check refuses the lock.
    if (size == 0) size = m_size - offset;
    if (size == 0 || size > m_size - offset) return ErrInvalidCall;
    GLbitfield access = GL_MAP_WRITE_BIT;
    // Discard invalidates the whole buffer, and no-overwrite skips synchronisation. Otherwise a
    // buffer not created write-only is also mapped readable.
    if (flags & LockDiscard) access |= GL_MAP_INVALIDATE_BUFFER_BIT;
    else if (flags & LockNoOverwrite) access |= GL_MAP_UNSYNCHRONIZED_BIT;
    else if (!(m_usage & UsageWriteOnly)) access |= GL_MAP_READ_BIT;
    // Read-only replaces every bit chosen above, the write bit included.
    if (flags & LockReadOnly) access = GL_MAP_READ_BIT;
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_buffer);
    void* p = glMapBufferRange(GL_COPY_WRITE_BUFFER, offset, size, access);
    if (!p) {
        LOG_PLATFORM_ERROR("glMapBufferRange", "the buffer could not be locked");
        return ErrInvalidCall;
    }
    // Nothing is marked locked when mapping fails, so a failed Lock needs no Unlock.
    m_locked = true;
    *data = p;
    return Ok;
}

Result Buffer::Unlock()
{
    if (!m_locked) return ErrInvalidCall;
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_buffer);
    glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    m_locked = false;
    return Ok;
}

}  // namespace plat
