#pragma once
#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "AI/Vector3.h"
#include "core/CPPtr.h"
#include "core/CPStringMap.h"
#include "game/CPCamera.h"
#include "game/CPGameObject.h"
#include "game/CPLevelBranch.h"
#include "game/CPMiniMap.h"
#include "game/CPPhysics.h"
#include "game/CPPlayer.h"
#include "game/CPRunTimeObjects.h"
#include "game/EnemyBrains.h"
#include "game/LevelAI.h"
#include "game/LevelFile.h"
#include "game/MissionInfo.h"
#include "game/RayQuery.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/math/MathTypes.h"
#include "Render/CPDeviceResource.h"

class CPObjUpdater;
class CPModelLoader;

// One checkpoint of the level, in file order.
struct CheckpointRecord {
    std::string numberText;
    std::int32_t number = 0;
    CPPtr<CPGameObject> object;
};

// The level being played: everything placed from its .lvl file, the light,
// the chase camera, the tree of static objects, the sleep grid of dynamic
// ones and the player. There is at most one; GetLevel answers it.
class CPLevel : public CPDeviceResource, public CheckpointWatch {
public:
    using ObjectList = std::list<CPPtr<CPGameObject>>;
    using GroupArray = std::array<ObjectList, kGroupsPerArray>;

    // The player's reach along x and along y.
    static constexpr float kReach = 160.0f;

    CPLevel();
    ~CPLevel() override;
    CPLevel(const CPLevel&) = delete;
    CPLevel& operator=(const CPLevel&) = delete;

    void OnLostDevice() override {}
    void OnResetDevice() override { PushLight(); }
    std::string GetTypeName() const { return "CPLevel"; }
    // Puts the audio listener back above the middle of the field, still.
    virtual void ResetListener();

    // Reads Data\Levels\<name>.lvl and places what it holds; false when the
    // file cannot be read or is refused (then nothing is placed).
    bool Load(const std::string& name);
    // Puts a loaded level into play: its tasks join the kernel, the player
    // and the level object wake, the first checkpoint shows. Refused (false,
    // with a log line) on a level that did not load, runs already or was
    // stopped (its grid is gone: load it again).
    bool Start();
    // Takes a running level out of play; a level not running is left alone.
    void Stop();
    bool IsStarted() const { return updateTask != nullptr; }
    // Whether the load built the level whole: a camera and a player.
    bool IsPlayable() const { return camera && player; }

    // Per frame while running: the level update and the light push.
    void Update();
    void PushLight();

    // Mission progress on the object groups.
    bool IsCurrentTarget(CPGameObject* object);
    void OnTargetDestroyed(CPGameObject* object);
    void OpenTargetBarriers();
    void RemoveStageObjects();
    void SetStageBarriers(bool show);
    void ShowStageObjects();
    void UpdateStageObjects();
    void ShowNextCheckPoint();
    // The group of an array; null for an index outside 0 to 19.
    ObjectList* Group(LevelGroup array, std::int32_t index);
    // The signed speed the AI reads for the player, from the throttle's sign.
    static float SignedSpeed(float speed, float throttle) { return throttle < 0 ? speed : -speed; }
    // Heading of a forward vector, or fallback when it has no flat part.
    static float HeadingOf(const plat::Vec3& forward, float fallback);

    void AddCheckpoint(const std::string& kind, float x, float y, float z, float qx, float qy, float qz, float qw);
    void SetMissionTextPending() override { missionTextPending = true; }
    CPGameObject* GetCurrentCheckpointObject() override { return currentCheckpoint.Get(); }
    CPPtr<CPCamera> GetCamera() const { return camera; }

    // Objects other parts add during play.
    void AddObject(CPPtr<CPGameObject> object);
    void RemoveObject(CPPtr<CPGameObject> object);

    // Queries.
    bool CrossRay(RayQuery& query);
    bool CrossRayEx(RayQuery& query, bool withRunTimeObjects);
    void CollectObjectsInSphere(const Vector3& centre, float radius, ObjectList& out, bool skipPlayer,
                                bool skipRunTimeObjects, bool skipGrid);
    // The live enemies among the run-time objects that lie strictly on the
    // positive side of line1 and the negative side of line2, in list order;
    // a line (a, b, c) gives a·x + b·y + c at a point (x, y).
    void CollectEnemiesInSlab(const float line1[3], const float line2[3], ObjectList& out);
    // The same walk handing each one to visit, with no list to fill.
    template <class Visit>
    void ForEachEnemyInSlab(const float line1[3], const float line2[3], Visit&& visit);
    void AddToGrid(CPPtr<CPGameObject> object);
    void UpdateActiveGrid();
    // Sizes the AI's path-finding grid to the map, 2 units a cell, and
    // writes every cell from the ray tests.
    void BuildAIGrid();
    bool IsAICellFree(std::int32_t column, std::int32_t row);

