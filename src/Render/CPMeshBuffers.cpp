/*
 * Releases the mesh's two buffers when the record is destroyed; null ones are skipped.
 */
#include "Render/CPMeshBuffers.h"

#include "platform/graphics/Buffer.h"

CPMeshBuffers::~CPMeshBuffers()
{
    if (vertexBuffer) vertexBuffer->Release();
    if (indexBuffer) indexBuffer->Release();
}
