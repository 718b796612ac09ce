#include "scene/CPAnimation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "files/CPFileReader.h"
#include "Render/CPRender.h"
#include "scene/CPAnimationCache.h"
#include "scene/CPModelLoader.h"
#include "scene/MeshFileLayout.h"

CPAnimation::CPAnimation(std::string animationName) : name(std::move(animationName))
{
    if (g_animationCache && !name.empty()) g_animationCache->Register(this);
}

CPAnimation::~CPAnimation()
{
    if (g_animationCache && !name.empty()) g_animationCache->Unregister(this);
}

bool CPAnimation::Load(CPFileReader& reader, float scale)
{
    // Nothing changes until the whole animation has been read: a shared
    // animation that fails to load again keeps serving its first frames.
    const std::int32_t count = reader.ReadInt();
    const float time = reader.ReadFloat() * kFrameTimeUnit;
    // Each frame holds at least its two counts.
    if (!CountFits(reader, count, 8) || count == 0 || !(time > 0) || !std::isfinite(time)) return false;

    const std::uint32_t colour = g_modelLoader ? g_modelLoader->vertexColour : 0xFFFFFFFF;
    plat::Vec3 low{5000000, 5000000, 5000000}, high{-500000, -5000000, -500000};
    std::vector<Frame> read(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        Frame& frame = read[static_cast<std::size_t>(i)];
        frame.index = i;
        const std::int32_t v = reader.ReadInt();
        if (!CountFits(reader, v, kVertexSize) || v > kMaxVertices) return false;
        frame.vertices.resize(static_cast<std::size_t>(v));
        if (v > 0 && FAILED(reader.Read(frame.vertices.data(), frame.vertices.size() * sizeof(CPVertex)))) return false;
        const std::int32_t n = reader.ReadInt();
        if (!CountFits(reader, n, 2)) return false;
        frame.indices.resize(static_cast<std::size_t>(n));
        if (n > 0 && FAILED(reader.Read(frame.indices.data(), frame.indices.size() * 2))) return false;
        for (std::uint16_t index : frame.indices)
            if (index >= v) return false;
        for (CPVertex& vertex : frame.vertices) {
            vertex.diffuse = colour;
            vertex.position = {vertex.position.x * scale, vertex.position.y * scale, vertex.position.z * scale};
            low = {std::min(low.x, vertex.position.x), std::min(low.y, vertex.position.y),
                   std::min(low.z, vertex.position.z)};
            high = {std::max(high.x, vertex.position.x), std::max(high.y, vertex.position.y),
                    std::max(high.z, vertex.position.z)};
        }
    }

    for (Frame& frame : read) {
        frame.bufferName = name + std::to_string(frame.index);
        // An existing name gives the buffers made by the first load; an
        // animation without a name is only read through.
        if (CPRender* render = g_render; render && !name.empty())
            frame.buffers = render->GetMeshBuffers(frame.bufferName, frame.vertices.data(), frame.indices.data(),
                                                   static_cast<std::int32_t>(frame.vertices.size()),
                                                   static_cast<std::int32_t>(frame.indices.size()));
    }
    frames = std::move(read);
    frameCount = count;
    frameTime = time;
    duration = static_cast<float>(count) * time;
    bounds = CPObb({(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2, 0},
                   {(high.x - low.x) / 2, (high.y - low.y) / 2, (high.z - low.z) / 2, 0});
    return true;
}

CPMeshBuffers* CPAnimation::GetFrameBuffers(float t) const
{
    const std::int32_t count = std::min<std::int32_t>(frameCount, static_cast<std::int32_t>(frames.size()));
    if (count <= 0) return nullptr;
    // A zero or broken length would never let the time wrap: show frame 0.
    if (!(duration > 0) || !(frameTime > 0) || !std::isfinite(t)) return frames[0].buffers;
    if (t > duration) {
        // One step instead of subtracting the length again and again; an
        // exact multiple stays at the end, as the subtraction would leave it.
        t = std::fmod(t, duration);
        if (t == 0) t = duration;
    }
    const float f = t / frameTime;
    std::int32_t frame = f >= static_cast<float>(count) ? count - 1 : f < 0 ? 0 : static_cast<std::int32_t>(f);
    return frames[frame].buffers;
}
