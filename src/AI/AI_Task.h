#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "AI/AI_AttackDesc.h"
#include "AI/AI_Entity.h"
#include "AI/AI_ObstacleList.h"
#include "AI/AI_Registry.h"
#include "AI/AI_TypeDesc.h"
#include "AI/SimpleVehicle.h"
#include "core/CPPtr.h"
#include "core/CPStringMap.h"
#include "core/CPTask.h"
#include "game/EnemyBrains.h"
#include "game/LevelAI.h"

// Live enemies of the kinds "walker", "walker_2" and "walker3".
extern std::int32_t AI_LiveWalkerCount;
bool AI_IsWalkerKind(const std::string& kind);

// The kernel task that runs the enemies and holds what they share: the
// kinds of Data\ai.dat with their Data\Ai descriptions, one prototype per
// kind, each kind's loop sound and live count, the registry of live
// enemies, the vehicle that mirrors the player and the path-finding grid.
// One lives from start-up to shutdown; the level start adds it to the
// kernel at priority 100 and the level stop takes it out.
class RecordFaults;

class AI_Task : public CPTask, public LevelAI, public EnemyBrains {
public:
    // The largest grid InitGrid makes, in cells.
    static constexpr std::int64_t kMaxGridCells = 1024 * 1024;
    // A search beyond this stamp first clears every stamp.
    static constexpr std::int32_t kMaxSearchStamp = 1000000;

    AI_Task();
    ~AI_Task() override;

    std::uint32_t GetObjectSize() override { return sizeof(AI_Task); }
    std::string GetTypeName() override { return "AI_Task"; }
    // Nothing moves, thinks or ages while the frame timer is stopped.
    void Update() override;
    int GetKind() override { return 1; }

    // The level's side.
    void LoadAIData() override;
    void InitGrid(std::int32_t width, std::int32_t height, float cellSize) override;
    std::int32_t GetGridWidth() const override { return gridWidth; }
    std::int32_t GetGridHeight() const override { return gridHeight; }
    void SetGridCell(std::int32_t x, std::int32_t y, std::uint8_t value) override;
    void UpdatePlayerVehicle(CPPtr<CPGameObject> player, Vector3& direction, float speed) override;
    void OnLevelStart() override;
    void OnLevelStop() override;

    // The text of Data\ai.dat, line by line, into the kinds; the descriptions
    // are read from Data\Ai.
    void ReadAIData(std::string_view text);
    // Reads a kind's description file; false (nothing changed) when it
    // cannot be read.
    bool LoadAIDescription(const std::string& path, AI_AttackDesc& meleeAttack1, AI_AttackDesc& meleeAttack2,
                           AI_AttackDesc& fireAttack, CPStringMap<std::string>& sounds);
    // The text of a description: "melee" lines fill the first attack, then
    // the second (the last wins), the first "fire" line the fire attack,
    // every other line maps its first word to its second. Answers how many
    // lines it read, and counts in faults those that do not read.
    static std::size_t ReadAIDescription(std::string_view text, AI_AttackDesc& meleeAttack1,
                                         AI_AttackDesc& meleeAttack2, AI_AttackDesc& fireAttack,
                                         CPStringMap<std::string>& sounds, RecordFaults* faults = nullptr);

    // An enemy of the kind left: its count goes down, and its loop sound
    // stops with the last one.
    void OnEnemyRemoved(const std::string& kind);
    // A clone of the kind's prototype at (x, y) joins the level and the
    // registry; an unknown kind places nothing, and a prototype that cannot
    // be cloned places nothing and is named in the log.
    void AddEnemy(const std::string& kind, float x, float y);

