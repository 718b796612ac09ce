/*
 * Collects a batch's drawables and sums the index and vertex counts of those whose IsStatic() is
 * 0, which Append later checks for room.
 */
#include "Render/CPIVBlock.h"

#include "Render/CPIVertexBuffer.h"

CPIVBlock::CPIVBlock() = default;
CPIVBlock::~CPIVBlock() = default;

void CPIVBlock::AddDrawable(const CPPtr<CPRenderable>& drawable)
{
    if (!drawable) return;
    drawables.push_back(drawable);
    if (drawable->IsStatic() == 0) {
        indexCount += drawable->GetIndexCount();
        vertexCount += drawable->GetVertexCount();
    }
}
