// The player's world in miniature: a kernel, the script manager with
// scripts that log what they are told, the game data with small catalogues
// and a level to hold the player.
#pragma once
#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "core/CPManagedObject.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPPlayer.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "support/CommandLogScript.h"

// Every test gets its objects fresh from SetUp and TearDown releases them in a fixed order. A test
// may call MakePlayer several times, and each call replaces the player held in the player field.
class PlayerFixture : public ::testing::Test {
protected:

    void SetUp() override
    {
        // g_frameTime is a global that Frames leaves set, so it is zeroed at both ends of each
        // test.
        g_frameTime = 0;
        kernel = std::make_unique<CPKernel>();
        scripts = std::make_unique<CPScriptManager>();
        data = std::make_unique<CPGameData>();
        // The three logging scripts are registered in the manager under their names and run as
        // kernel tasks, and loggers keeps them so Log can find one by name. A failed load or
        // AddTask stops SetUp, and gtest then skips the test body.
        for (const char* name : {"gamemenu", "main", "level"}) {
            CPPtr<CPLuaScript> script = new CPLuaScript();
            ASSERT_EQ(script->LoadSource(name, kCommandLogScript), 0);
            scripts->AddScript(script, {name});
            ASSERT_TRUE(kernel->AddTask(script));
            loggers.push_back(script);
        }
        kernel->RunPass();
        // Each line is one record, with fields split by semicolons and the name first. The three
        // weapon names match the models that MakePlayer builds by default.
        ReadCatalogue("lgun;w;100;1;0;1;5;10;4;10;0;d;0\n"
                      "plasma;w;100;1;0;1;7;10;4;10;0;d;0\n"
                      "hmgun;w;100;1;0;1;3;10;100;10;0;d;0\n",
                      data->weapons);
        ReadCatalogue("mine1;m;300;1;0;0;10;2;4;0;d;0\nmine2;m;900;1;0;0;30;2;5;0;d;0\n", data->mines);
        ReadCatalogue("engine1;d;300;30;1;0.5;0.5;0.25;d;0\n", data->engines);
        ReadCatalogue("armor1;a;250;150;d;0\n", data->armour);
        ReadCatalogue("repair;e;1;2;d;0\nbullets;e;1;2;d;0\nfirerate;e;1;1.5;d;0\ndamage;e;1;1.4;d;0\n"
                      "regeneration;e;1;3;d;0\nanalyzer;e;1;5;d;0\nlaser;e;1;1;d;0\n",
                      data->equipment);
        ReadCatalogue("bamper1;b;1;10;d;0\nbamper2;b;1;20;d;0\n", data->bumpers);
        level = std::make_unique<CPLevel>();
    }

    void TearDown() override
    {
        // The fixture's own references go first. Then the kernel kills its tasks and runs one more
        // pass while the scripts and data still exist. CollectGarbage comes last, after every
        // owner here has been reset.
        player = nullptr;
        level.reset();
        loggers.clear();
        kernel->KillAllTasks();
        kernel->RunPass();
        data.reset();
        scripts.reset();
        kernel.reset();
        CPManagedObject::CollectGarbage();
        g_frameTime = 0;
    }

    // A player whose model has the child "name" with four flashes.
    CPPtr<CPPlayer> MakePlayer(const std::vector<std::string>& weapons = {"lgun", "plasma", "hmgun"})
    {
        player = new CPPlayer();
        for (const std::string& name : weapons) {
            CPPtr<CPGameObject> weapon = new CPGameObject(name);
            weapon->SetPosition({0, 0.3f, 1.0f});
            // Each weapon gets four flashes, flare_<name> followed by the _01 to _03 suffixes,
            // with their x alternating 0.1, -0.1, 0.1, -0.1.
            const char* const suffixes[4] = {"", "_01", "_02", "_03"};
            for (int i = 0; i < 4; ++i) {
                CPPtr<CPGameObject> flash = new CPGameObject("flare_" + name + suffixes[i]);
                flash->SetPosition({i % 2 ? -0.1f : 0.1f, -1.5f, 0.2f});
                weapon->AddChild(flash);
            }
            // Only hmgun gets the extra stvol child.
            if (name == "hmgun") weapon->AddChild(new CPGameObject("stvol"));
            player->AddChild(weapon);
        }
        // Both bumper models start hidden, and ApplyEquipment decides which one shows.
        for (const char* bumper : {"bumper1", "bumper_thorn"}) {
            CPPtr<CPGameObject> child = new CPGameObject(bumper);
            child->SetVisible(false);
            player->AddChild(child);
        }
        // The transform is updated once, after all children are added and before the level takes
        // the player.
        player->UpdateTransform();
        level->SetPlayer(player);
        return player;
    }

    // What the scripts were told since the last call, per script.
    std::string Log(const char* script)
    {
        // The pass first delivers whatever was queued since the last pass, so the log also holds
        // commands sent outside Frames, such as by Damage or Kill.
        kernel->RunPass();
        for (const CPPtr<CPLuaScript>& s : loggers)
            if (s->GetName() == script) return TakeCommandLog(*s);
        // An unknown name gives "?", which differs from the empty log of a script that was told
        // nothing.
        return "?";
    }

    void ClearLogs()
    {
        // Each script's log is taken and thrown away, so later Log calls hold only what follows.
        for (const char* name : {"gamemenu", "main", "level"}) Log(name);
    }

    // Runs the player's frame n times with frame time dt.
    void Frames(int n, float dt)
    {
        // The frame time stays set after return until the next Frames call or TearDown.
        g_frameTime = dt;
        // The scripts read after every frame: their queues hold 101 commands.
        for (int i = 0; i < n; ++i) {
            player->Update();
            kernel->RunPass();
        }
    }

    std::unique_ptr<CPKernel> kernel;
    std::unique_ptr<CPScriptManager> scripts;
    std::unique_ptr<CPGameData> data;
    std::unique_ptr<CPLevel> level;
    // The three logging scripts, in the order gamemenu, main, level.
    std::vector<CPPtr<CPLuaScript>> loggers;
    CPPtr<CPPlayer> player;
};

// How many times a text occurs in another.
inline int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    // Each search resumes after the end of the last match, so overlapping matches count once:
    // Count("aaa", "aa") is 1 and Count("abab", "ab") is 2.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}
