/*
 * Loads a level file and answers world queries over it. s_level points at the newest constructed
 * level, and the destructor clears it only if it still points here. Load reads the file, sets the
 * camera, light, shadow matrix and start position, then sends each record to the player start, a
 * checkpoint, a source point or PlaceObject, before Build and BuildAIGrid. Ray and sphere queries
 * always test the static tree. They reach the awake and run-time objects only near the player.
 * UpdateActiveGrid keeps a sleep grid of 10-unit cells: it wakes the cells around the player and
 * puts far objects back to sleep. The AI grid is a separate 2-unit lattice filled by ray probes.
 */
#include "game/CPLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/CPLog.h"
#include "core/CPObjUpdater.h"
#include "core/CPRandom.h"
#include "core/CPSettings.h"
#include "core/Geometry.h"
#include "files/CPFileReader.h"
#include "files/StringUtils.h"
#include "game/CPPhysics.h"
#include "platform/math/Matrix.h"
#include "Render/CPPerspectiveCamera.h"
#include "scene/CPModelLoader.h"
#include "Sound/CNAudio.h"

namespace {

CPLevel* s_level = nullptr;

// A zero quaternion cannot be turned into a rotation: it reads as none.
plat::Quaternion Rotation(float x, float y, float z, float w)
{
    // Records with all-zero quaternions get the identity instead of a degenerate rotation.
    if (x == 0 && y == 0 && z == 0 && w == 0) return plat::QuaternionIdentity();
    return {x, y, z, w};
}

bool Within(const CPGameObject& object, const Vector3& point, float reach)
{
    // Only x and y are compared: a square of side 2·reach, with height ignored.
    const Vector3& p = const_cast<CPGameObject&>(object).GetPosition();
    return std::fabs(p.x - point.x) <= reach && std::fabs(p.y - point.y) <= reach;
}

// trunc(v) clamped into [lo, hi], taken in floating point first so that a
// far or NaN value never reaches the integer conversion.
std::int32_t ClampedCell(float v, std::int32_t lo, std::int32_t hi)
{
    // The negated test also sends NaN to lo. Examples: 3.7 in [0, 9] gives 3, -0.5 gives 0, and 12
    // gives 9.
    if (!(v > static_cast<float>(lo))) return lo;
    if (v >= static_cast<float>(hi)) return hi;
    return static_cast<std::int32_t>(v);
}

}  // namespace

CPLevel* GetLevel()
{
    return s_level;
}

CPLevel::CPLevel()
{
    // The last constructed level takes the global.
    s_level = this;
    light.type = plat::LightDirectional;
    light.diffuse = {0, 0, 0, 0};
    light.direction = {0, 0, 0};
}

CPLevel::~CPLevel()
{
    // The kernel may still list the updaters: they must not reach a level
    // that is gone.
    if (updateTask) updateTask->Stop();
    // The tasks are stopped before anything they use is released.
    if (lightTask) lightTask->Stop();
    minimap = nullptr;
    player = nullptr;
    camera = nullptr;
    runTimeObjects.clear();
    awakeObjects.clear();
    treeRoot = nullptr;
    levelObject = nullptr;
    lightTask = nullptr;
    updateTask = nullptr;
    currentCheckpoint = nullptr;
    checkpoints.clear();
    sourcePoints.Clear();
    sleepGrid.clear();
    // Group lists are cleared from the last group backward.
    for (auto array = groups.rbegin(); array != groups.rend(); ++array)
        for (ObjectList& list : *array) list.clear();
    // The physics' checkpoint watch is dropped only if it is this level.
    if (CPPhysics* physics = GetPhysics(); physics && physics->GetCheckpointWatch() == this)
        physics->SetCheckpointWatch(nullptr);
    // A newer level may already have taken the global.
    if (s_level == this) s_level = nullptr;
}

CPPtr<CPGameObject> CPLevel::LoadModel(const std::string& fileName, std::int32_t materialTypeBase)
{
    return LoadModelAnyway(fileName, materialTypeBase);
}

