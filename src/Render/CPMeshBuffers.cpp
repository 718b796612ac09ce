#include "Render/CPMeshBuffers.h"

#include "platform/Buffer.h"

CPMeshBuffers::~CPMeshBuffers()
{
    if (vertexBuffer) vertexBuffer->Release();
    if (indexBuffer) indexBuffer->Release();
}
