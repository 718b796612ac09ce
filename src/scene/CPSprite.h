#pragma once
#include <cstdint>
#include <string>

#include "scene/CPDrawable.h"

// A square facing the camera around its owner's position.
class CPSprite : public CPDrawable {
public:
    explicit CPSprite(float halfSize) : m_halfSize(halfSize) {}

    std::uint32_t GetObjectSize() override { return 56; }
    std::string GetTypeName() override { return "CPSprite"; }

    std::int32_t IsStatic() override { return 0; }
    void SetStatic(std::int32_t) override {}
    std::int32_t GetVertexCount() override { return 4; }
    std::int32_t GetIndexCount() override { return 6; }
    // Faces the game camera; before there is one, or after it is gone, the
    // camera its material's layer is drawn with.
    void Fill(CPVertex* vertices, std::uint16_t* indices, std::uint16_t firstVertex) override;
    CPPtr<CPMaterial> GetMaterial() override { return m_material; }
    void SetMaterial(CPPtr<CPMaterial> material) { m_material = std::move(material); }

    float GetHalfSize() const { return m_halfSize; }
    // Radians about the viewing axis.
    float angle = 0;
    std::uint32_t colour = 0xFFFFFFFF;
    float uStart = 0, vStart = 0, uEnd = 1.0f, vEnd = 1.0f;

private:
    CPPtr<CPMaterial> m_material;
    float m_halfSize;
};