bool CPLevel::Load(const std::string& name)
{
    g_cameraZoom = -3.0f;

    // Example: "level3" reads Data\Levels\level3.lvl.
    const std::string path = "Data\\Levels\\" + name + ".lvl";
    CPFileReader reader(path, false);
    LevelFile file;
    if (FAILED(reader.Load())) {
        GetLog()->Write(0, "Level %s could not be read\n", NameForMessage(path).c_str());
        // On failure the AI grid is still rebuilt, from whatever map size the level already holds.
        BuildAIGrid();
        return false;
    }
    if (!ReadLevelFile(reader, file)) {
        GetLog()->Write(0, "Level %s is damaged and was not loaded\n", NameForMessage(path).c_str());
        BuildAIGrid();
        return false;
    }

    sourcePoints.Clear();
    // Models loaded from here on get a white vertex colour.
    if (g_modelLoader) g_modelLoader->vertexColour = 0xFFFFFFFF;

    camera = new CPCamera();
    camera->distance = 40.0f;

    light = plat::Light{};
    light.type = plat::LightDirectional;
    light.ambient = {0, 0, 0, 0};
    light.diffuse = {0, 0, 0, 0};
    light.direction = {0, 0, 0};
    light.range = 10000.0f;

    // The file stores half extents; the map spans -halfWidth to +halfWidth.
    mapWidth = 2 * file.halfWidth;
    mapHeight = 2 * file.halfHeight;

    minimap = new CPMiniMap();
    minimap->Init(name, mapWidth, mapHeight);

    // Without a light record, the light stays black with a zero direction.
    if (file.lightCount > 0) {
        // The file gives the transform column by column; the fourth column
        // is (0, 0, 0, 1).
        plat::Matrix t = plat::MatrixIdentity();
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 4; ++row) t.m[row][column] = file.lightTransform[column * 4 + row];
        // Transforming (0,0,-1) and the origin and subtracting cancels the translation, leaving
        // the direction.
        const plat::Vec4 a = plat::Vec3Transform({0, 0, -1}, t);
        const plat::Vec4 b = plat::Vec3Transform({0, 0, 0}, t);
        light.direction = {a.x - b.x, a.y - b.y, a.z - b.z};
        // Each colour byte is scaled by 1/256, so 0xFF gives 0.996 rather than 1.
        const float r = static_cast<float>((file.lightColour >> 16) & 0xFF) * 0.00390625f;
        const float g = static_cast<float>((file.lightColour >> 8) & 0xFF) * 0.00390625f;
        const float bl = static_cast<float>(file.lightColour & 0xFF) * 0.00390625f;
        light.diffuse = {r, g, bl, 1.0f};
        light.specular = {r, g, bl, 1.0f};
    }
    // Projects shadows along the light onto the z = 0 plane.
    g_shadowMatrix = plat::MatrixShadow({light.direction.x, light.direction.y, light.direction.z, 0},
                                        plat::Plane{0, 0, -1, 0});

    // Where no record says, the start depends on the level.
    if (name == "level2" || name == "level4" || name == "level6")
        startPosition = {-100, -100, 0};
    else if (name == "level7" || name == "level8" || name == "level9")
        startPosition = {100, -100, 0};
    else
        startPosition = {100, 100, 0};
    startRotation = plat::QuaternionIdentity();

    ObjectList staticObjects, dynamicObjects;
    for (const LevelRecord& record : file.records) {
        const std::string kind = LevelKind(record.name);
        if (kind == "player") {
            // A player record overrides the default start, with z forced to 0.
            startPosition = {record.x, record.y, 0};
            startRotation = Rotation(record.qx, record.qy, record.qz, record.qw);
        } else if (kind.compare(0, 3, "chk") == 0) {
            AddCheckpoint(kind, record.x, record.y, record.z, record.qx, record.qy, record.qz, record.qw);
        } else if (kind.compare(0, 3, "src") == 0) {
            std::string key;
            // A second source with the same key overwrites the first.
            if (ParseSourceKind(kind, key)) sourcePoints[key] = {record.x, record.y, record.z};
        } else {
            PlaceObject(record, kind, staticObjects, dynamicObjects);
        }
    }

    // Build runs only after all records are sorted into static and dynamic lists.
    Build(name, staticObjects, dynamicObjects);
    BuildAIGrid();
    return true;
}

