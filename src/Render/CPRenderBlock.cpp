/*
 * Gathers one frame's drawables into one batch per material, walking game object trees through
 * CPRenderItem and sending lights straight to the renderer. Batch finds or makes the material's
 * Kept entry, enters it in the frame list once and appends the drawable. Clear empties only the
 * batches used this frame, so entries and their batches are reused frame after frame. A frame runs
 * Clear, the Add calls, Submit, then Rebuild, which writes the frame's batches into the shared
 * vertex buffer while the block is dirty.
 */
#include "Render/CPRenderBlock.h"

#include "Render/CPIVBlock.h"
#include "Render/CPIVertexBuffer.h"
#include "Render/CPMaterial.h"
#include "Render/CPRender.h"

CPRenderBlock::CPRenderBlock(CPRender* render) : m_render(render)
{
    // Room for 100 materials before the map first rehashes.
    m_kept.reserve(100);
}

CPRenderBlock::~CPRenderBlock()
{
    // Clear runs first, while the batches the frame list points at still exist.
    Clear();
    m_last = nullptr;
    m_kept.clear();
    m_buffer = nullptr;
}

bool CPRenderBlock::CreateBuffer(bool isStatic, std::int32_t vertexCapacity, std::int32_t indexCapacity)
{
    // Without a renderer the buffer is made with no device. On failure the block keeps no buffer,
    // and batches made afterwards share none.
    m_buffer = new CPIVertexBuffer(m_render ? m_render->GetDevice() : nullptr);
    if (m_buffer->Create(isStatic, vertexCapacity, indexCapacity)) return true;
    m_buffer = nullptr;
    return false;
}

void CPRenderBlock::DetachRender()
{
    m_render = nullptr;
    if (m_buffer) m_buffer->ForgetDevice();
}

void CPRenderBlock::AddObject(CPRenderItem* object)
{
    if (!object) return;
    AddSingleObject(object);
    // A hidden object hides its whole subtree, so none of its children are batched either.
    if (!object->IsVisible()) return;
    for (std::size_t i = 0, n = object->GetRenderChildCount(); i < n; ++i) AddObject(object->GetRenderChild(i));
}

void CPRenderBlock::AddSingleObject(CPRenderItem* object)
{
    if (!object || !object->IsVisible()) return;
    switch (object->GetDrawableKind()) {
    case DrawableMesh:
    case DrawableAnimated:
    case DrawableSprite:
        if (CPRenderable* drawable = object->GetRenderable()) Batch(drawable->GetMaterial().Get(), drawable);
        break;
    case DrawableLight:
        if (plat::Light* light = object->GetRenderLight()) {
            // Lights go to the renderer at once instead of into a batch; with no renderer they are
            // dropped.
            if (m_render) m_render->AddLight(*light);
        }
        break;
    default:
        break;
    }
}

void CPRenderBlock::AddObjectWithMaterial(const CPPtr<CPMaterial>& material, CPRenderItem* object)
{
    if (!object) return;
    AddSingleObjectWithMaterial(material, object);
    if (!object->IsVisible()) return;
    for (std::size_t i = 0, n = object->GetRenderChildCount(); i < n; ++i)
        AddObjectWithMaterial(material, object->GetRenderChild(i));
}

void CPRenderBlock::AddSingleObjectWithMaterial(const CPPtr<CPMaterial>& material, CPRenderItem* object)
{
    // Only visible shadow casters are drawn with the given material; lights and the other kinds
    // are skipped.
    if (!object || !object->IsVisible() || !object->HasShadow()) return;
    switch (object->GetDrawableKind()) {
    case DrawableMesh:
    case DrawableAnimated:
    case DrawableSprite:
        if (CPRenderable* drawable = object->GetRenderable()) Batch(material.Get(), drawable);
        break;
    default:
        break;
    }
}

void CPRenderBlock::AddDrawable(const CPPtr<CPRenderable>& drawable)
{
    if (drawable) Batch(drawable->GetMaterial().Get(), drawable.Get());
}

void CPRenderBlock::Batch(CPMaterial* material, CPRenderable* drawable)
{
    // Without a material there is nothing to draw it with: a layout whose
    // file is missing, a text whose font did not load.
    if (!material) return;
    // m_last remembers the previous entry, so a run of drawables with one material skips the map
    // lookup.
    Kept* kept = m_last;
    if (!kept || kept->material.Get() != material) {
        // operator[] makes an empty entry the first time a material is seen; its batch is made
        // only then and bound to the shared buffer.
        kept = &m_kept[material];
        if (!kept->batch) {
            kept->material = material;
            kept->batch = new CPIVBlock();
            kept->batch->sharedBuffer = m_buffer;
        }
        m_last = kept;
    }
    // inFrame keeps an entry from entering the frame list twice: materials A, B, A give the list
    // A, B.
    if (!kept->inFrame) {
        kept->inFrame = true;
        m_frame.push_back(kept);
    }
    kept->batch->AddDrawable(drawable);
}

CPIVBlock* CPRenderBlock::GetFrameBatch(CPMaterial* material) const
{
    for (const Kept* kept : m_frame)
        if (kept->material.Get() == material) return kept->batch.Get();
    return nullptr;
}

void CPRenderBlock::Clear()
{
    for (Kept* kept : m_frame) {
        CPIVBlock& batch = *kept->batch;
        // Only the frame's contents are reset; the batch object, its material and its shared
        // buffer stay.
        batch.drawables.clear();
        batch.appended = false;
        batch.indexCount = 0;
        batch.vertexCount = 0;
        kept->inFrame = false;
    }
    m_frame.clear();
    // The next Rebuild rewrites the buffer even if nothing is added before it.
    m_dirty = true;
}

void CPRenderBlock::Submit()
{
    if (m_render) m_render->AddRenderBlock(this);
    // Each material of the frame receives its batch together with the renderer.
    for (Kept* kept : m_frame) kept->material->AddBlock(kept->batch.Get(), m_render);
}

void CPRenderBlock::Rebuild()
{
    if (!m_dirty || !m_buffer) return;
    // A buffer lost with the device takes nothing until the reset.
    if (!m_buffer->Lock(0, 0)) return;
    for (Kept* kept : m_frame)
        if (!kept->batch->appended) m_buffer->Append(kept->batch.Get());
    m_buffer->Unlock();
    // Reached only after a successful lock, so a failed lock leaves the block dirty and the next
    // Rebuild tries again.
    m_dirty = false;
}
