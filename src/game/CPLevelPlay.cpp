// The level in play: the second half of its load (fog, ground, terrain,
// physics world, player), its start and stop, the per-frame update with
// the checkpoints and the mission's object groups.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "core/CPObjUpdater.h"
#include "core/CPRandom.h"
#include "game/CPCar.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPPhysics.h"
#include "game/CPWeaponsSystem.h"
#include "platform/math/MathConstants.h"
#include "platform/math/Matrix.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPPerspectiveCamera.h"
#include "Render/CPRender.h"
#include "Render/CPRenderBlock.h"
#include "scene/CPModelLoader.h"
#include "scene/CPParticlesManager.h"
#include "scene/CPRenderObject.h"
#include "script/CPScriptManager.h"
#include "Sound/CNAudio.h"

float g_listenerTimer = 0;

namespace {

using plat::kPi;
using plat::kTwoPi;

plat::Quaternion TurnZ(float angle)
{
    return plat::QuaternionRotationYawPitchRoll(0, 0, angle);
}

plat::Vec3 Forward(const CPGameObject& object)
{
    return plat::Vec3TransformNormal({0, -1, 0}, plat::MatrixRotationQuaternion(object.GetRotation()));
}

void Send(const char* script, const char* command, const std::string& params)
{
    if (CPScriptManager* scripts = GetScriptManager()) scripts->SendCommandByName(script, command, params);
}

void SendToCategory(const char* category, const char* command, const std::string& params)
{
    if (CPScriptManager* scripts = GetScriptManager()) scripts->SendCommandByCategory(category, command, params);
}

std::string Text(const char* key)
{
    CPGameData* data = GetGameData();
    return data ? data->GetText(key) : std::string();
}

void PostMissionText()
{
    Send("gamemenu", "mission_text", Text("ffd"));
}

void Sparks(const Vector3& at)
{
    const Vector3 up{0, 0, 1};
    if (CPWeaponsSystem* weapons = GetWeaponsSystem()) weapons->Create("check_sparks", &at, &up, -1, {}, nullptr, false);
}

}  // namespace

float CPLevel::HeadingOf(const plat::Vec3& forward, float fallback)
{
    const float length = std::sqrt(forward.x * forward.x + forward.y * forward.y);
    // Straight up or down the forward vector has no heading.
    if (!(length > 1e-6f) || !std::isfinite(length)) return fallback;
    const float c = std::fmax(-1.0f, std::fmin(1.0f, forward.x / length));
    const float heading = std::acos(c);
    return forward.y < 0 ? -heading : heading;
}

CPLevel::ObjectList* CPLevel::Group(LevelGroup array, std::int32_t index)
{
    if (array < 0 || array >= GroupCount || index < 0 || index >= kGroupsPerArray) return nullptr;
    return &groups[static_cast<std::size_t>(array)][static_cast<std::size_t>(index)];
}