void CPLevel::PlaceObject(const LevelRecord& record, const std::string& kind, ObjectList& staticObjects,
                          ObjectList& dynamicObjects)
{
    const GroupedKind grouped = ParseGroupedKind(kind);
    CPPtr<CPGameObject> object = LoadModel(grouped.model + ".rdf");
    if (!object) return;

    object->SetPosition({record.x, record.y, record.z});
    // The record's x, y and z are negated, giving the conjugate rotation; checkpoints do the same,
    // but the player start does not.
    object->SetRotation(Rotation(-record.qx, -record.qy, -record.qz, record.qw));
    object->UpdateTransform();
    // Animated scenery plays "idle" each at its own pace and phase, so that
    // no two flags wave in step. The two draws come in this order: the
    // tiles' detail offsets draw after them.
    if (object->GetDrawableKind() == DrawableAnimated) {
        AnimationStart idle;
        idle.name = "idle";
        // Example draws: pace from 0.8 to 1.2, start delay up to 1.
        idle.speed = 0.8f + 0.4f * PRand01();
        idle.startDelay = PRand01();
        object->StartAnimation(idle, true);
    }

    CPPtr<CPPhysicData> data = object->GetPhysicData();
    // Models named with the "glass_" prefix get collision id 3 even outside any group.
    if (grouped.model.compare(0, 6, "glass_") == 0 && data) data->SetAnimatedCollisionId(3);
    (data && data->mass > 0 ? dynamicObjects : staticObjects).push_back(object);

    // Ungrouped objects stop here, already in the static or dynamic list.
    if (grouped.group == GroupNone || grouped.index < 0) return;
    // Only objects with physics data have a collision id to set.
    auto collisionId3 = [&] {
        if (data) data->SetAnimatedCollisionId(3);
    };
    auto takeOut = [&] {
        object->SetCollision(false);
        object->Deactivate();
        if (CPPhysics* physics = GetPhysics()) physics->RemoveObject(object);
    };
    switch (grouped.group) {
    case GroupTargetBarriers:
    case GroupCheckpointGates:
        collisionId3();
        break;
    case GroupStageBarriers:
        collisionId3();
        // Stage barriers start hidden, with their glass child invisible, and without collision or
        // physics.
        if (CPPtr<CPGameObject> glass = object->FindChild("glass")) glass->SetVisible(false);
        takeOut();
        break;
    case GroupStageObjects:
        collisionId3();
        // Stage objects other than number 0 start hidden and out of the physics.
        if (grouped.number != 0) {
            object->SetVisible(false);
            takeOut();
        }
        break;
    case GroupStageTargets:
        object->stage = grouped.number;
        break;
    default:
        break;
    }
    // The object is also kept in its group's list, by group and index.
    groups[grouped.group][grouped.index].push_back(object);
}

void CPLevel::ResetListener()
{
    // The listener is fixed above the origin, looking at it.
    if (CNAudio* audio = GetAudio()) audio->SetListenerPosition({0, 0, 5}, {0, 0, 0});
}

void CPLevel::AddCheckpoint(const std::string& kind, float x, float y, float z, float qx, float qy, float qz,
                            float qw)
{
    CheckpointName parsed;
    if (!ParseCheckpointKind(kind, parsed)) return;
    CPPtr<CPGameObject> object = LoadModel(parsed.model + ".rdf");
    if (!object) return;
    object->SetOwnVisible(false);
    object->SetPosition({x, y, z});
    object->SetRotation(Rotation(-qx, -qy, -qz, qw));
    object->UpdateTransform();
    // The number is kept both as text and as a value.
    checkpoints.push_back({parsed.numberText, parsed.number, object});
}

