#pragma once
#include <cstdint>
#include <vector>

#include "AI/Vector3.h"
#include "core/CPPtr.h"
#include "game/CPGameObject.h"
#include "scene/CPDrawable.h"

// The physics test scene built in code, as the model loader would build it
// from the demo's jeep and test ground: the same checks can later run on
// the loaded files instead.

// A mesh part holding a fixed triangle list in its owner's space.
class TestMesh : public CPDrawable {
public:
    std::uint32_t GetObjectSize() override { return sizeof(TestMesh); }
    std::string GetTypeName() override { return "TestMesh"; }
    std::int32_t IsStatic() override { return 1; }
    void SetStatic(std::int32_t) override {}
    std::int32_t GetVertexCount() override { return static_cast<std::int32_t>(vertices.size()); }
    std::int32_t GetIndexCount() override { return static_cast<std::int32_t>(indices.size()); }
    void Fill(CPVertex* out, std::uint16_t* outIndices, std::uint16_t firstVertex) override;
    CPPtr<CPMaterial> GetMaterial() override { return {}; }

    std::vector<CPVertex> vertices;
    std::vector<std::uint16_t> indices;
};

// The jeep's measures: body mass (after the loader's × 0.01), the wheel
// places, the ground's depth below the origin at rest.
struct JeepMeasures {
    static constexpr float Mass = 10.0f;
    static constexpr float WheelX = 1.0f;
    static constexpr float WheelY = 1.5f;
    static constexpr float WheelRadius = 0.5f;
    static constexpr float WheelBase = -2.17f;  // z of the wheels' ground
    // Sensor start 0.2 above the origin, 2.5 long, four springs of 500.
    static float RestDepth() { return 2.5f - 0.2f - 25.8f * Mass / 2000.0f; }
};

// The jeep: a root node with the body description (mass 1000 in the file,
// chassis and cabin boxes) and the wheel children "fr", "lf", "rr", "lr".
CPPtr<CPGameObject> BuildTestJeep();

// The test ground: 200 × 200 around the origin, flat in the middle, hills up
// to 3 units at +x, a 15° ramp at −x and small bumps at +x −y.
struct TestGround {
    static constexpr float Size = 200.0f;
    static constexpr float Spacing = 2.0f;
    // The surface height at (x, y), as the mesh samples it at its vertices.
    static float Height(float x, float y);
    // The lowest mesh corner around (x, y): the surface is never below it.
    static float LowestAround(float x, float y);
};

// The ground as a game object with its mesh part, ready for AddLevelMesh.
CPPtr<CPGameObject> BuildTestGround(CPPtr<TestMesh>& mesh);

// A box as the loader makes it: physics data with one box record, mass in
// the data's units (negative: animated), placed at the position.
CPPtr<CPGameObject> BuildTestBox(const char* name, float sizeX, float sizeY, float height, float mass,
                                 const Vector3& position);
