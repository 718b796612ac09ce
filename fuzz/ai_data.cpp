// Data\ai.dat on arbitrary bytes, with the descriptions its lines name
// looked for in a scratch Data\Ai: every kind gets a prototype whose melee
// count is 1 or 2 and whose vehicle stands at a finite place. Then each kind
// read is placed, twice, in a small level with the car, on a physics ground,
// and plays 60 frames: nothing crashes or hangs, and no enemy's body or
// vehicle leaves the numbers.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "AI/AI_Task.h"
#include "FuzzScratch.h"
#include "core/CPGlobalTimer.h"
#include "core/CPLog.h"
#include "core/CPManagedObject.h"
#include "game/CPLevel.h"
#include "game/CPPhysicData.h"
#include "game/CPPhysics.h"
#include "game/CPPlayer.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

bool Finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A game object of one box, as the model loader makes it: a part box for
// the rays, and a rigid body's description when mass is above 0.
CPPtr<CPGameObject> Box(const std::string& name, float half, float height, float mass)
{
    CPPtr<CPGameObject> object = new CPGameObject(name);
    object->GetPartBoxes().push_back(CPObb({0, 0, 0, 0}, {half, half, height / 2, 0}));
    if (mass > 0) {
        CPPtr<CPPhysicData> data = new CPPhysicData(object.Get());
        data->mass = mass;
        data->boxSize[0] = height;
        data->boxSize[1] = data->boxSize[2] = 2 * half;
        PhysicGeometry box;
        box.shape = 0;
        box.sizeX = box.sizeY = 2 * half;
        box.sizeZ = height;
        box.mass = mass;
        data->geometries.push_back(box);
        object->SetPhysicData(data);
    }
    object->SetDirty();
    object->UpdateTransform();
    return object;
}

// The small level: 120 × 120 of flat ground with its ray box, the car in
// the middle, an open path grid.
void Play(AI_Task& task)
{
    CPPtr<CPPhysics> physics = new CPPhysics();
    physics->CreateWorld();
    const float h = 60;
    physics->GetSimulator()->SetTerrainMesh({{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}}, {0, 1, 2, 0, 2, 3}, 2);
    auto* level = new CPLevel();
    CPPtr<CPGameObject> land = Box("land", h, 0.95f, 0);
    land->SetPosition({0, 0, -0.525f});
    land->UpdateTransform();
    level->AddObject(land);
    CPPtr<CPPlayer> player = new CPPlayer();
    player->GetPartBoxes().push_back(CPObb({0, 0, 0, 0}, {1, 2, 1, 0}));
    player->SetPosition({0, 0, 1});
    player->UpdateTransform();
    level->SetPlayer(player);
    task.InitGrid(60, 60, 2);
    for (std::int32_t x = 0; x < 60; ++x)
        for (std::int32_t y = 0; y < 60; ++y) task.SetGridCell(x, y, 0);
    Vector3 still{0, 0, 0};
    task.UpdatePlayerVehicle(player, still, 0);

    int kinds = 0;
    task.prototypes.ForEach([&](const std::string& kind, CPPtr<AI_Entity>& prototype) {
        // Enough kinds to meet every rule; a long input does not make a
        // crowd that outlasts the fuzzer's time limit.
        if (++kinds > 12 || !prototype) return;
        prototype->AttachGameObject(Box(kind, 0.5f, 2, 1));
        task.AddEnemy(kind, 15, 10);
        task.AddEnemy(kind, -30, -20);
    });

    g_frameTime = 1.0f / 60.0f;
    for (int frame = 0; frame < 60; ++frame) {
        task.Update();
        physics->Update();
        for (const CPPtr<AI_Entity>& e : task.registry->entities) {
            if (!Finite(e->body->GetPosition()) || !Finite(e->vehicle->GetPosition()) ||
                !Finite(e->vehicle->GetForward()))
                std::abort();
            // A body of the physics world is where its object is.
            const CPPtr<CPPhysicData> data = e->body->GetPhysicData();
            if (data && data->rigidBody && !Finite(data->rigidBody->GetPosition())) std::abort();
        }
    }
    task.registry->Clear();
    delete level;
    physics->DestroyWorld();
    g_frameTime = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        // Every line naming a missing description would be a warning.
        setenv("VEXMOOR_LOG", "quiet", 1);
        return GetLog()->Init();
    }();
    (void)quiet;
    fuzz::InScratchFolder scratch;
    {
        CPPtr<AI_Task> task = new AI_Task();
        task->ReadAIData(std::string_view(reinterpret_cast<const char*>(data), size));
        if (task->prototypes.Size() != task->typeDescs.Size()) std::abort();
        task->typeDescs.ForEach([&](const std::string& kind, const AI_TypeDesc& type) {
            if (type.meleeCount < 1 || type.meleeCount > 2) std::abort();
            const CPPtr<AI_Entity>* prototype = task->prototypes.Find(kind);
            if (!prototype || !*prototype || !(*prototype)->vehicle) std::abort();
            const AI_Entity& p = **prototype;
            if (p.meleeCount != type.meleeCount) std::abort();
            if (!Finite(p.vehicle->GetPosition()) || !Finite(p.vehicle->GetForward())) std::abort();
            if (Vector3::Length(p.baseDirection) > 1.0001) std::abort();
        });
        Play(*task);
    }
    CPManagedObject::CollectGarbage();
    return 0;
}
