// The demo's own scripts as the game runs them: the jeep's script turns
// the fire, mine, weapon and super weapon actions and the hits on the car
// into the player functions; the levels' script plays the mission's
// stages (their waves of enemies, their checkpoints and its own clock) and
// drops bonuses where enemies die.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <utility>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "game/CPCamera.h"
#include "game/CPEnemyTable.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPPlayer.h"
#include "gameapi/MissionFixture.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "support/ScratchDir.h"

namespace {

std::string ShippedScript(const char* name)
{
    return ReadWholeFile(std::string(VEXMOOR_SOURCE_DIR) + "/data/Scripts/" + name);
}

// The shipped script of a game object, running as the game runs it: the
// object's activation starts it and hands it the object.
class DemoScriptsTest : public MissionFixture {
protected:
    void Attach(CPGameObject& object, const char* name, const char* script, const char* category)
    {
        CPPtr<CPLuaScript> s = new CPLuaScript();
        ASSERT_EQ(s->LoadSource(name, ShippedScript(script)), 0);
        scripts->AddScript(s, {category});
        object.SetScript(s);
        object.Activate(100);
        kernel->RunPass();
    }

    // An action as the input sends it, and the frame that hears it.
    void Action(const std::string& action, int state)
    {
        scripts->SendCommandByCategory("action_listener", "key_action", action + "," + std::to_string(state));
        kernel->RunPass();
    }
};

TEST_F(DemoScriptsTest, TheJeepFiresDropsMinesSwitchesWeaponsAndTakesHits)
{
    MakePlayer({"lgun", "hmgun"});
    data->currentCar.weapons = {"lgun", "", "hmgun"};
    data->currentCar.superWeapon = "super";
    data->currentCar.superWeaponCount = 2;
    player->ChooseStartWeapon();
    // The chase camera looks on from the north-west, south-east up the
    // screen, from the car's first frame.
    level->camera = new CPCamera();
    Attach(*player, "jeep", "jeep.lua", "action_listener");
    EXPECT_FLOAT_EQ(level->camera->GetYaw(), 3.14159265f / 2);

    // Fire: held on either of its two bindings, frame after frame.
    Action("fire", 1);
    EXPECT_TRUE(player->fire);
    Action("fire_key", 1);
    Action("fire", 0);
    EXPECT_TRUE(player->fire);
    // A reload stops it; it fires on once reloaded, the key still held.
    player->reloading = true;
    kernel->RunPass();
    EXPECT_FALSE(player->fire);
    player->reloading = false;
    kernel->RunPass();
    EXPECT_TRUE(player->fire);
    Action("fire_key", 0);
    EXPECT_FALSE(player->fire);

    player->minesFitted = true;
    Action("mine", 1);
    EXPECT_TRUE(player->dropMine);
    Action("mine", 0);
    EXPECT_FALSE(player->dropMine);

    // Weapons: a wheel notch sends only a release, a key a press and a
    // release; each steps once, over the empty middle slot.
    ASSERT_EQ(player->weaponSlot, 0);
    Action("next_weapon", 0);
    EXPECT_EQ(player->weaponSlot, 2);
    Action("next_weapon_key", 1);
    Action("next_weapon_key", 0);
    EXPECT_EQ(player->weaponSlot, 0);
    Action("prev_weapon_key", 1);
    Action("prev_weapon_key", 0);
    EXPECT_EQ(player->weaponSlot, 2);
    Action("weapon1", 1);
    Action("weapon1", 0);
    EXPECT_EQ(player->weaponSlot, 0);
    EXPECT_EQ(player->weaponName, "lgun");
    Action("weapon3", 1);
    EXPECT_EQ(player->weaponName, "hmgun");
    Action("weapon2", 1);  // empty: nothing changes
    EXPECT_EQ(player->weaponSlot, 2);

    // The super weapon: one charge a press.
    Action("superweapon", 1);
    Action("superweapon", 0);
    EXPECT_EQ(data->currentCar.superWeaponCount, 1);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].name, "super");

    // A hit on the car costs its amount; the one that takes the last of
    // its health makes it a wreck, and the main scripts hear of it.
    player->health = 100;
    scripts->SendCommandByObject(player->GetScript(), "damage", "30.000000");
    kernel->RunPass();
    EXPECT_FLOAT_EQ(player->health, 70);
    EXPECT_FALSE(player->dead);
    TakeCommandLog(*loggers[1]);
    scripts->SendCommandByObject(player->GetScript(), "damage", "70.5");
    kernel->RunPass();
    EXPECT_FLOAT_EQ(player->health, 0);
    EXPECT_TRUE(player->dead);
    EXPECT_NE(TakeCommandLog(*loggers[1]).find("player_dead()"), std::string::npos);
}