    // The parts of the screen the display covers during play (the weapon
    // panel, the minimap), in pixels; the display sets them each frame it
    // draws and clears them when it shows none.
    struct ScreenRect {
        float x = 0, y = 0, width = 0, height = 0;
    };
    std::vector<ScreenRect> displayCover;
    // Whether a point of the world shows under the display on the screen:
    // an enemy there is out of the player's sight although the camera sees it.
    bool IsUnderTheDisplay(const Vector3& point) const;

    // The enemy AI every level reaches; the AI task installs itself.
    static void SetAI(LevelAI* ai) { s_ai = ai; }
    static LevelAI* GetAI() { return s_ai; }

    // The player the level construction creates; tests place one here.
    void SetPlayer(CPPtr<CPPlayer> newPlayer) { player = std::move(newPlayer); }
    CPPtr<CPPlayer> GetPlayer() const { return player; }
    // Hands the aim point and the aimed-at object to the player's weapon.
    void SetPlayerWeaponPos(const Vector3& point, CPPtr<CPGameObject> object);

    // The sleep cell of a point; false when it lies outside the grid.
    bool CellOf(const Vector3& position, std::int32_t& column, std::int32_t& row) const;
    ObjectList& GridCell(std::int32_t column, std::int32_t row)
    {
        return sleepGrid[static_cast<std::size_t>(column) * static_cast<std::size_t>(gridRows) +
                         static_cast<std::size_t>(row)];
    }

    // The AI grid's columns and rows as the AI made it (0 without an AI).
    std::int32_t aiColumns = 0;
    std::int32_t aiRows = 0;

    // Fields, in the order the game keeps them.
    std::array<GroupArray, GroupCount> groups;
    SourcePoints sourcePoints{100};
    std::list<CheckpointRecord> checkpoints;
    std::list<CheckpointRecord>::iterator nextCheckpoint = checkpoints.end();
    std::int32_t currentStage = 0;
    CPPtr<CPGameObject> currentCheckpoint;
    CPPtr<CPObjUpdater> updateTask;
    CPPtr<CPObjUpdater> lightTask;
    CPPtr<CPGameObject> levelObject;
    CPPtr<CPLevelBranch> treeRoot;
    ObjectList awakeObjects;
    std::vector<ObjectList> sleepGrid;
    CPRunTimeObjects runTimeObjects;
    CPPtr<CPCamera> camera;
    plat::Light light{};
    bool stopped = false;
    float mapWidth = 10;
    float mapHeight = 10;
    float timeLeft = 600;
    float playerSpeed = 0;
    std::int32_t gridColumns = 0;
    std::int32_t gridRows = 0;
    CPPtr<CPPlayer> player;
    bool playerHasShot = false;
    float playerHeading = 0;
    std::int32_t currentTargetGroup = 0;
    Vector3 lastCheckpointPosition{0, 0, 0};
    bool missionTextPending = false;
    float shakeTime = -1.0f;
    float shakeCooldown = 0;
    float shakeAmplitude = 3.0f;
    CPPtr<CPMiniMap> minimap;

    // Where the level construction puts the player.
    Vector3 startPosition{0, 0, 0};
    plat::Quaternion startRotation;

private:
    // Loads a model; empty when it does not load. The world's models take
    // their material types from 20 up; the level's own model from 0, so
    // that its level-world sections (type 17) meet layer 17's world.
    CPPtr<CPGameObject> LoadModel(const std::string& fileName, std::int32_t materialTypeBase = 20);
    void PlaceObject(const LevelRecord& record, const std::string& kind, ObjectList& staticObjects,
                     ObjectList& dynamicObjects);
    // The second half of Load: fog, grid, ground, tree, physics, tiles, player.
    void Build(const std::string& name, ObjectList& staticObjects, ObjectList& dynamicObjects);
    void BuildPlayer();
    // Hidden already as the caller wants it: no collision, asleep, no body.
    void TakeOutOfPlay(const CPPtr<CPGameObject>& object);
    void PutIntoPlay(const CPPtr<CPGameObject>& object);
    void Submit(CPGameObject* object, bool withShadow);
    // Whether the player's reach square lies near the ray.
    bool RayReachesPlayer(const RayQuery& query) const;

    static LevelAI* s_ai;
};

template <class Visit>
void CPLevel::ForEachEnemyInSlab(const float line1[3], const float line2[3], Visit&& visit)
{
    // Only enemies the AI still runs and that still take hits; without the
    // AI there are none.
    const EnemyBrains* brains = CPGameObject::GetEnemyBrains();
    if (!brains) return;
    for (const CPPtr<CPGameObject>& object : runTimeObjects) {
        const AI_Entity* entity = object->GetAIEntity();
        if (!entity) continue;
        const Vector3& p = object->GetPosition();
        if (!(line1[0] * p.x + line1[1] * p.y + line1[2] > 0 && line2[0] * p.x + line2[1] * p.y + line2[2] < 0))
            continue;
        // The registry is asked before the entity is read: a body may
        // outlive the entity it points to.
        if (brains->HasEntity(entity) && !brains->IgnoresHits(*entity)) visit(*object);
    }
}

// The current level; null while none is loaded.
CPLevel* GetLevel();

// Frame time gathered since the audio listener last followed the player.
extern float g_listenerTimer;
