/*
 * Writes each frame's batches into a ring of device-pool buffer pairs. Lock opens the current pair
 * with discard and starts the frame; Append copies each batch's geometry after the last one and
 * records where it went; Unlock closes the pair and advances the ring. When a batch does not fit,
 * NextPair moves on to a fresh pair, but never uses more pairs in one frame than the ring holds. A
 * lost device releases everything, and a reset rebuilds the buffers with the last capacities.
 */
#include "Render/CPIVertexBuffer.h"

#include <vector>

#include "core/CPLog.h"
#include "platform/graphics/Buffer.h"
#include "platform/graphics/GraphicsDevice.h"
#include "Render/CPIVBlock.h"
#include "Render/CPMeshBuffers.h"

CPIVertexBuffer::CPIVertexBuffer(plat::GraphicsDevice* device) : m_device(device) {}

CPIVertexBuffer::~CPIVertexBuffer()
{
    ReleaseBuffers();
}

void CPIVertexBuffer::ReleaseBuffers()
{
    // An open lock is ended before the buffers are released, and the write pointers go too, since
    // they pointed into the locked memory.
    if (m_locked) {
        m_vertexBuffers[m_currentPair]->Unlock();
        m_indexBuffers[m_currentPair]->Unlock();
        m_locked = false;
    }
    for (int i = 0; i < kMaxPairs; ++i) {
        if (m_vertexBuffers[i]) m_vertexBuffers[i]->Release();
        if (m_indexBuffers[i]) m_indexBuffers[i]->Release();
        m_vertexBuffers[i] = nullptr;
        m_indexBuffers[i] = nullptr;
    }
    m_vertexWrite = nullptr;
    m_indexWrite = nullptr;
}

void CPIVertexBuffer::ForgetDevice()
{
    ReleaseBuffers();
    // With no device, the Create called by a later OnResetDevice stops at the device check and
    // makes nothing.
    m_device = nullptr;
}

void CPIVertexBuffer::OnLostDevice()
{
    ReleaseBuffers();
}

void CPIVertexBuffer::OnResetDevice()
{
    // Reuses the kind and capacities of the last Create; OnLostDevice already released the
    // buffers, so Create's first check passes.
    Create(m_static, m_vertexCapacity, m_indexCapacity);
}

bool CPIVertexBuffer::Create(bool isStatic, std::int32_t vertexCapacity, std::int32_t indexCapacity)
{
    // A second Create is refused while the first pair exists.
    if (m_vertexBuffers[0] || m_indexBuffers[0]) return false;
    // Indices are 16-bit: a pair cannot address more vertices than that.
    if (vertexCapacity < 0 || vertexCapacity > kDefaultVertexCapacity || indexCapacity < 0 ||
        indexCapacity > (1 << 24))
        return false;
    // The capacities are stored before the device check, so OnResetDevice can still rebuild with
    // them when this call found no device.
    m_vertexCapacity = vertexCapacity ? vertexCapacity : kDefaultVertexCapacity;
    m_indexCapacity = indexCapacity ? indexCapacity : kDefaultIndexCapacity;
    m_static = isStatic;
    m_currentPair = 0;
    m_appendedIndices = 0;
    m_appendedVertices = 0;
    plat::GraphicsDevice* device = m_device;
    if (!device) return false;
    const std::uint32_t usage = isStatic ? 0u : plat::UsageDynamic;
    m_pairCount = isStatic ? 1 : kMaxPairs;
    bool ok = true;
    // A failure is logged and the loop goes on, so the other buffers are still made; the result is
    // false if any one of them failed.
    for (int i = 0; i < m_pairCount; ++i) {
        plat::Result r = device->CreateVertexBuffer(static_cast<std::uint32_t>(m_vertexCapacity) * sizeof(CPVertex),
                                                    usage | plat::UsageDoNotClip | plat::UsageWriteOnly,
                                                    kCPVertexFvf, plat::PoolDefault, &m_vertexBuffers[i]);
        if (plat::Failed(r)) {
            LogPlatformError("Render\\PIVertexBuffer", __LINE__, plat::ResultName(r), plat::ResultDescription(r));
            ok = false;
        }
        r = device->CreateIndexBuffer(static_cast<std::uint32_t>(m_indexCapacity) * 2, usage | plat::UsageWriteOnly,
                                      plat::FmtIndex16, plat::PoolDefault, &m_indexBuffers[i]);
        if (plat::Failed(r)) {
            LogPlatformError("Render\\PIVertexBuffer", __LINE__, plat::ResultName(r), plat::ResultDescription(r));
            ok = false;
        }
    }
    return ok;
}