void CPLevel::AddObject(CPPtr<CPGameObject> object)
{
    // The newest first: the enemy queries walk the list in this order.
    if (object) runTimeObjects.push_front(std::move(object));
}

void CPLevel::RemoveObject(CPPtr<CPGameObject> object)
{
    runTimeObjects.Remove(object);
}

bool CPLevel::IsUnderTheDisplay(const Vector3& point) const
{
    // With no cover rectangles or no camera, nothing counts as covered.
    if (displayCover.empty() || !camera) return false;
    const CPPtr<CPPerspectiveCamera> view = camera->GetPerspectiveCamera();
    if (!view) return false;
    // The clip square's -1..1 to the screen's pixels, y downward.
    const plat::Vec4 clip = plat::Vec3Transform({point.x, point.y, point.z}, view->GetViewProjection());
    // Points at or behind the camera plane are never covered.
    if (clip.w <= 0) return false;
    // Example: clip x/w of 0 lands at half the screen width; y is flipped so +1 is the top row.
    const float px = (clip.x / clip.w + 1) * 0.5f * static_cast<float>(screenWidth);
    const float py = (1 - clip.y / clip.w) * 0.5f * static_cast<float>(screenHeight);
    // Rectangles are half-open: the right and bottom edges are outside.
    for (const ScreenRect& r : displayCover)
        if (px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height) return true;
    return false;
}

bool CPLevel::RayReachesPlayer(const RayQuery& q) const
{
    if (!player) return false;
    // A box test around the segment's midpoint, then a distance test from the line in the xy
    // plane.
    const float half = q.length * 0.5f;
    const Vector3 mid = {q.origin.x + q.direction.x * half, q.origin.y + q.direction.y * half,
                         q.origin.z + q.direction.z * half};
    const Vector3& p = player->GetPosition();
    const float dx = p.x - mid.x, dy = p.y - mid.y;
    // Example: origin 0, direction (1,0,0) and length 10 put the midpoint at (5,0). The player
    // passes if |dx| ≤ 5 + kReach and |dy| ≤ kReach.
    return std::fabs(dx) <= std::fabs(q.direction.x) * half + kReach &&
           std::fabs(dy) <= std::fabs(q.direction.y) * half + kReach &&
           std::fabs(dx * q.direction.y - dy * q.direction.x) <=
               (std::fabs(q.direction.x) + std::fabs(q.direction.y)) * kReach;
}

bool CPLevel::CrossRay(RayQuery& q)
{
    // CrossRay never tests the player object itself; CrossRayEx does.
    bool hit = treeRoot && treeRoot->CrossRay(q);
    if (RayReachesPlayer(q)) {
        for (const CPPtr<CPGameObject>& object : awakeObjects)
            if (object->IntersectRay(q)) hit = true;
        if (runTimeObjects.IntersectRay(q)) hit = true;
    }
    // The end point comes from the final length, so a hit shortens it.
    q.end = {q.origin.x + q.direction.x * q.length, q.origin.y + q.direction.y * q.length,
             q.origin.z + q.direction.z * q.length};
    return hit;
}

bool CPLevel::CrossRayEx(RayQuery& q, bool withRunTimeObjects)
{
    bool hit = treeRoot && treeRoot->CrossRay(q);
    if (RayReachesPlayer(q)) {
        if (player->IntersectRay(q)) hit = true;
        for (const CPPtr<CPGameObject>& object : awakeObjects)
            if (object->IntersectRay(q)) hit = true;
        // Run-time objects are tested only when the caller asks.
        if (withRunTimeObjects && runTimeObjects.IntersectRay(q)) hit = true;
    }
    q.end = {q.origin.x + q.direction.x * q.length, q.origin.y + q.direction.y * q.length,
             q.origin.z + q.direction.z * q.length};
    return hit;
}