// A mission line: seconds between two enemies, seconds on the clock,
// enemies in all and at once, the kinds, and a bonus from every dead one.
CheckPointInfo Stage(float interval, std::int32_t seconds, std::int32_t enemies, std::int32_t atOnce,
                     std::vector<EnemyGroup> kinds)
{
    return {interval, seconds, enemies, atOnce, std::move(kinds), 100, {{"time_bonus", 0, 100}}};
}

class DemoLevelScriptTest : public DemoScriptsTest {
protected:
    // The level with two checkpoints, the first shown, and its script running.
    void StartLevel()
    {
        for (const char* kind : {"walker", "scav"}) GiveBody(kind);
        level->mapWidth = level->mapHeight = 400;  // room for the spawn square
        for (int i = 1; i <= 2; ++i) {
            CPPtr<CPGameObject> checkpoint = new CPGameObject("chk" + std::to_string(i) + "_flag");
            level->checkpoints.push_back({std::to_string(i), i, checkpoint});
        }
        level->nextCheckpoint = level->checkpoints.begin();
        level->currentCheckpoint = level->checkpoints.front().object;
        levelObject = new CPGameObject("level1");
        Attach(*levelObject, "level1", "level.lua", "level");
        Log("main");
        Log("gamemenu");
    }

    void TearDown() override
    {
        g_frameTime = 0;
        if (levelObject) {
            levelObject->Deactivate();
            kernel->RunPass();
        }
        levelObject = nullptr;
        DemoScriptsTest::TearDown();
    }

    void Seconds(float s)
    {
        g_frameTime = 0.1f;
        for (int i = 0; i < static_cast<int>(s * 10 + 0.5f); ++i) kernel->RunPass();
    }

    // The car reaches the current checkpoint as the level reports it: the
    // checkpoints reached before it, and the list moved on.
    void Reach()
    {
        const int before = level->currentStage++;
        ++level->nextCheckpoint;
        level->currentCheckpoint = nullptr;
        scripts->SendCommandByCategory("level", "check_point", std::to_string(before + 1) + ",0,0," + std::to_string(before));
    }

    std::size_t Alive() const { return task->registry->GetCount(); }

    void RemoveOne()
    {
        task->registry->entities[0]->removeMe = true;
        task->registry->UpdateAll();
    }

    CPPtr<CPGameObject> levelObject;
};

TEST_F(DemoLevelScriptTest, EachStageSendsItsWaveAndTheNextCheckpointWaitsForItsEnd)
{
    // The first stage sends three, two at a time, half a second apart; the
    // second sends one scavenger.
    data->missionRecords = {Stage(0.5f, 60, 3, 2, {{"walker", 0, 50}, {"scav", 50, 100}}),
                            Stage(0.5f, 60, 1, 5, {{"scav", 0, 100}})};
    StartLevel();

    // The first comes a second after the start, the second half a second later.
    Seconds(0.8f);
    EXPECT_EQ(Alive(), 0u);
    Seconds(0.4f);
    EXPECT_EQ(Alive(), 1u);
    Seconds(3);
    EXPECT_EQ(Alive(), 2u);

    // The checkpoint reached with the wave not over: the display says what
    // is left to do, and the next checkpoint does not show.
    Reach();
    kernel->RunPass();
    EXPECT_NE(Log("gamemenu").find("mission_text("), std::string::npos);
    RemoveOne();
    Seconds(2);
    EXPECT_EQ(Alive(), 2u);  // the third comes
    RemoveOne();
    Seconds(2);
    EXPECT_EQ(Alive(), 1u);  // and no more
    EXPECT_FALSE(level->currentCheckpoint);
    EXPECT_EQ(Log("main"), "");

    // The last of them gone, the next checkpoint shows, and the next stage
    // sends its one.
    RemoveOne();
    kernel->RunPass();
    EXPECT_EQ(level->currentCheckpoint, level->checkpoints.back().object);
    EXPECT_EQ(Log("main"), "say_show();");
    Seconds(2);
    ASSERT_EQ(Alive(), 1u);
    EXPECT_EQ(task->registry->entities[0]->kind, "scav");

    // An enemy that dies drops a bonus by its stage's chances.
    scripts->SendCommandByCategory("level", "enemy_death", "scav,5.500000,-6.000000,0.000000");
    kernel->RunPass();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].name, "time_bonus");
    EXPECT_EQ(launches[0].position.x, 5.5f);
    EXPECT_EQ(launches[0].position.y, -6);

    // The last checkpoint: its scavenger stays alive, and for fifteen
    // seconds the mission waits for it; then it is won all the same.
    Reach();
    Seconds(13);
    EXPECT_EQ(Log("main"), "");
    Seconds(4);
    EXPECT_EQ(Log("main"), "level_done();");
}