bool CPIVertexBuffer::Lock(std::int32_t vertexCount, std::int32_t indexCount)
{
    if (m_locked || !m_vertexBuffers[m_currentPair] || !m_indexBuffers[m_currentPair]) return false;
    if (vertexCount < 0 || vertexCount > m_vertexCapacity || indexCount < 0 || indexCount > m_indexCapacity)
        return false;
    // Offsets restart at 0 because the pair is locked with discard, so nothing it held before is
    // kept.
    m_appendedIndices = 0;
    m_appendedVertices = 0;
    void* vertices = nullptr;
    void* indices = nullptr;
    const std::uint32_t flags = plat::LockDiscard | plat::LockNoSysLock;
    plat::Result r = m_vertexBuffers[m_currentPair]->Lock(0, static_cast<std::uint32_t>(vertexCount) * sizeof(CPVertex),
                                                          &vertices, flags);
    if (plat::Failed(r)) {
        LogPlatformError("Render\\PIVertexBuffer", __LINE__, plat::ResultName(r), plat::ResultDescription(r));
        return false;
    }
    // If the index lock fails, the vertex buffer is unlocked again, so the pair is left wholly
    // unlocked.
    r = m_indexBuffers[m_currentPair]->Lock(0, static_cast<std::uint32_t>(indexCount) * 2, &indices, flags);
    if (plat::Failed(r)) {
        LogPlatformError("Render\\PIVertexBuffer", __LINE__, plat::ResultName(r), plat::ResultDescription(r));
        m_vertexBuffers[m_currentPair]->Unlock();
        return false;
    }
    m_vertexWrite = static_cast<CPVertex*>(vertices);
    m_indexWrite = static_cast<std::uint16_t*>(indices);
    m_locked = true;
    // NextPair overwrites this count after its own Lock; when Lock is called from outside, it
    // marks the frame's first pair.
    m_pairsThisFrame = 1;
    m_overflowLogged = false;
    return true;
}

void CPIVertexBuffer::Unlock()
{
    if (!m_locked) return;
    m_vertexBuffers[m_currentPair]->Unlock();
    m_indexBuffers[m_currentPair]->Unlock();
    // With three pairs the order runs 0, 1, 2, 0; a static buffer stays at 0.
    m_currentPair = (m_currentPair + 1) % m_pairCount;
    m_locked = false;
    m_vertexWrite = nullptr;
    m_indexWrite = nullptr;
}

bool CPIVertexBuffer::NextPair()
{
    // With three pairs, after the frame's lock and two NextPair calls the count is 3, so a third
    // call refuses and logs once.
    if (m_pairsThisFrame >= m_pairCount) {
        if (!m_overflowLogged)
            GetLog()->Write(0, "The frame's geometry exceeds the shared buffer; the rest is not drawn\n");
        m_overflowLogged = true;
        return false;
    }
    // Saved because Lock resets the count to 1.
    const std::int32_t used = m_pairsThisFrame;
    Unlock();
    // Counts of 0 lock the whole pair, since the size of what follows is not known.
    if (!Lock(0, 0)) return false;
    m_pairsThisFrame = used + 1;
    return true;
}

