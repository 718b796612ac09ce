/*
 * Builds the pieces of a test physics scene: a jeep with a two-box body and four wheel children, a
 * ground mesh sampled on a grid from an analytic height function, and plain box bodies. Height
 * defines the terrain. BuildTestGround samples Height at every grid point into a TestMesh, whose
 * Fill copies the vertices and offset indices into buffers the caller provides. LowestAround gives
 * the lowest grid corner around a point.
 */
#include "PhysicsScene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/CPPhysicData.h"

void TestMesh::Fill(CPVertex* out, std::uint16_t* outIndices, std::uint16_t firstVertex)
{
    // The caller must have room for every vertex and index. Indices are offset by firstVertex so
    // the mesh can follow other vertices in a shared buffer, and the 16-bit cast wraps if the sum
    // passes 65535.
    std::copy(vertices.begin(), vertices.end(), out);
    for (std::size_t i = 0; i < indices.size(); ++i)
        outIndices[i] = static_cast<std::uint16_t>(indices[i] + firstVertex);
}

namespace {

// A box record as the loader files it: z position its base plus half its
// height, sizes (x, height, y) into sizeX, sizeZ, sizeY.
PhysicGeometry BoxRecord(float x, float y, float base, float sizeX, float sizeY, float height)
{
    PhysicGeometry record;
    record.shape = 0;
    record.position[0] = x;
    record.position[1] = y;
    // For example, a base of −1.6 and a height of 0.8 give a centre at z −1.2.
    record.position[2] = base + height / 2;
    record.sizeX = sizeX;
    record.sizeZ = height;
    record.sizeY = sizeY;
    return record;
}

}  // namespace

CPPtr<CPGameObject> BuildTestJeep()
{
    CPPtr<CPGameObject> jeep = new CPGameObject("jeep");
    CPPtr<CPPhysicData> data = new CPPhysicData(jeep.Get());
    // Body record sizes x 2, height 1.6, y 4, as (size y, size x, size z).
    data->inertiaShape = 0;
    data->boxSize[0] = 1.6f;
    data->boxSize[1] = 2.0f;
    data->boxSize[2] = 4.0f;
    // The mass works out to 10.
    data->mass = 1000.0f * 0.01f;
    // The chassis spans z −1.6 to −0.8. The cabin, shifted 0.3 along y, spans −0.8 to 0 and so
    // rests on top of the chassis.
    data->geometries.push_back(BoxRecord(0, 0, -1.6f, 2.0f, 4.0f, 0.8f));   // chassis
    data->geometries.push_back(BoxRecord(0, 0.3f, -0.8f, 1.6f, 1.8f, 0.8f));  // cabin
    jeep->SetPhysicData(data);

    const struct {
        const char* name;
        float x, y;
    } wheels[] = {{"fr", JeepMeasures::WheelX, -JeepMeasures::WheelY},
                  {"lf", -JeepMeasures::WheelX, -JeepMeasures::WheelY},
                  {"rr", JeepMeasures::WheelX, JeepMeasures::WheelY},
                  {"lr", -JeepMeasures::WheelX, JeepMeasures::WheelY}};
    for (const auto& wheel : wheels) {
        CPPtr<CPGameObject> child = new CPGameObject(wheel.name);
        // Each wheel's centre is placed one radius above the wheel base, at its corner of ±WheelX,
        // ±WheelY.
        child->SetPosition({wheel.x, wheel.y, JeepMeasures::WheelBase + JeepMeasures::WheelRadius});
        jeep->AddChild(child);
    }
    jeep->UpdateTransform();
    return jeep;
}