void CPLevel::CollectObjectsInSphere(const Vector3& centre, float radius, ObjectList& out, bool skipPlayer,
                                     bool skipRunTimeObjects, bool skipGrid)
{
    // The variant without land is used only when all three other sources are skipped.
    if (treeRoot) {
        if (skipPlayer && skipRunTimeObjects && skipGrid)
            treeRoot->CollectInSphereNoLand(centre, radius, out);
        else
            treeRoot->CollectInSphere(centre, radius, out);
    }
    auto touches = [&](const CPPtr<CPGameObject>& object) {
        return object->GetPartsBox().IntersectSphere(centre, radius);
    };
    if (player) {
        if (!skipPlayer && touches(player)) out.push_back(player);
        const Vector3& p = player->GetPosition();
        // Awake objects are gathered only when the player is within radius + kReach of the centre,
        // by a strict test.
        if (std::fabs(p.x - centre.x) < radius + kReach && std::fabs(p.y - centre.y) < radius + kReach)
            for (const CPPtr<CPGameObject>& object : awakeObjects)
                if (touches(object)) out.push_back(object);
        // Sleep-grid cells are taken around the player, not around the sphere's centre.
        if (!skipGrid && gridColumns > 0 && gridRows > 0) {
            // Columns are 10 units wide from the map's left edge. Example: mapWidth 200 puts x =
            // -100 in column 0.
            const std::int32_t c0 = ClampedCell((p.x - kReach + mapWidth / 2) * 0.1f, 0, gridColumns - 1);
            const std::int32_t c1 = ClampedCell((mapWidth / 2 + p.x + kReach) * 0.1f, 0, gridColumns - 1);
            const std::int32_t r0 = ClampedCell((p.y - kReach + mapHeight / 2) * 0.1f, 0, gridRows - 1);
            const std::int32_t r1 = ClampedCell((mapHeight / 2 + p.y + kReach) * 0.1f, 0, gridRows - 1);
            for (std::int32_t c = c0; c <= c1; ++c)
                for (std::int32_t r = r0; r <= r1; ++r)
                    for (const CPPtr<CPGameObject>& object : GridCell(c, r))
                        if (touches(object)) out.push_back(object);
        }
    }
    // By the cells the sphere covers: every run-time object is not walked.
    if (!skipRunTimeObjects) runTimeObjects.CollectInSphere(centre, radius, out);
}

void CPLevel::CollectEnemiesInSlab(const float line1[3], const float line2[3], ObjectList& out)
{
    // Each enemy the slab test finds is appended by address.
    ForEachEnemyInSlab(line1, line2, [&out](CPGameObject& object) { out.push_back(&object); });
}

bool CPLevel::CellOf(const Vector3& position, std::int32_t& column, std::int32_t& row) const
{
    // Example: mapWidth 200 and x = 5 give 10.5, which is column 10.
    const float c = (mapWidth / 2 + position.x) * 0.1f;
    const float r = (mapHeight / 2 + position.y) * 0.1f;
    // Truncation toward zero: −0.5 is column 0, as the grid has always had it.
    if (!(c > -1.0f && c < static_cast<float>(gridColumns)) || !(r > -1.0f && r < static_cast<float>(gridRows)))
        return false;
    column = static_cast<std::int32_t>(c);
    row = static_cast<std::int32_t>(r);
    // A fraction between -1 and 0 truncates to 0 and is kept.
    return column >= 0 && column < gridColumns && row >= 0 && row < gridRows;
}

void CPLevel::AddToGrid(CPPtr<CPGameObject> object)
{
    std::int32_t column = 0, row = 0;
    // Objects outside the grid are not stored in any cell.
    if (object && CellOf(object->GetPosition(), column, row)) GridCell(column, row).push_back(object);
}