bool CPIVertexBuffer::Append(CPIVBlock* block)
{
    // Without a lock there is nowhere to write: the batch waits for a frame
    // whose lock succeeds.
    if (!m_locked || !block) return false;
    // Compares against the totals from AddDrawable using strict less-than: 65000 vertices already
    // appended plus 536 more gives 65536, which does not fit a capacity of 65536.
    const bool fits = m_appendedIndices + block->indexCount < m_indexCapacity &&
                      m_appendedVertices + block->vertexCount < m_vertexCapacity;
    // A fresh pair is sought only when the current one already holds geometry. If NextPair refuses
    // while the pair stays locked, writing goes on in the current pair as far as it reaches.
    if (!fits && (m_appendedIndices || m_appendedVertices) && !NextPair() && !m_locked) return false;

    // The batch draws from the pair that is current now, at offsets counted from that pair's
    // start.
    block->vertexBuffer = m_vertexBuffers[m_currentPair];
    block->indexBuffer = m_indexBuffers[m_currentPair];
    block->firstIndex = m_appendedIndices;
    block->firstVertex = m_appendedVertices;
    std::int32_t indices = 0, vertices = 0;
    // Static drawables grouped by buffer, groups in order of first sight.
    std::vector<std::pair<CPMeshBuffers*, std::vector<CPPtr<CPRenderable>>>> groups;
    // Drawables without mesh buffers are dropped; the rest are grouped so that those sharing a
    // buffer draw one after another and SetBuffers binds each buffer only once.
    auto group = [&groups](CPMeshBuffers* buffers, const CPPtr<CPRenderable>& d) {
        if (!buffers) return;
        for (auto& g : groups)
            if (g.first == buffers) {
                g.second.push_back(d);
                return;
            }
        groups.push_back({buffers, {d}});
    };
    bool full = false;
    for (const CPPtr<CPRenderable>& d : block->drawables) {
        // IsStatic values 1 and 2 draw from their own mesh buffers; any other value writes into
        // the shared pair.
        switch (d->IsStatic()) {
        case 1:
            group(d->GetMeshBuffers(), d);
            break;
        case 2:
            // Writes nothing here: advances its playback and reports.
            d->Fill(m_vertexWrite, m_indexWrite, static_cast<std::uint16_t>(m_appendedVertices));
            group(d->GetMeshBuffers(), d);
            break;
        default: {
            // Once one drawable has not fit, every later one is skipped too, however small.
            if (full) break;
            const std::int32_t ic = d->GetIndexCount(), vc = d->GetVertexCount();
            // A drawable that could never fit into a pair is logged and skipped, without setting
            // full.
            if (ic < 0 || vc < 0 || ic >= m_indexCapacity || vc >= m_vertexCapacity) {
                GetLog()->Write(0, "%s with %d vertices and %d indices is too large to draw\n",
                                d->GetTypeName().c_str(), vc, ic);
                break;
            }
            if (m_appendedIndices + ic < m_indexCapacity && m_appendedVertices + vc < m_vertexCapacity) {
                // The base vertex fits 16 bits, because capacities are at most 65536 and the tests
                // above are strict.
                d->Fill(m_vertexWrite, m_indexWrite, static_cast<std::uint16_t>(m_appendedVertices));
                m_vertexWrite += vc;
                m_indexWrite += ic;
                m_appendedVertices += vc;
                m_appendedIndices += ic;
                vertices += vc;
                indices += ic;
            } else {
                // The batch draws from the pair it started in: what no
                // longer fits there waits for the next frame.
                if (!m_overflowLogged)
                    GetLog()->Write(0, "A batch exceeds the shared buffer; the rest is not drawn\n");
                m_overflowLogged = true;
                full = true;
            }
            break;
        }
        }
    }
    // The totals now count only what was written, which is what DrawBatch draws.
    block->indexCount = indices;
    block->vertexCount = vertices;
    // Rebuilt on each Append, so no static drawables are left over from an earlier frame.
    block->staticDrawables.clear();
    for (auto& g : groups)
        for (auto& d : g.second) block->staticDrawables.push_back(d);
    block->appended = true;
    return true;
}