float TestGround::Height(float x, float y)
{
    float h = 0;
    // Hills: rolling waves up to 3 units high across the +x side.
    if (x > 30) {
        // Fade grows from 0 at x 30 to 1 at x 40. The wave 1.5·(1−cos) has a period of 40 and
        // peaks at 3 at x 50. The y factor is 1 at y 0 and falls to 0 at y ±30.
        const float fade = std::min((x - 30) / 10.0f, 1.0f);
        h += fade * 1.5f * (1 - std::cos(2 * std::numbers::pi_v<float> * (x - 30) / 40.0f)) *
             (0.5f + 0.5f * std::cos(2 * std::numbers::pi_v<float> * y / 60.0f));
    }
    // A 15° ramp up to a 3-unit plateau and down again, along y at −x.
    if (x < -30 && x > -60) {
        // With tan 15° ≈ 0.268, the up slope reaches 3 near y −28.8 and the down slope near y 8.8,
        // giving a plateau between them and zero height below y −40 and above y 20.
        const float rise = std::tan(15.0f * std::numbers::pi_v<float> / 180.0f);
        const float up = (y + 40) * rise;
        const float down = (20 - y) * rise;
        h = std::max(h, std::clamp(std::min(up, down), 0.0f, 3.0f));
    }
    // Bumps: a field of small humps at +x −y.
    if (x > 10 && x < 30 && y < -10)
        h += 0.15f * std::fabs(std::sin(x * 1.3f) * std::sin(y * 1.1f));
    // The cap keeps every point at 3 or lower, even where bumps would add to a full hill.
    return std::min(h, 3.0f);
}

float TestGround::LowestAround(float x, float y)
{
    // Floor snaps to the cell's lower corner, including for negative values: −0.5·Spacing goes to
    // −Spacing, not 0.
    const float gx = std::floor(x / Spacing) * Spacing, gy = std::floor(y / Spacing) * Spacing;
    return std::min({Height(gx, gy), Height(gx + Spacing, gy), Height(gx, gy + Spacing),
                     Height(gx + Spacing, gy + Spacing)});
}

CPPtr<CPGameObject> BuildTestGround(CPPtr<TestMesh>& mesh)
{
    CPPtr<CPGameObject> ground = new CPGameObject("testground");
    mesh = new TestMesh();
    // The grid has cells + 1 vertices per side and is centred on the origin, running from −half to
    // +half on both axes.
    const int cells = static_cast<int>(TestGround::Size / TestGround::Spacing);
    const float half = TestGround::Size / 2;
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            CPVertex v{};
            v.position = {-half + i * TestGround::Spacing, -half + j * TestGround::Spacing, 0};
            v.position.z = TestGround::Height(v.position.x, v.position.y);
            // Every normal points straight up, whatever the slope.
            v.normal = {0, 0, 1};
            mesh->vertices.push_back(v);
        }
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            // Vertex a is the cell's lower-left corner, b is one step along x, c is one row up and
            // d is diagonal from a. Because indices are 16-bit, (cells + 1)² must stay within
            // 65536.
            const auto a = static_cast<std::uint16_t>(j * (cells + 1) + i);
            const auto b = static_cast<std::uint16_t>(a + 1);
            const auto c = static_cast<std::uint16_t>(a + cells + 1);
            const auto d = static_cast<std::uint16_t>(c + 1);
            // Two triangles per cell, a-b-d and a-d-c, both wound the same way.
            mesh->indices.insert(mesh->indices.end(), {a, b, d, a, d, c});
        }
    ground->SetDrawable(mesh, DrawableMesh);
    mesh->SetOwner(ground.Get());
    ground->UpdateTransform();
    return ground;
}

CPPtr<CPGameObject> BuildTestBox(const char* name, float sizeX, float sizeY, float height, float mass,
                                 const Vector3& position)
{
    CPPtr<CPGameObject> box = new CPGameObject(name);
    CPPtr<CPPhysicData> data = new CPPhysicData(box.Get());
    // The body's origin is the box's centre: a base of −height/2 puts the geometry's centre at z
    // 0.
    data->boxSize[0] = sizeY;
    data->boxSize[1] = sizeX;
    data->boxSize[2] = height;
    data->mass = mass;
    data->geometries.push_back(BoxRecord(0, 0, -height / 2, sizeX, sizeY, height));
    box->SetPhysicData(data);
    box->SetPosition(position);
    box->UpdateTransform();
    return box;
}
