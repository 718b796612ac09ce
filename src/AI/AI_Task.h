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

// Live enemies of the kinds "walker", "walker_2" and "walker3".
extern std::int32_t AI_LiveWalkerCount;

// The kernel task that runs the enemies and holds what they share: the
// kinds of Data\ai.dat with their Data\Ai descriptions, one prototype per
// kind, each kind's loop sound and live count, the registry of live
// enemies and the vehicle that mirrors the player.
class AI_Task : public CPTask {
public:
    AI_Task();
    ~AI_Task() override;

    std::uint32_t GetObjectSize() override { return sizeof(AI_Task); }
    std::string GetTypeName() override { return "AI_Task"; }
    // Nothing moves, thinks or ages while the frame timer is stopped.
    void Update() override;
    int GetKind() override { return 1; }

    // The enemy kinds, read once; later calls do nothing.
    void LoadAIData();
    // The AI's mirror of the player: its place, its move direction
    // (flattened and normalised in place) and its signed speed.
    void UpdatePlayerVehicle(CPPtr<CPGameObject> player, Vector3& direction, float speed);

    // The text of Data\ai.dat, line by line, into the kinds; the descriptions
    // are read from Data\Ai.
    void ReadAIData(std::string_view text);
    // Reads a kind's description file; false (nothing changed) when it
    // cannot be read.
    bool LoadAIDescription(const std::string& path, AI_AttackDesc& meleeAttack1, AI_AttackDesc& meleeAttack2,
                           AI_AttackDesc& fireAttack, CPStringMap<std::string>& sounds);
    // The text of a description: "melee" lines fill the first attack, then
    // the second (the last wins), the first "fire" line the fire attack,
    // every other line maps its first word to its second.
    static void ReadAIDescription(std::string_view text, AI_AttackDesc& meleeAttack1, AI_AttackDesc& meleeAttack2,
                                  AI_AttackDesc& fireAttack, CPStringMap<std::string>& sounds);

    // An enemy of the kind left: its count goes down, and its loop sound
    // stops with the last one.
    void OnEnemyRemoved(const std::string& kind);
    // A clone of the kind's prototype at (x, y) joins the level and the
    // registry; an unknown kind places nothing, and a prototype that cannot
    // be cloned places nothing and is named in the log.
    void AddEnemy(const std::string& kind, float x, float y);
    bool HasEntity(const AI_Entity* entity) const;
    // False for a kind without a prototype; otherwise a prototype without a
    // body gets the model "<kind>.rdf".
    bool PreloadEnemyModel(const std::string& kind);

    static AI_Task* Get() { return s_instance; }

    std::unique_ptr<AI_ObstacleList> obstacleList;
    std::unique_ptr<AI_Registry> registry;
    CPPtr<SimpleVehicle> playerVehicle;
    CPStringMap<AI_TypeDesc> typeDescs{100};
    CPStringMap<CPPtr<AI_Entity>> prototypes{100};
    CPStringMap<std::string> kindSounds{100};
    CPStringMap<std::int32_t> liveCounts{100};
    bool dataLoaded = false;

private:
    static AI_Task* s_instance;
};