    // The game objects' side.
    bool HasEntity(const AI_Entity* entity) const override;
    bool IgnoresHits(const AI_Entity& entity) const override { return entity.dead; }
    bool IsWalker(const AI_Entity* entity) const override;
    void OnAnimationStopped(AI_Entity& entity) override { entity.OnAnimationStopped(); }
    void OnAnimationReport(AI_Entity& entity, float value) override { entity.OnAnimationReport(value); }
    void OnSecondAnimationReport(AI_Entity& entity, float value) override { entity.OnSecondAnimationReport(value); }
    void OnDamage(AI_Entity& entity, const Vector3& point, const Vector3& direction, float damage, bool noSplash,
                  bool oilOnly, bool weakOnly) override
    {
        entity.OnDamage(point, direction, damage, noSplash, oilOnly, weakOnly);
    }
    void SetGibOnDeath(AI_Entity& entity, bool on) override { entity.gibOnDeath = on; }
    // One log line per live enemy.
    void DumpInfo() const;
    // False for a kind without a prototype; otherwise a prototype without a
    // body gets the model "<kind>.rdf".
    bool PreloadEnemyModel(const std::string& kind);

    // Path finding on the grid. World points map to cells at the level's
    // 2 units a cell; grid coordinates are world coordinates shifted to put
    // the grid's corner at 0.
    bool IsCellFree(float x, float y) const;
    // 1 when a path was found (or the entity is already on one in the
    // target's cell), 2 when there is none.
    std::int32_t FindPath(AI_Entity& entity, std::int32_t sx, std::int32_t sy, std::int32_t tx, std::int32_t ty);
    void AdvanceWaypoint(AI_Entity& entity, std::int32_t x, std::int32_t y, std::int32_t radius);
    // The centre of the current waypoint's cell in grid coordinates; the
    // steering target as it is when the entity has no current waypoint.
    float GetWaypointX(const AI_Entity& entity) const;
    float GetWaypointY(const AI_Entity& entity) const;

    static AI_Task* Get() { return s_instance; }

    std::unique_ptr<AI_ObstacleList> obstacleList;
    std::unique_ptr<AI_Registry> registry;
    CPPtr<SimpleVehicle> playerVehicle;
    CPStringMap<AI_TypeDesc> typeDescs{100};
    CPStringMap<CPPtr<AI_Entity>> prototypes{100};
    CPStringMap<std::string> kindSounds{100};
    CPStringMap<std::int32_t> liveCounts{100};
    bool dataLoaded = false;

    // A cell is closed in the current search when its stamp equals
    // searchStamp, open when it equals searchStamp − 1.
    std::int32_t searchStamp = 10;
    // gridWidth columns of gridHeight cells, [x][y]: 0 free, 1 blocked.
    std::vector<std::uint8_t> grid;
    std::int32_t gridWidth = 0;
    std::int32_t gridHeight = 0;
    float cellSize = 0;
    // Per heap item (width × height + 2): the binary heap of item numbers
    // (1-based), the item's cell and its costs.
    std::vector<std::int32_t> openList;
    std::vector<std::int32_t> openX;
    std::vector<std::int32_t> openY;
    std::vector<std::int32_t> costF;
    std::vector<std::int32_t> costH;
    // Where each item stands in the heap, kept with every move.
    std::vector<std::int32_t> heapPlace;
    // Per cell, [x][y] with (width + 1) × (height + 1) entries.
    std::vector<std::int32_t> listStamps;
    std::vector<std::int32_t> parentX;
    std::vector<std::int32_t> parentY;
    std::vector<std::int32_t> costG;
    // The item of each open cell in the current search.
    std::vector<std::int32_t> cellItem;

    // Updates run since the last level start.
    std::uint32_t GetUpdateCount() const { return m_updateCount; }

private:
    // Index of a cell in the per-cell arrays.
    std::size_t Cell(std::int32_t x, std::int32_t y) const
    {
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(gridHeight + 1) + static_cast<std::size_t>(y);
    }
    bool IsBlocked(std::int32_t x, std::int32_t y) const
    {
        return grid[static_cast<std::size_t>(x) * static_cast<std::size_t>(gridHeight) + static_cast<std::size_t>(y)] != 0;
    }

    std::uint32_t m_updateCount = 0;
    static AI_Task* s_instance;
};
