// The demo's own scripts as the game runs them: the jeep's script turns
// the fire, mine, weapon and super weapon actions and the hits on the car
// into the player functions; the first level's script sends the mission's
// waves of enemies and drops bonuses where they die.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "core/CPGlobalTimer.h"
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
    Attach(*player, "jeep", "jeep.lua", "action_listener");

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

TEST_F(DemoScriptsTest, TheLevelSendsItsWavesAndDropsBonusesWhereEnemiesDie)
{
    // A stretch that sends three, two at a time, half a second apart; the
    // next sends one more. Every dead enemy drops a bonus.
    data->missionRecords.resize(2);
    data->missionRecords[0] = {0.5f, 3, 2, 0, {{"walker", 0, 50}, {"scav", 50, 100}}, 100, {{"time_bonus", 0, 100}}};
    data->missionRecords[1] = {0.5f, 1, 5, 0, {{"scav", 0, 100}}, 100, {{"time_bonus", 0, 100}}};
    for (const char* kind : {"walker", "scav"}) GiveBody(kind);
    level->mapWidth = level->mapHeight = 400;  // room for the spawn square
    CPPtr<CPGameObject> levelObject = new CPGameObject("level1");
    Attach(*levelObject, "level1", "level.lua", "level");

    auto seconds = [&](float s) {
        g_frameTime = 0.1f;
        for (int i = 0; i < static_cast<int>(s * 10 + 0.5f); ++i) kernel->RunPass();
    };
    // The first comes a second after the start, the second half a second later.
    seconds(0.8f);
    EXPECT_EQ(task->registry->GetCount(), 0u);
    seconds(0.4f);
    EXPECT_EQ(task->registry->GetCount(), 1u);
    seconds(3);
    EXPECT_EQ(task->registry->GetCount(), 2u);

    // One leaves: the third comes; then the stretch has sent its three.
    task->registry->entities[0]->removeMe = true;
    task->registry->UpdateAll();
    seconds(1);
    EXPECT_EQ(task->registry->GetCount(), 2u);
    task->registry->entities[0]->removeMe = true;
    task->registry->UpdateAll();
    seconds(2);
    EXPECT_EQ(task->registry->GetCount(), 1u);

    // Past the first checkpoint the next stretch sends its one.
    scripts->SendCommandByCategory("level", "check_point", "2,0.000000,20.000000,0");
    seconds(1);
    EXPECT_EQ(task->registry->GetCount(), 2u);
    EXPECT_EQ(task->registry->entities[1]->kind, "scav");

    scripts->SendCommandByCategory("level", "enemy_death", "scav,5.500000,-6.000000,0.000000");
    kernel->RunPass();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].name, "time_bonus");
    EXPECT_EQ(launches[0].position.x, 5.5f);
    EXPECT_EQ(launches[0].position.y, -6);
    g_frameTime = 0;
    levelObject->Deactivate();
    kernel->RunPass();
}

// The first enemy of each kind in a mission is named on the display by its
// name and line in the enemy table; the next ones of the kind come
// unannounced; the next mission names them again.
TEST_F(DemoScriptsTest, TheLevelNamesEachKindOnTheDisplayTheFirstTimeOneComes)
{
    CPEnemyTable table;
    ASSERT_TRUE(table.Load("data\\enemies.dat"));
    auto words = [&](const char* kind) {
        const EnemyInfo* info = table.Find(kind);
        return "mission_text(" + (info ? info->textD + ": " + info->textE : "?") + ");";
    };
    data->missionRecords.resize(2);
    data->missionRecords[0] = {0.2f, 3, 5, 0, {{"scav", 0, 100}}, 0, {}};
    data->missionRecords[1] = {0.2f, 1, 5, 0, {{"walker", 0, 100}}, 0, {}};
    for (const char* kind : {"walker", "scav"}) GiveBody(kind);
    level->mapWidth = level->mapHeight = 400;  // room for the spawn square
    CPPtr<CPGameObject> levelObject = new CPGameObject("level1");
    Attach(*levelObject, "level1", "level.lua", "level");
    CPLuaScript& menu = *loggers[0];
    auto seconds = [&](float s) {
        g_frameTime = 0.1f;
        for (int i = 0; i < static_cast<int>(s * 10 + 0.5f); ++i) kernel->RunPass();
        g_frameTime = 0;
    };

    TakeCommandLog(menu);
    seconds(3);
    ASSERT_EQ(task->registry->GetCount(), 3u);
    EXPECT_EQ(TakeCommandLog(menu), words("scav"));
    scripts->SendCommandByCategory("level", "check_point", "2,0.000000,20.000000,0");
    seconds(2);
    ASSERT_EQ(task->registry->GetCount(), 4u);
    EXPECT_EQ(TakeCommandLog(menu), words("walker"));

    // The next mission on the level.
    levelObject->Deactivate();
    kernel->RunPass();
    task->registry->Clear();
    levelObject->Activate(100);
    seconds(2);
    EXPECT_NE(TakeCommandLog(menu).find(words("scav")), std::string::npos);
    levelObject->Deactivate();
    kernel->RunPass();
}

TEST_F(DemoScriptsTest, TheLevelRunsTheMissionItIsToldAndLosesItToTheWreckOrTheClock)
{
    data->levelTimeCoefficient = 1.5f;
    CPPtr<CPGameObject> checkpoint = new CPGameObject("chk1_flag");
    checkpoint->SetPosition({0, 20, 0});
    level->currentCheckpoint = checkpoint;
    CPPtr<CPGameObject> levelObject = new CPGameObject("level1");
    Attach(*levelObject, "level1", "level.lua", "level");
    CPLuaScript& main = *loggers[1];
    CPLuaScript& menu = *loggers[0];

    // The first mission keeps the level's checkpoints; the second moves the
    // one shown off the road. Each sets its time, scaled by the level-time
    // coefficient.
    scripts->SendCommandByObject(levelObject->GetScript(), "mission", "0");
    kernel->RunPass();
    EXPECT_FLOAT_EQ(level->timeLeft, 300 * 1.5f);
    EXPECT_EQ(checkpoint->GetPosition().x, 0);
    EXPECT_EQ(checkpoint->GetPosition().y, 20);
    scripts->SendCommandByObject(levelObject->GetScript(), "mission", "1");
    kernel->RunPass();
    EXPECT_FLOAT_EQ(level->timeLeft, 240 * 1.5f);
    EXPECT_EQ(checkpoint->GetPosition().x, -45);
    EXPECT_EQ(checkpoint->GetPosition().y, 45);

    // Out of time: the display says so and the mission is lost, once.
    TakeCommandLog(main);
    TakeCommandLog(menu);
    scripts->SendCommandByCategory("level", "time_out", "");
    kernel->RunPass();
    scripts->SendCommandByCategory("level", "time_out", "");
    scripts->SendCommandByCategory("level", "death", "");
    kernel->RunPass();
    EXPECT_EQ(TakeCommandLog(main), "mission_lost(time);");
    EXPECT_NE(TakeCommandLog(menu).find("mission_text("), std::string::npos);

    // The next level: the car wrecked loses it.
    levelObject->Deactivate();
    kernel->RunPass();
    levelObject->Activate(100);
    kernel->RunPass();
    scripts->SendCommandByCategory("level", "death", "");
    kernel->RunPass();
    EXPECT_EQ(TakeCommandLog(main), "mission_lost(dead);");
    levelObject->Deactivate();
    kernel->RunPass();
}

}  // namespace
