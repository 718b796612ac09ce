#pragma once
#include <cstdint>
#include <vector>

#include "Render/CPVertex.h"

namespace plat {
class VertexBuffer;
class IndexBuffer;
}

// The buffers of one named mesh in the managed pool (they live through a
// device reset), with copies of its geometry.
struct CPMeshBuffers {
    CPMeshBuffers() = default;
    ~CPMeshBuffers();
    CPMeshBuffers(const CPMeshBuffers&) = delete;
    CPMeshBuffers& operator=(const CPMeshBuffers&) = delete;

    plat::VertexBuffer* vertexBuffer = nullptr;
    plat::IndexBuffer* indexBuffer = nullptr;
    std::int32_t vertexCount = 0;
    std::int32_t triangleCount = 0;
    std::vector<CPVertex> vertices;
    std::vector<std::uint16_t> indices;
};
