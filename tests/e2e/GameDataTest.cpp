// The game's kept state on the real program: catalogues, presets, the
// mission file, enemy data and the high-score table through the scripts,
// the table saved scrambled and read back at the next start, and damaged
// files that leave the defaults.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "files/CPScramble.h"
#include "support/GameDir.h"
#include "support/Process.h"
#include "support/ScratchDir.h"
#include "support/Xvfb.h"

namespace {

namespace fs = std::filesystem;


// Lines "what|value|value..." gathered by put and written at the end.
const char* const kScriptHead =
    "local out = {}\n"
    "local function put(...)\n"
    "  local t = {...}\n"
    "  for i = 1, select('#', ...) do t[i] = tostring(t[i]) end\n"
    "  out[#out + 1] = table.concat(t, '|')\n"
    "end\n";
const char* const kScriptTail =
    "local f = io.open('result.txt', 'w') f:write(table.concat(out, '\\n'), '\\n') f:close()\n"
    "KillAllTasks()\n"
    "Update()\n";

class GameDataEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The built game's data, each entry linked but the scripts and the
        // scores, which are this test's own.
        fs::create_directory(dir.Path() + "/Data");
        for (const fs::directory_entry& entry : fs::directory_iterator(kGameDir + "/Data")) {
            const std::string name = entry.path().filename();
            if (name == "Scripts" || name == "scores.dat") continue;
            fs::create_symlink(entry.path(), dir.Path() + "/Data/" + name);
        }
        fs::copy_file(kGameDir + "/Data/scores.dat", dir.Path() + "/Data/scores.dat");
        dir.Write("Data/Scripts/list.dat", "main t_system\n");
        dir.Write("Actions.cfg", "");
    }

    // Runs the game once with a main script; its output lines come back.
    std::string Run(const std::string& body)
    {
        if (!x.Available()) return "no X server";
        dir.Write("Data/Scripts/main.lua", kScriptHead + body + kScriptTail);
        fs::remove(dir.Path() + "/result.txt");
        TestProcess game({kProgram}, dir.Path(), GameEnvironment({x.DisplayEnv(), "-SDL_VIDEODRIVER"}));
        EXPECT_EQ(game.Wait(60), 0) << game.Output();
        output = game.Output();
        EXPECT_NE(output.find("Shutdown complete"), std::string::npos) << output;
        return dir.Read("result.txt");
    }

    // The table in Data/scores.dat, unscrambled, as "name:score" lines.
    std::vector<std::string> SavedTable() const
    {
        const std::string file = dir.Read("Data/scores.dat");
        std::vector<std::uint8_t> bytes(file.begin(), file.end());
        Unscramble(bytes.data(), bytes.size());
        std::vector<std::string> entries;
        std::size_t at = 0;
        auto u32 = [&](std::uint32_t& v) {
            if (at + 4 > bytes.size()) return false;
            v = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
            at += 4;
            return true;
        };
        std::uint32_t length = 0, score = 0;
        while (u32(length) && at + length <= bytes.size()) {
            const std::string name(bytes.begin() + at, bytes.begin() + at + length);
            at += length;
            if (!u32(score)) break;
            entries.push_back(name + ":" + std::to_string(static_cast<std::int32_t>(score)));
        }
        return entries;
    }

    XvfbServer x;
    ScratchDir dir;
    std::string output;
};

