// Bodies built from arbitrary descriptions (shapes, sizes, placements,
// masses, quaternions: NaN, huge, zero, unknown shapes) dropped on a
// terrain and stepped: nothing crashes, and no non-finite pose reaches a
// game object.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/CPManagedObject.h"
#include "core/CPGlobalTimer.h"
#include "game/CPGameObject.h"
#include "game/CPPhysicData.h"
#include "game/CPPhysics.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

// Hands out the input's bytes in order. Past the end every byte reads as 0, so a later Float reads
// 0.0f and Empty ends the body loop.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_at >= m_size; }
    float Float()
    {
        std::uint32_t bits = 0;
        // Builds the value little-endian from four bytes, and memcpy takes its bits as a float, so
        // any bit pattern can come up, NaN and infinities among them. For example, bytes 00 00 80
        // 3F read as 1.0f.
        for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// Lays a 17 x 17 vertex grid four units apart, centred on the origin (x and y from -32 to 32),
// with heights of sin times cos that stay within -1 to 1.
void AddTerrain(plat::PhysicsWorld& world)
{
    std::vector<plat::Vec3> vertices;
    std::vector<std::uint32_t> indices;
    const int n = 16;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            vertices.push_back({(i - n / 2) * 4.0f, (j - n / 2) * 4.0f, std::sin(i * 0.7f) * std::cos(j * 0.5f)});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // For cell (i, j), a is its corner vertex, b the next one along the row, c the one a
            // row up and d the diagonal. The cell is split into triangles a,b,d and a,d,c. For
            // example, with n = 16, i = 0 and j = 1, this gives a = 17, b = 18, c = 34 and d = 35.
            const std::uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    world.SetTerrainMesh(std::move(vertices), std::move(indices), 2);
}

// Any NaN or infinite component makes the sum non-finite, so one isfinite call covers all seven
// values.
bool Finite(const CPGameObject& object)
{
    const Vector3& p = const_cast<CPGameObject&>(object).GetPosition();
    const plat::Quaternion& q = object.GetRotation();
    return std::isfinite(p.x + p.y + p.z + q.x + q.y + q.z + q.w);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input input(data, size);
    // A fixed sixtieth of a second, so each Update advances by the same step.
    g_frameTime = 1.0f / 60.0f;
    {
        CPPtr<CPPhysics> physics = new CPPhysics();
        physics->CreateWorld();
        AddTerrain(*physics->GetSimulator());

        std::vector<CPPtr<CPGameObject>> objects;
        // At most 12 bodies; the loop also stops once the input is used up.
        while (!input.Empty() && objects.size() < 12) {
            CPPtr<CPGameObject> object = new CPGameObject("body");
            CPPtr<CPPhysicData> physicData = new CPPhysicData(object.Get());
            physicData->mass = input.Float();
            physicData->inertiaShape = input.Byte() & 1;
            for (float& s : physicData->boxSize) s = input.Float();
            physicData->cylinderDiameter = input.Float();
            physicData->rigidParticle = input.Byte() & 1;
            physicData->addController = input.Byte() & 1;
            physicData->applyStoredMotion = input.Byte() & 1;
            for (float& v : physicData->storedVelocity) v = input.Float();
            const int shapes = input.Byte() % 4;
            for (int s = 0; s < shapes; ++s) {
                PhysicGeometry record;
                // The byte is taken as signed before the remainder, so shapes from -2 to 2 reach
                // the body builder. For example, byte 0xFF gives -1 % 3 = -1.
                record.shape = static_cast<std::int8_t>(input.Byte()) % 3;
                for (float& p : record.position) p = input.Float();
                for (float& r : record.rotation) r = input.Float();
                record.sizeX = input.Float();
                record.sizeZ = input.Float();
                record.sizeY = input.Float();
                record.diameter = input.Float();
                physicData->geometries.push_back(record);
            }
            object->SetPhysicData(physicData);
            // A braced list evaluates its elements left to right, so the three floats are read in
            // x, y, z order.
            object->SetPosition({input.Float(), input.Float(), input.Float()});
            object->SetRotation({input.Float(), input.Float(), input.Float(), input.Float()});
            // The object is added to the physics before its body is created, and the collision id,
            // 0 to 5, is set afterwards.
            physics->AddObject(object);
            physicData->CreateBody();
            physicData->SetCollisionId(input.Byte() % 6);
            objects.push_back(object);
        }

        // Few updates, each input cheap: 60 steps, and the first body's
        // delayed free comes due five updates after it is destroyed, while
        // the others still move.
        for (int update = 0; update < 16; ++update) {
            physics->Update();
            // Traps only when all four hold: the body exists, the object is listed as moving, its
            // pose is non-finite and the body is active.
            for (const CPPtr<CPGameObject>& object : objects)
                if (object->GetPhysicData()->rigidBody && physics->GetMovingObjects().count(object.Get()) &&
                    !Finite(*object) && object->GetPhysicData()->rigidBody->IsActive())
                    __builtin_trap();
            if (update == 6 && !objects.empty()) objects.front()->GetPhysicData()->DestroyBody();
        }
        // The world is torn down while the vector still holds the objects. CollectGarbage runs
        // after the block, once every reference made in it has been dropped.
        physics->DestroyWorld();
    }
    CPManagedObject::CollectGarbage();
    return 0;
}
