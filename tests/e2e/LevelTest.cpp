// A level on the real program: the scripts load the demo level, probe it
// with segment tests, ask for a level that is not there and delete it; the
// program then ends with no level object left alive.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/GameDir.h"
#include "support/Process.h"
#include "support/ScratchDir.h"
#include "support/Xvfb.h"

namespace {

namespace fs = std::filesystem;


TEST(LevelEndToEnd, ScriptLoadsProbesAndDeletesTheDemoLevel)
{
    XvfbServer x;
    if (!x.Available()) GTEST_SKIP() << "Xvfb could not start";
    ScratchDir dir;
    fs::create_directory(dir.Path() + "/Data");
    for (const fs::directory_entry& entry : fs::directory_iterator(kGameDir + "/Data")) {
        const std::string name = entry.path().filename();
        if (name != "Scripts") fs::create_symlink(entry.path(), dir.Path() + "/Data/" + name);
    }
    dir.Write("Data/Scripts/list.dat", "main t_system\n");
    dir.Write("Actions.cfg", "");
    dir.Write("Data/Scripts/main.lua",
              "local out = {}\n"
              "local function put(...)\n"
              "  local t = {...}\n"
              "  for i = 1, select('#', ...) do t[i] = tostring(t[i]) end\n"
              "  out[#out + 1] = table.concat(t, '|')\n"
              "end\n"
              "put('load', InitLevel('level1'))\n"
              // Open ground in the north-west corner.
              "put('open', CrossPlayerRay(-80, -80, 2, 0, 20, 0))\n"
              // Into the house at (40, 0).
              "put('house', CrossPlayerRay(20, 0, 2, 40, 0, 0))\n"
              "put('zero', CrossPlayerRay(0, 0, 2, 0, 0, 0))\n"
              "put('again', InitLevel('level1'))\n"
              "put('missing', InitLevel('nolevel'))\n"
              "DeleteLevel()\n"
              "put('none', CrossPlayerRay(20, 0, 2, 40, 0, 0))\n"
              "local f = io.open('result.txt', 'w') f:write(table.concat(out, '\\n'), '\\n') f:close()\n"
              "KillAllTasks()\n"
              "Update()\n");

    TestProcess game({kProgram}, dir.Path(), GameEnvironment({x.DisplayEnv(), "-SDL_VIDEODRIVER", "VEXMOOR_LOG=verbose"}));
    EXPECT_EQ(game.Wait(60), 0) << game.Output();
    const std::string output = game.Output();
    EXPECT_NE(output.find("Shutdown complete"), std::string::npos) << output;
    EXPECT_EQ(dir.Read("result.txt"),
              "load|true\n"
              "open|true|0|20|0\n"
              "house|false|1|0|0\n"
              "zero|true|0|0|0\n"
              "again|true\n"
              "missing|false\n"
              "none|false|1|0|0\n");
    EXPECT_NE(output.find("Data\\Levels\\nolevel.lvl"), std::string::npos) << output;
    // The exit report of live objects is written in verbose mode only.
    EXPECT_NE(output.find("Live objects in all"), std::string::npos) << output;
    for (const char* kind : {"of CPGameObject", "of CPCamera", "of CPLevelBranch", "of CPPerspectiveCamera"})
        EXPECT_EQ(output.find(kind), std::string::npos) << kind << "\n" << output;
}

}  // namespace