TEST_F(GameDataEndToEndTest, ScriptsShopFitAMissionAndEnterAScoreThatTheNextStartReads)
{
    if (!x.Available()) GTEST_SKIP() << "Xvfb could not start";
    const std::string got = Run(
        "SetMoney(5000)\n"
        "SetCurrentMission(1)\n"
        "AutoSetting()\n"
        "put('money', GetMoney())\n"
        "put('car', GetCarInfo())\n"
        "SetCurrentMission(10)\n"
        "for _, kind in ipairs({'Weapon', 'Mine', 'SuperWeapon', 'Bumper', 'Equipment', 'Armor', 'Engine'}) do\n"
        "  local n, names = _G['Get' .. kind .. 'Names']()\n"
        "  put(kind, n)\n"
        "  for i = 1, n do put(names[i], _G['Get' .. kind .. 'Info'](names[i])) end\n"
        "end\n"
        "LoadMissionInfo('moon1.mis')\n"
        "put('checkpoints', GetCheckPointsCount())\n"
        "put('first', GetCheckPointInfo(0))\n"
        "put('walker', GetEnemyData('walker'))\n"
        "local slot = AddScore(3700)\n"
        "SetScoreLine('noname', 3700, slot)\n"
        "put('slot', slot, GetScoreLine(slot))\n");
    // Mission 1 offers presets 2, 1, 0: the first, 5950, fits 5000 plus the
    // value of the starting car (its tracer gun, rocket launcher and plasma
    // gun, mine, armour, bumper, engine and three smart bombs); the three
    // smart bombs of each weigh the same.
    const char* const expected[] = {
        "money|11550\n",
        "car|mgun|||||bamper1|engine1|armor1|super|3|mine1\n",
        // At mission 10 everything but the fitted items and the upgrades.
        "Weapon|11\nlgun|Light gun|150|1|0.5|1|4|12|200|8|",
        "\ngauss|Gauss gun|5600|5|1.5|1|120|1|15|",
        "Mine|2\nmine2|Blast mine|900|1|",
        "\nmine3|Heavy mine|2000|2|1.5|",
        "SuperWeapon|3\nsuper|Shock bomb|1500|Clears the enemies around the car.|0\n",
        "\nsuper3|Shock bomb Mk3|5000|Clears the enemies around the car.|8\n",
        "Bumper|2\nbamper2|Ram bumper|1200|25|Hits harder when ramming.|4\n",
        "Equipment|7\nrepair|Repair kit|600|2|Fitted in an equipment slot.|1\n",
        "\nlaser|Laser sight|3600|1|Fitted in an equipment slot.|9\n",
        "Armor|3\narmor2|Plate armour|1500|160|Takes the hits for the car.|3\n",
        "Engine|3\nengine2|Tuned engine|1600|40|",
        "checkpoints|3\nfirst|90|3|2|3\n",
        "walker|30|Walker|4|walker.tga|It bites when it gets close\n",
        "slot|1|Player|3700\n",
    };
    for (const char* line : expected) EXPECT_NE(got.find(line), std::string::npos) << line << "\nin:\n" << got;

    const std::vector<std::string> table = SavedTable();
    ASSERT_EQ(table.size(), 12u);
    EXPECT_EQ(table[0], "PLAYER:4000");
    EXPECT_EQ(table[1], "Player:3700");
    EXPECT_EQ(table[2], "PLAYER:3500");
    EXPECT_EQ(table[11], "PLAYER:500");

    EXPECT_EQ(Run("put('again', GetScoreLine(1))\nput('last', GetScoreLine(11))\n"),
              "again|Player|3700\nlast|PLAYER|500\n");
}

TEST_F(GameDataEndToEndTest, DamagedFilesLeaveTheDefaultsAndTheGameEndsCleanly)
{
    if (!x.Available()) GTEST_SKIP() << "Xvfb could not start";
    const std::string garbled = "\x03\x00\x00\x00P1\xff\xff\xff\x7f broken";
    dir.Write("Data/scores.dat", garbled);
    // The weapons cut in the middle of their third item.
    const std::string weapons = dir.Read("Data/w_info.dat");
    const std::size_t third = weapons.find("\nshotgun;");
    ASSERT_NE(third, std::string::npos);
    fs::remove(dir.Path() + "/Data/w_info.dat");
    dir.Write("Data/w_info.dat", weapons.substr(0, third + 13));
    fs::remove(dir.Path() + "/Data/coeff.dat");

    const std::string got = Run(
        "put('first', GetScoreLine(0))\n"
        "put('last', GetScoreLine(11))\n"
        "SetDifficult(true)\n"
        "local n, names = GetWeaponNames()\n"
        "put('weapons', n, names[n], GetWeaponInfo(names[n]))\n");
    EXPECT_NE(got.find("first|PLAYER|4000\nlast|PLAYER|200\n"), std::string::npos) << got;
    EXPECT_NE(got.find("weapons|2|shotgun||0|0|"), std::string::npos) << got;
    EXPECT_NE(output.find("scores.dat is damaged"), std::string::npos) << output;
    EXPECT_EQ(dir.Read("Data/scores.dat"), garbled);  // nothing written over it
}

}  // namespace