void CPLevel::UpdateActiveGrid()
{
    if (!player || gridColumns <= 0 || gridRows <= 0) return;
    const Vector3 p = player->GetPosition();
    CPPhysics* physics = GetPhysics();

    // Awake objects outside the player's reach square go back to sleep and are re-filed by their
    // current cell. One outside the grid is dropped from both lists.
    for (auto it = awakeObjects.begin(); it != awakeObjects.end();) {
        const CPPtr<CPGameObject>& object = *it;
        if (Within(*object, p, kReach)) {
            ++it;
            continue;
        }
        object->Deactivate();
        if (physics) physics->RemoveObject(object);
        if (CPPtr<CPPhysicData> data = object->GetPhysicData()) data->DestroyBody();
        AddToGrid(object);
        it = awakeObjects.erase(it);
    }

    // Every cell touching the reach square wakes: its objects move to the awake list with a body,
    // a place in the physics and an activation of 200.
    const std::int32_t c0 = ClampedCell((p.x - kReach + mapWidth / 2) * 0.1f, 0, gridColumns - 1);
    const std::int32_t c1 = ClampedCell((mapWidth / 2 + p.x + kReach) * 0.1f, 0, gridColumns - 1);
    const std::int32_t r0 = ClampedCell((p.y - kReach + mapHeight / 2) * 0.1f, 0, gridRows - 1);
    const std::int32_t r1 = ClampedCell((mapHeight / 2 + p.y + kReach) * 0.1f, 0, gridRows - 1);
    for (std::int32_t c = c0; c <= c1; ++c)
        for (std::int32_t r = r0; r <= r1; ++r) {
            ObjectList& cell = GridCell(c, r);
            for (const CPPtr<CPGameObject>& object : cell) {
                awakeObjects.push_back(object);
                if (CPPtr<CPPhysicData> data = object->GetPhysicData()) data->CreateBody();
                if (physics) physics->AddObject(object);
                object->Activate(200);
            }
            // The cell is emptied so its objects are not woken twice.
            cell.clear();
        }
}

LevelAI* CPLevel::s_ai = nullptr;

void CPLevel::BuildAIGrid()
{
    // The counts are zeroed first, so without an AI object the grid is empty.
    aiColumns = 0;
    aiRows = 0;
    if (!s_ai) return;
    // Half the map's size goes to InitGrid with a 2-unit cell, matching IsAICellFree's probe
    // spacing.
    s_ai->InitGrid(static_cast<std::int32_t>(mapWidth * 0.5f), static_cast<std::int32_t>(mapHeight * 0.5f), 2.0f);
    aiColumns = s_ai->GetGridWidth();
    aiRows = s_ai->GetGridHeight();
    std::int32_t blocked = 0;
    for (std::int32_t i = 0; i < aiColumns; ++i)
        for (std::int32_t j = 0; j < aiRows; ++j) {
            const bool free = IsAICellFree(i, j);
            // A cell is 0 when free and 1 when blocked.
            s_ai->SetGridCell(i, j, free ? 0 : 1);
            blocked += free ? 0 : 1;
        }
    GetLog()->Write(kLogVerbose, "AI grid: %d x %d cells, %d blocked\n", aiColumns, aiRows, blocked);
}

bool CPLevel::IsAICellFree(std::int32_t i, std::int32_t j)
{
    // Eight horizontal directions, each tipped up by 0.5, probe 2 units. Any hit blocks the cell.
    static const float directions[8][3] = {{1, 0, 0.5f},  {-1, 0, 0.5f}, {0, 1, 0.5f},  {0, -1, 0.5f},
                                           {1, 1, 0.5f},  {1, -1, 0.5f}, {-1, 1, 0.5f}, {-1, -1, 0.5f}};
    // Example: with 100 columns, i = 0 sits at x = -100 and i = 50 at x = 0.
    const Vector3 origin = {static_cast<float>(2 * i - 2 * (aiColumns / 2)),
                            static_cast<float>(2 * j - 2 * (aiRows / 2)), 0};
    for (const auto& d : directions) {
        RayQuery q;
        q.origin = origin;
        q.direction = {d[0], d[1], d[2]};
        q.length = 2.0f;
        // Run-time objects count as obstacles, and so does the player when the probe passes near.
        if (CrossRayEx(q, true)) return false;
    }
    return true;
}