void CPLevel::Build(const std::string& name, ObjectList& staticObjects, ObjectList& dynamicObjects)
{
    const float W = mapWidth, H = mapHeight;

    // 1-3. Fog around the field: corners, then the edges along x and y.
    auto fog = [&](const char* file, float x, float y, float angle) {
        CPPtr<CPGameObject> piece = LoadModel(file);
        if (!piece) return;
        piece->SetPosition({x, y, 0.2f});
        piece->SetRotation(TurnZ(angle));
        piece->UpdateTransform();
        staticObjects.push_back(piece);
    };
    fog("fogu.rdf", 5 - W / 2, 5 - H / 2, 0);
    fog("fogu.rdf", W / 2 - 5, 5 - H / 2, kPi / 2);
    fog("fogu.rdf", W / 2 - 5, H / 2 - 5, kPi);
    fog("fogu.rdf", 5 - W / 2, H / 2 - 5, 3 * kPi / 2);
    {
        const float k = (W - 40) * 0.1f - 0.1f;
        float x = 25 - W / 2;
        for (int i = 0; static_cast<float>(i) < k; ++i, x += 10) {
            fog("fog.rdf", x, H / 2 - 5, 3 * kPi / 2);
            fog("fog.rdf", x, -(H / 2 - 5), kPi / 2);
        }
    }
    {
        const float k = (H - 40) * 0.1f - 0.1f;
        float y = 25 - H / 2;
        for (int i = 0; static_cast<float>(i) < k; ++i, y += 10) {
            fog("fog.rdf", W / 2 - 5, y, kPi);
            fog("fog.rdf", -(W / 2 - 5), y, 0);
        }
    }

    // 4. The sleep grid; a map under 10 units a side has no cells.
    gridColumns = static_cast<std::int32_t>(W * 0.1f);
    gridRows = static_cast<std::int32_t>(H * 0.1f);
    sleepGrid.assign(static_cast<std::size_t>(gridColumns) * static_cast<std::size_t>(gridRows), {});

    // 5. The level's own model; the start wakes it.
    levelObject = LoadModel(name + ".rdf", 0);

    // 6. The flat ground the physics drives on; never drawn.
    CPPtr<CPGameObject> terrain = new CPGameObject("terrain");
    {
        CPPtr<CPRenderObject> ground = new CPRenderObject(terrain.Get());
        std::vector<CPVertex>& vertices = ground->GetLocalVertices();
        const plat::Vec3 corners[4] = {{-W / 2, -H / 2, 0}, {W / 2, -H / 2, 0}, {W / 2, H / 2, 0}, {-W / 2, H / 2, 0}};
        for (const plat::Vec3& corner : corners) {
            CPVertex v{};
            v.position = corner;
            v.normal = {0, 0, 1};
            vertices.push_back(v);
        }
        ground->GetIndices() = {0, 1, 2, 0, 2, 3};
        ground->ResetWorldVertices();
        terrain->SetDrawable(ground, DrawableMesh);
        terrain->UpdateTransform();
    }
    CPPhysics* physics = GetPhysics();
    if (physics) physics->AddLevelMesh(CPPtr<CPDrawable>(terrain->GetDrawable()));

    // 7. The tree root, one camera update and the physics world.
    treeRoot = new CPLevelBranch();
    camera->Update();
    if (physics) physics->CreateWorld();

    // 8. The terrain material.
    CPPtr<CPMaterial> landMaterial;
    if (g_materialManager)
        landMaterial = g_materialManager->GetMaterial(
            18, "land.fx", {name + "\\color.dds", name + "\\detail1.dds", name + "\\detail2.dds"});

    // 9. One tile per grid cell.
    const bool ownDetail = name == "level9" || name == "level10";
    for (std::int32_t c = 0; c < gridColumns; ++c)
        for (std::int32_t r = 0; r < gridRows; ++r) {
            const float x = 5 - W / 2 + 10.0f * static_cast<float>(c);
            const float y = 5 - H / 2 + 10.0f * static_cast<float>(r);
            CPPtr<CPGameObject> tile = LoadModel("land.rdf");
            // Only a mesh part has vertices to lay over the field.
            auto* part = tile && tile->GetDrawableKind() == DrawableMesh
                             ? dynamic_cast<CPRenderObject*>(tile->GetDrawable())
                             : nullptr;
            if (!part) continue;
            part->SetMaterial(landMaterial);
            part->SetStatic(0);
            tile->SetPhysicData(nullptr);
            tile->SetScript(nullptr);
            float a = 0, b = 0;
            if (!ownDetail) {
                a = static_cast<float>(PRand()) / 32767.0f > 0.5f ? 0.5f : 0.0f;
                b = static_cast<float>(PRand()) / 32767.0f > 0.5f ? 0.5f : 0.0f;
            }
            for (CPVertex& v : part->GetLocalVertices()) {
                if (!ownDetail) {
                    v.tu2 = v.tu * 0.5f + a;
                    v.tv2 = v.tv * 0.5f + b;
                } else {
                    v.tu2 = v.tu;
                    v.tv2 = v.tv;
                }
                v.tu = (W / 2 + v.position.x + x) / W;
                v.tv = 1 - (H / 2 + v.position.y + y) / H;
            }
            part->ResetWorldVertices();
            // The tile's box spans its mesh, so the view test keeps a tile
            // whose corner alone is in sight.
            plat::Vec3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
            for (const CPVertex& v : part->GetLocalVertices()) {
                low = {std::fmin(low.x, v.position.x), std::fmin(low.y, v.position.y), std::fmin(low.z, v.position.z)};
                high = {std::fmax(high.x, v.position.x), std::fmax(high.y, v.position.y),
                        std::fmax(high.z, v.position.z)};
            }
            if (low.x <= high.x)
                tile->SetObb(CPObb({(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2, 0},
                                   {(high.x - low.x) / 2, (high.y - low.y) / 2, (high.z - low.z) / 2 + 0.01f, 0}));
            tile->SetParentMatrix(plat::MatrixTranslation(x, y, 0));
            tile->UpdateTransform();
            staticObjects.push_back(tile);
        }

    // 10. The spatial tree over the static objects.
    treeRoot->Build({staticObjects.begin(), staticObjects.end()});
    treeRoot->Split();

    // 11. The enemy kinds, read at the first level.
    if (s_ai) s_ai->LoadAIData();

    // 12-14. The player's vehicle with its physics.
    BuildPlayer();

    // 15. Dynamic objects sleep in their cells until the player comes near.
    for (const CPPtr<CPGameObject>& object : dynamicObjects) AddToGrid(object);

    // 16. The first fitted weapon, then the bought equipment.
    player->ChooseStartWeapon();
    player->ApplyEquipment();
}

void CPLevel::BuildPlayer()
{
    const std::string model = "jeep.rdf";
    CPPtr<CPGameObject> jeep = LoadModel(model);
    player = new CPPlayer();
    if (jeep) player->CopyFrom(jeep);
    player->SetPosition({startPosition.x, startPosition.y, 2.5f});
    player->SetRotation(startRotation);
    player->UpdateTransform();

    playerHeading = HeadingOf(Forward(*player), 0);
    camera->SetYaw(playerHeading);
    // On the car from the start, as every update places it: a pick made
    // before the level's first update (the car's first aim) sees the car.
    camera->target = {startPosition.x, startPosition.y, 0.1f};
    camera->Update();

    CPPhysics* physics = GetPhysics();
    if (!physics) return;
    // The player gets its body and car whether or not the frame timer runs:
    // a player built without them would never drive.
    CPPhysics::BuildScope building(*physics);
    physics->AddObject(player);
    physics->AddBody(player, true);
    physics->AttachCar(player, "The player", "Data\\Meshes\\" + model);
    // Without physics data (a missing or bodiless jeep.rdf) there is no id to set.
    if (CPPtr<CPPhysicData> data = player->GetPhysicData()) data->SetCollisionId(2);
    physics->SetPlayer(player.Get());
    physics->SetCheckpointWatch(this);
}

bool CPLevel::Start()
{
    if (!IsPlayable()) {
        GetLog()->Write(0, "The level cannot start: it did not load\n");
        return false;
    }
    if (IsStarted()) {
        GetLog()->Write(0, "The level is running already\n");
        return false;
    }
    if (stopped) {
        GetLog()->Write(0, "The level was stopped: load it again to play it\n");
        return false;
    }

    g_frameTime = 0;
    CPKernel* kernel = CPKernel::Get();
    if (CPPhysics* physics = GetPhysics()) {
        physics->SetPriority(400);
        if (kernel) kernel->AddTask(CPPtr<CPTask>(physics));
    }
    camera->Attach(16);
    // A menu scene's fixed camera on layer 19 would take over every object
    // layer above it: the level's camera replaces it while the level runs.
    if (CPRender* render = g_render; render && render->GetLayerCamera(19) != render->GetLayerCamera(16))
        camera->Attach(19);
    if (CPRender* render = g_render) {
        render->SetLayerWorld(plat::MatrixIdentity(), 17);
        render->SetLayerWorld(plat::MatrixShadow({light.direction.x, light.direction.y, light.direction.z, 0},
                                                 plat::Plane{0, 0, -1, 0}),
                              16);
    }

    lightTask = new CPObjUpdater(1, this, &CPLevel::PushLight);
    lightTask->SetPriority(30);
    if (kernel) kernel->AddTask(CPPtr<CPTask>(lightTask.Get()));
    updateTask = new CPObjUpdater(1, this, &CPLevel::Update);
    updateTask->SetPriority(500);
    if (kernel) kernel->AddTask(CPPtr<CPTask>(updateTask.Get()));
    if (s_ai) s_ai->OnLevelStart();

    stopped = false;
    player->Activate(200);
    if (levelObject) levelObject->Activate(200);

    nextCheckpoint = checkpoints.begin();
    currentStage = 0;
    if (nextCheckpoint != checkpoints.end()) {
        currentCheckpoint = nextCheckpoint->object;
        currentCheckpoint->SetOwnVisible(true);
    } else {
        currentCheckpoint = nullptr;
    }
    if (minimap) minimap->SetTarget(currentCheckpoint);

    timeLeft = 600.0f;
    if (CPWeaponsSystem* weapons = GetWeaponsSystem()) {
        const Vector3& p = player->GetPosition();
        const Vector3 near{p.x + 10, p.y + 10, p.z};
        weapons->Create("time_bonus", &near, &near, -1.0f, {}, nullptr, false);
    }

    CPGameData* data = GetGameData();
    char text[256];
    std::snprintf(text, sizeof(text), "%f", data ? data->money : 0.0f);
    Send("gamemenu", "set_money", text);
    Send("gamemenu", "init_game_interface", "");
    if (data && !data->currentCar.engine.empty())
        if (const EngineInfo* engine = data->engines.Find(data->currentCar.engine)) {
            std::snprintf(text, sizeof(text), "%f,%f,%f", engine->carParams[0], engine->carParams[1],
                          engine->carParams[2]);
            Send("jeep", "set_car_params", text);
        }
    return true;
}

void CPLevel::Stop()
{
    if (!IsStarted()) return;
    if (g_particlesManager) g_particlesManager->Clear();
    if (CPWeaponsSystem* weapons = GetWeaponsSystem()) {
        weapons->Clear();
        weapons->Clear();
    }
    if (levelObject) levelObject->Deactivate();
    // Objects a group still holds outlive the list: they must not stay awake.
    for (const CPPtr<CPGameObject>& object : awakeObjects) object->Deactivate();
    awakeObjects.clear();
    if (player) player->Deactivate();
    // The enemies leave the physics before its world goes.
    if (s_ai) s_ai->OnLevelStop();
    if (CPPhysics* physics = GetPhysics()) physics->Stop();
    // The leaves woken around the player go to sleep as well: the stop
    // deactivates all that the level woke, a burning target's flames with it.
    if (treeRoot) {
        treeRoot->DeactivateObjects();
        treeRoot->PutToSleep();
    }
    updateTask->Stop();
    lightTask->Stop();
    lightTask = nullptr;
    updateTask = nullptr;
    stopped = true;
    sleepGrid.clear();
    gridColumns = 0;
    gridRows = 0;
    if (g_particlesManager) g_particlesManager->Clear();
}

void CPLevel::PushLight()
{
    if (CPRender* render = g_render) render->AddLight(light);
}

void CPLevel::Submit(CPGameObject* object, bool withShadow)
{
    CPRender* render = g_render;
    if (!render || !object) return;
    CPPtr<CPRenderBlock> block = render->GetRenderBlock();
    if (!block) return;
    block->AddObject(static_cast<CPRenderItem*>(object));
    if (withShadow) block->AddObjectWithMaterial(render->GetShadowMaterial(), static_cast<CPRenderItem*>(object));
}

void CPLevel::Update()
{
    if (!player || !camera) return;
    const float dt = g_frameTime;

    // 1. Mission text.
    if (missionTextPending) {
        missionTextPending = false;
        Send("gamemenu", "mission_text", Text("df"));
    }

    // 2. The shake runs down.
    if (shakeTime >= 0) {
        shakeTime += dt;
        if (shakeTime >= 0.4f) {
            shakeTime = -1.0f;
            shakeAmplitude = 0;
        }
    }
    if (shakeCooldown > 0) {
        shakeCooldown -= dt;
        if (shakeCooldown < 0) shakeCooldown = 0;
    }
    const float shake =
        shakeTime >= 0 ? (0.1f - 0.25f * shakeTime) * std::sin(60.0f * shakeTime) * shakeAmplitude : 0.0f;

    // 3-6. The time runs down without a floor: the display shows it, and
    // the scripts keep their own clock.
    timeLeft -= dt;
    UpdateActiveGrid();
    player->Update();
    const Vector3 p = player->GetPosition();
    if (treeRoot) treeRoot->UpdateActivation(p.x, p.y, kReach);

    // 7-8.
    camera->target = {p.x, p.y, 0.1f};
    const plat::Vec3 forward = Forward(*player);

    // 9. The listener follows the player five times a second at most.
    g_listenerTimer += dt;
    if (g_listenerTimer >= 0.2f) {
        g_listenerTimer = 0;
        if (CNAudio* audio = GetAudio()) audio->SetListenerPosition({p.x, p.y, p.z}, {0, 0, 0});
    }

    // 10-11.
    CPPtr<CPPerspectiveCamera> view = camera->GetPerspectiveCamera();
    // What is drawn is tested by the box of what it draws (its mesh and its
    // shadow), not by its collision boxes.
    auto inView = [&](const CPGameObject& object) {
        const CPAabb& box = object.GetBounds();
        const float lo[3] = {box.minimum.x, box.minimum.y, box.minimum.z};
        const float hi[3] = {box.maximum.x, box.maximum.y, box.maximum.z};
        return view && view->IsBoxVisible(lo, hi);
    };

    // 12. The current checkpoint: drawn when in view, reached within 4 units.
    if (currentCheckpoint) {
        if (inView(*currentCheckpoint)) Submit(currentCheckpoint.Get(), currentCheckpoint->HasShadow());
        const Vector3& c = currentCheckpoint->GetPosition();
        if ((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) < 16.0f) {
            lastCheckpointPosition = c;
            Sparks(c);
            currentCheckpoint->SetOwnVisible(false);
            char text[512];
            std::snprintf(text, sizeof(text), "%s,%f,%f,%d",
                          nextCheckpoint != checkpoints.end() ? nextCheckpoint->numberText.c_str() : "", c.x, c.y,
                          currentStage);
            SendToCategory("level", "check_point", text);
            Send("gamemenu", "check_point", text);
            SendToCategory("main", "say_point", "");
            if (nextCheckpoint != checkpoints.end()) ++nextCheckpoint;
            ++currentStage;
            if (minimap) minimap->SetTarget(nullptr);
            currentCheckpoint = nullptr;
            SetStageBarriers(true);
        }
    }

    // 13. Heading; straight up or down keeps the last one.
    const float heading = HeadingOf(forward, playerHeading);

    // 14. Speed.
    CPPtr<CPCar> car = player->GetCar();
    playerSpeed = car && car->GetBody() ? car->speed : 0.0f;
    if (s_ai) {
        Vector3 direction = forward;
        s_ai->UpdatePlayerVehicle(player, direction, SignedSpeed(playerSpeed, player->throttle));
    }

    // 15. Camera.
    float targetYaw = heading;
    if (targetYaw > kTwoPi || targetYaw < 0) {
        targetYaw = std::fmod(targetYaw, kTwoPi);
        if (targetYaw < 0) targetYaw += kTwoPi;
    }
    camera->targetYaw = targetYaw;
    playerHeading = heading;
    camera->shakeOffset = shake;
    camera->Update();

    CPRender* render = g_render;
    CPPtr<CPRenderBlock> block = render ? render->GetRenderBlock() : CPPtr<CPRenderBlock>();

    // 16. The minimap.
    if (g_cameraZoom < 0 && minimap) {
        minimap->Update(p, heading);
        if (block) {
            if (CPPtr<CPGameObject> pointer = minimap->GetPointerModel()) Submit(pointer.Get(), false);
            if (CPPtr<CPGameObject> building = minimap->GetBuildingModel()) Submit(building.Get(), false);
            block->AddDrawable(CPPtr<CPRenderable>(minimap.Get()));
        }
    }

    // 17-19. What is awake and in view, the player, the static objects.
    if (!block || !view) return;
    for (const CPPtr<CPGameObject>& object : awakeObjects)
        if (inView(*object)) Submit(object.Get(), true);
    for (const CPPtr<CPGameObject>& object : runTimeObjects)
        if (inView(*object)) Submit(object.Get(), true);
    Submit(player.Get(), true);
    if (treeRoot) treeRoot->CollectVisible(*view);
}

bool CPLevel::IsCurrentTarget(CPGameObject* object)
{
    const ObjectList* group = Group(GroupTargetGroups, currentTargetGroup);
    if (!group || !object) return false;
    for (const CPPtr<CPGameObject>& member : *group)
        if (member.Get() == object) return true;
    return false;
}

void CPLevel::OnTargetDestroyed(CPGameObject* object)
{
    auto erase = [object](ObjectList& group) {
        for (auto it = group.begin(); it != group.end(); ++it)
            if (it->Get() == object) {
                group.erase(it);
                return true;
            }
        return false;
    };
    if (ObjectList* group = Group(GroupTargetGroups, currentTargetGroup); group && !group->empty())
        if (erase(*group) && group->empty()) OpenTargetBarriers();
    if (ObjectList* group = Group(GroupStageTargets, currentStage); group && !group->empty())
        if (erase(*group) && group->empty()) RemoveStageObjects();
}

void CPLevel::TakeOutOfPlay(const CPPtr<CPGameObject>& object)
{
    object->SetCollision(false);
    object->Deactivate();
    // Out of the physics set too: the set would keep a pointer to the object.
    if (CPPhysics* physics = GetPhysics()) physics->RemoveObject(object);
    if (CPPtr<CPPhysicData> data = object->GetPhysicData()) data->DestroyBody();
}

void CPLevel::PutIntoPlay(const CPPtr<CPGameObject>& object)
{
    object->SetCollision(true);
    object->Activate(200);
    // An object whose leaf already woke it keeps the one body it has.
    if (CPPhysics* physics = GetPhysics()) physics->AddBody(object, true);
    if (CPPtr<CPPhysicData> data = object->GetPhysicData()) data->SetCollisionId(3);
}

void CPLevel::OpenTargetBarriers()
{
    ObjectList* barriers = Group(GroupTargetBarriers, currentTargetGroup);
    if (!barriers || barriers->empty()) return;
    // The glass alone is hidden, not what hangs below it.
    for (const CPPtr<CPGameObject>& object : *barriers) {
        if (CPPtr<CPGameObject> glass = object->FindChild("glass"))
            glass->SetOwnVisible(false);
        else if (object->GetName() == "glass")
            object->SetOwnVisible(false);
        TakeOutOfPlay(object);
    }
    PostMissionText();
    barriers->clear();
    ++currentTargetGroup;
}

void CPLevel::RemoveStageObjects()
{
    ObjectList* objects = Group(GroupStageObjects, currentStage);
    if (!objects || objects->empty()) return;
    for (const CPPtr<CPGameObject>& object : *objects) {
        if (CPPtr<CPGameObject> glass = object->FindChild("glass")) glass->SetOwnVisible(false);
        if (object->GetName() == "glass") object->SetOwnVisible(false);
        TakeOutOfPlay(object);
    }
    PostMissionText();
    objects->clear();
}

void CPLevel::SetStageBarriers(bool show)
{
    ObjectList* barriers = Group(GroupStageBarriers, currentStage - 1);
    if (!barriers || barriers->empty()) return;
    for (const CPPtr<CPGameObject>& object : *barriers) {
        CPPtr<CPGameObject> glass = object->FindChild("glass");
        if (glass) glass->SetVisible(show);
        if (show)
            PutIntoPlay(object);
        else
            TakeOutOfPlay(object);
    }
    if (!show) barriers->clear();
}

void CPLevel::ShowStageObjects()
{
    ObjectList* objects = Group(GroupStageObjects, currentStage);
    if (!objects) return;
    for (const CPPtr<CPGameObject>& object : *objects) {
        object->SetVisible(true);
        PutIntoPlay(object);
    }
}

void CPLevel::UpdateStageObjects()
{
    ObjectList* gates = Group(GroupCheckpointGates, currentStage - 1);
    if (!gates || gates->empty()) return;
    for (const CPPtr<CPGameObject>& object : *gates) {
        if (CPPtr<CPGameObject> glass = object->FindChild("glass"))
            glass->SetVisible(false);
        else
            object->SetVisible(false);
        TakeOutOfPlay(object);
    }
    gates->clear();
    PostMissionText();
}

void CPLevel::ShowNextCheckPoint()
{
    SetStageBarriers(false);
    if (nextCheckpoint != checkpoints.end()) {
        currentCheckpoint = nextCheckpoint->object;
        currentCheckpoint->SetOwnVisible(true);
        SendToCategory("main", "say_show", "");
        if (minimap) minimap->SetTarget(currentCheckpoint);
        Sparks(currentCheckpoint->GetPosition());
        ShowStageObjects();
        UpdateStageObjects();
    } else {
        currentCheckpoint = nullptr;
        if (minimap) minimap->SetTarget(nullptr);
    }
}
