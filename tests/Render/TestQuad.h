#pragma once
#include <cstdint>
#include <string>

#include "core/CPPtr.h"
#include "game/CPGameObject.h"
#include "platform/math/Matrix.h"
#include "Render/CPMeshBuffers.h"
#include "Render/CPMaterial.h"
#include "scene/CPDrawable.h"

// A quad written into the shared buffer every frame: corners (x0, y0),
// (x1, y0), (x1, y1), (x0, y1) at depth z, facing −z, texture coordinates
// 0..1 along them, moved by its owner's world matrix when it has an owner.
// Baked, it is drawn from its own buffers with its world matrix instead.
class TestQuad : public CPDrawable {
public:
    TestQuad(CPPtr<CPMaterial> material, float x0, float y0, float x1, float y1, float z = 0.5f,
             std::uint32_t colour = 0xffffffff)
        : m_material(std::move(material))
    {
        const float xy[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            m_corners[i] = CPVertex{};
            m_corners[i].position = {xy[i][0], xy[i][1], z};
            m_corners[i].normal = {0, 0, -1};
            m_corners[i].diffuse = colour;
            m_corners[i].tu = uv[i][0];
            m_corners[i].tv = uv[i][1];
        }
    }

    std::uint32_t GetObjectSize() override { return sizeof(*this); }
    std::string GetTypeName() override { return "TestQuad"; }
    std::int32_t IsStatic() override { return m_buffers ? 1 : 0; }
    void SetStatic(std::int32_t) override {}
    std::int32_t GetVertexCount() override { return m_buffers ? 0 : 4; }
    std::int32_t GetIndexCount() override { return m_buffers ? 0 : 6; }
    CPMeshBuffers* GetMeshBuffers() override { return m_buffers; }
    void Bake(CPMeshBuffers* buffers) { m_buffers = buffers; }
    const CPVertex* GetCorners() const { return m_corners; }
    static constexpr std::uint16_t kOrder[6] = {0, 1, 2, 0, 2, 3};

    void Fill(CPVertex* vertices, std::uint16_t* indices, std::uint16_t first) override
    {
        if (m_buffers) return;
        for (int i = 0; i < 4; ++i) {
            vertices[i] = m_corners[i];
            if (m_owner) {
                const plat::Matrix& world = m_owner->GetWorldMatrix();
                vertices[i].position = plat::Vec3TransformCoord(m_corners[i].position, world);
                vertices[i].normal = plat::Vec3TransformNormal(m_corners[i].normal, world);
            }
        }
        for (int i = 0; i < 6; ++i) indices[i] = static_cast<std::uint16_t>(first + kOrder[i]);
    }
    CPPtr<CPMaterial> GetMaterial() override { return m_material; }

private:
    CPPtr<CPMaterial> m_material;
    CPVertex m_corners[4];
    CPMeshBuffers* m_buffers = nullptr;
};

// A game object showing the quad.
inline CPPtr<CPGameObject> QuadObject(const std::string& name, CPPtr<TestQuad> quad)
{
    CPPtr<CPGameObject> object = new CPGameObject(name);
    quad->SetOwner(object.Get());
    object->SetDrawable(quad, DrawableMesh);
    object->UpdateTransform();
    return object;
}