// Once the checkpoint is reached and the wave sent, the last enemies have
// fifteen seconds in which none of them dies before the next checkpoint
// shows all the same; each one that dies starts the fifteen seconds again.
TEST_F(DemoLevelScriptTest, EachDeathAmongTheLastEnemiesStartsTheirWaitAgain)
{
    data->missionRecords = {Stage(0.5f, 300, 3, 3, {{"walker", 0, 50}, {"scav", 50, 100}}),
                            Stage(1, 300, 0, 1, {{"walker", 0, 100}})};
    StartLevel();
    Seconds(8);
    ASSERT_EQ(Alive(), 3u);
    Reach();
    Seconds(10);
    RemoveOne();
    Seconds(10);
    RemoveOne();
    Seconds(13);
    EXPECT_EQ(Log("main"), "");
    EXPECT_FALSE(level->currentCheckpoint);
    Seconds(3);
    EXPECT_EQ(Log("main"), "say_show();");
    EXPECT_EQ(level->currentCheckpoint, level->checkpoints.back().object);
}

// The first enemy of each kind in a mission is named on the display by its
// name and line in the enemy table; the next ones of the kind come
// unannounced; the next mission names them again.
TEST_F(DemoLevelScriptTest, TheLevelNamesEachKindOnTheDisplayTheFirstTimeOneComes)
{
    CPEnemyTable table;
    ASSERT_TRUE(table.Load("data\\enemies.dat"));
    auto words = [&](const char* kind) {
        const EnemyInfo* info = table.Find(kind);
        return "mission_text(" + (info ? info->textD + ": " + info->textE : "?") + ");";
    };
    data->missionRecords = {Stage(0.2f, 60, 3, 5, {{"scav", 0, 100}}), Stage(0.2f, 60, 1, 5, {{"walker", 0, 100}})};
    StartLevel();

    Seconds(3);
    ASSERT_EQ(Alive(), 3u);
    std::string told = Log("gamemenu");
    EXPECT_EQ(Count(told, words("scav")), 1) << told;
    EXPECT_EQ(Count(told, words("walker")), 0) << told;

    // The first stage's wave over at its checkpoint: the walker of the next
    // is named once.
    Reach();
    for (int i = 0; i < 3; ++i) RemoveOne();
    Seconds(3);
    ASSERT_EQ(Alive(), 1u);
    told = Log("gamemenu");
    EXPECT_EQ(Count(told, words("walker")), 1) << told;
    EXPECT_EQ(Count(told, words("scav")), 0) << told;

    // The next mission on the level names its kinds again.
    levelObject->Deactivate();
    kernel->RunPass();
    task->registry->Clear();
    level->currentStage = 0;
    level->nextCheckpoint = level->checkpoints.begin();
    level->currentCheckpoint = level->checkpoints.front().object;
    Log("gamemenu");
    levelObject->Activate(100);
    Seconds(2);
    told = Log("gamemenu");
    EXPECT_EQ(Count(told, words("scav")), 1) << told;
}

TEST_F(DemoLevelScriptTest, TheScriptsOwnClockLosesTheMissionOnceAndTheWreckLosesItToo)
{
    // Stages without enemies: ten seconds each, a third more in a normal game.
    data->missionRecords = {Stage(1, 10, 0, 1, {{"walker", 0, 100}}), Stage(1, 10, 0, 1, {{"walker", 0, 100}})};
    data->levelTimeCoefficient = 1;
    data->difficult = false;
    StartLevel();
    EXPECT_FLOAT_EQ(level->timeLeft, 13);

    // The first checkpoint after five seconds: the next stage's ten (and a
    // third) are added to what is left, and the display is told.
    Seconds(5);
    Reach();
    Seconds(1.5f);
    EXPECT_EQ(level->currentCheckpoint, level->checkpoints.back().object);
    EXPECT_EQ(Log("main"), "say_show();");
    EXPECT_NEAR(level->timeLeft, 13 - 6 + 13, 0.11f);

    // The clock runs out: the display says so and the mission is lost, once;
    // the wreck afterwards changes nothing.
    Seconds(19.2f);
    EXPECT_EQ(Log("main"), "");
    Seconds(0.5f);
    scripts->SendCommandByCategory("level", "death", "");
    Seconds(1);
    EXPECT_EQ(Log("main"), "mission_lost(time);");
    EXPECT_NE(Log("gamemenu").find("mission_text("), std::string::npos);

    // The next level, in a hard game: the stage's own ten seconds; the car
    // wrecked loses it.
    levelObject->Deactivate();
    kernel->RunPass();
    data->difficult = true;
    levelObject->Activate(100);
    kernel->RunPass();
    EXPECT_FLOAT_EQ(level->timeLeft, 10);
    scripts->SendCommandByCategory("level", "death", "");
    kernel->RunPass();
    EXPECT_EQ(Log("main"), "mission_lost(dead);");
}

}  // namespace
