#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/CPManagedObject.h"
#include "core/CPPtr.h"
#include "Render/CPDeviceResource.h"
#include "Render/CPRenderItem.h"
#include "Render/CPRenderable.h"

class CPIVBlock;
class CPIVertexBuffer;
class CPMaterial;
class CPRender;

// The render queue of one submitter: the drawables handed to it during a
// frame, batched by material. Each batch is written into the shared buffer
// at the next rebuild and drawn with one indexed draw per effect pass.
// Made by the renderer it submits to, whose device its buffer is made on.
class CPRenderBlock : public CPManagedObject, public CPDeviceResource {
public:
    explicit CPRenderBlock(CPRender* render);
    ~CPRenderBlock() override;

    std::uint32_t GetObjectSize() override { return 76; }
    std::string GetTypeName() override { return "CPRenderBlock"; }
    void OnLostDevice() override { m_dirty = true; }
    void OnResetDevice() override {}

    // Capacities of 0 mean the shared buffer's defaults.
    bool CreateBuffer(bool isStatic, std::int32_t vertexCapacity, std::int32_t indexCapacity);

    // The object and, while it is visible, its subtree.
    void AddObject(CPRenderItem* object);
    void AddSingleObject(CPRenderItem* object);
    // The shadow casters of the subtree, drawn with the given material.
    void AddObjectWithMaterial(const CPPtr<CPMaterial>& material, CPRenderItem* object);
    void AddSingleObjectWithMaterial(const CPPtr<CPMaterial>& material, CPRenderItem* object);
    // Game objects as their holders pass them.
    template <class T>
    void AddObject(const CPPtr<T>& object) { AddObject(static_cast<CPRenderItem*>(object.Get())); }
    template <class T>
    void AddSingleObject(const CPPtr<T>& object) { AddSingleObject(static_cast<CPRenderItem*>(object.Get())); }
    template <class T>
    void AddObjectWithMaterial(const CPPtr<CPMaterial>& material, const CPPtr<T>& object)
    {
        AddObjectWithMaterial(material, static_cast<CPRenderItem*>(object.Get()));
    }
    template <class T>
    void AddSingleObjectWithMaterial(const CPPtr<CPMaterial>& material, const CPPtr<T>& object)
    {
        AddSingleObjectWithMaterial(material, static_cast<CPRenderItem*>(object.Get()));
    }
    // A drawable without a game object, never hidden.
    void AddDrawable(const CPPtr<CPRenderable>& drawable);

    // Empties the frame's batches; the batches themselves are kept.
    void Clear();
    // Hands the frame's batches to their materials and asks the renderer
    // to rebuild this block at its next frame.
    void Submit();
    // Writes the frame's batches into the shared buffer when they changed.
    void Rebuild();

    CPIVertexBuffer* GetBuffer() const { return m_buffer.Get(); }
    // The renderer lets its device go: the block submits to it no more and
    // its buffer lets go of everything it made on that device.
    void DetachRender();
    // Batches filled since the last Clear.
    std::size_t GetFrameBatchCount() const { return m_frame.size(); }
    // The batch a material collects into this frame, or null.
    CPIVBlock* GetFrameBatch(CPMaterial* material) const;

private:
    struct Kept {
        CPPtr<CPMaterial> material;
        CPPtr<CPIVBlock> batch;
        bool inFrame = false;
    };

    void Batch(CPMaterial* material, CPRenderable* drawable);

    CPRender* m_render;
    CPPtr<CPIVertexBuffer> m_buffer;
    // One batch per material ever seen, reused frame after frame; node
    // addresses stay put, so the frame list may point into it.
    std::unordered_map<CPMaterial*, Kept> m_kept;
    std::vector<Kept*> m_frame;
    Kept* m_last = nullptr;
    bool m_dirty = true;
};
