#pragma once
#include <cstdint>
#include <list>

#include "core/CPManagedObject.h"
#include "core/CPPtr.h"
#include "Render/CPDeviceResource.h"
#include "Render/CPRenderable.h"

namespace plat {
class VertexBuffer;
class IndexBuffer;
}
class CPIVertexBuffer;

// A batch: the drawables of one material in one frame, and where their
// geometry went in the shared buffer.
class CPIVBlock : public CPManagedObject, public CPDeviceResource {
public:
    CPIVBlock();
    ~CPIVBlock() override;

    std::uint32_t GetObjectSize() override { return 84; }
    std::string GetTypeName() override { return "CPIVBlock"; }
    void OnLostDevice() override { appended = false; }
    void OnResetDevice() override {}

    // Adds a drawable; one written every frame counts into the totals.
    void AddDrawable(const CPPtr<CPRenderable>& drawable);

    std::int32_t firstVertex = 0;
    std::int32_t firstIndex = 0;
    std::int32_t indexCount = 0;
    std::int32_t vertexCount = 0;
    bool appended = false;
    std::list<CPPtr<CPRenderable>> staticDrawables;
    CPPtr<CPIVertexBuffer> sharedBuffer;
    std::list<CPPtr<CPRenderable>> drawables;
    plat::VertexBuffer* vertexBuffer = nullptr;
    plat::IndexBuffer* indexBuffer = nullptr;
};
