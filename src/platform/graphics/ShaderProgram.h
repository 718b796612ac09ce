#pragma once
#include <cstdint>
#include <string>

#include "platform/graphics/GraphicsResource.h"

namespace plat {

// GLSL written by hand for one pass (post-processing): a vertex and/or a
// fragment half, each given the declarations of VertexPrelude() or
// FragmentPrelude(). A missing half is the generated fixed-function one, so
// a fragment program still sees the lit, transformed vertices.
class ShaderProgram : public GraphicsResource {
public:
    const std::string& GetVertexSource() const { return m_vertex; }
    const std::string& GetFragmentSource() const { return m_fragment; }
    std::uint32_t GetId() const { return m_id; }

private:
    friend class GraphicsDevice;
    ShaderProgram(GraphicsDevice* device, std::string vertex, std::string fragment, std::uint32_t id)
        : GraphicsResource(device, PoolManaged), m_vertex(std::move(vertex)), m_fragment(std::move(fragment)), m_id(id)
    {
    }
    ~ShaderProgram() override { Detach(); }
    void FreeObjects() override;

    std::string m_vertex;
    std::string m_fragment;
    std::uint32_t m_id;
};

}  // namespace plat
