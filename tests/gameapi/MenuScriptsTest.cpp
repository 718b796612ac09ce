// The menus' own scripts as the game runs them, on the game's real data and
// functions, with only their interface stood in for: what each screen
// shows and what it tells the main script. The shop's rows stay in place
// through a sale; its super weapon's three free charges are neither sold
// nor paid for when traded in; the score table hears Esc only while shown;
// the save slots count the missions from 1.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/CPKernel.h"
#include "core/CPManagedObject.h"
#include "game/CPGameData.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "support/CommandLogScript.h"
#include "support/SaveFile.h"
#include "support/ScratchDir.h"

namespace {

// The interface as a menu script meets it: every text and every window's
// visibility it sets are kept by window name, a text set by its key as
// "<key>".
const char* const kInterface = R"(
shown, visible = {}, {}
function StringToPointer(handle) return handle end
function Release() end
function LockButton() end
function UpdateInterface() end
function UpdateInterfaceBuffers() end
function SetText(face, name, text) shown[name] = text end
function SetTextString(face, name, key) shown[name] = "<" .. key .. ">" end
function SetWindowVisible(face, name, on) visible[name] = on end
function GetWindowPosition() return 0, 0 end
function SetWindowPosition() end
function GetTextPosition() return 0, 0 end
function PlaySpecialSound() end
)";

class MenuScriptsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shipped data in a folder of the test's own: what the scripts
        // write (scores, saves) goes there.
        const std::string game = std::string(VEXMOOR_GAME_DIR) + "/Data";
        dir.LinkFolder(game, "Data");
        dir.Write("Data/scores.dat", ReadWholeFile(game + "/scores.dat"));
        kernel = std::make_unique<CPKernel>();
        scripts = std::make_unique<CPScriptManager>();
        data = std::make_unique<CPGameData>();
        data->Load();
        main = new CPLuaScript();
        ASSERT_EQ(main->LoadSource("main", kCommandLogScript), 0);
        scripts->AddScript(main, {"main"});
        ASSERT_TRUE(kernel->AddTask(main));
    }

    void TearDown() override
    {
        script = nullptr;
        main = nullptr;
        kernel->KillAllTasks();
        kernel->RunPass();
        data.reset();
        scripts.reset();
        kernel.reset();
        CPManagedObject::CollectGarbage();
    }

    // The shipped script of a screen, shown: its interface handed to it.
    void Show(const std::string& name)
    {
        script = new CPLuaScript();
        const std::string source = ReadWholeFile(std::string(VEXMOOR_SOURCE_DIR) + "/data/Scripts/" + name + ".lua");
        ASSERT_FALSE(source.empty()) << name;
        ASSERT_EQ(script->LoadSource(name, source), 0);
        ASSERT_EQ(luaL_dostring(script->GetState(), kInterface), 0);
        scripts->AddScript(script, {"interface"});
        ASSERT_TRUE(kernel->AddTask(script));
        kernel->RunPass();
        Send("add_object", "face");
        ASSERT_FALSE(script->IsFinished()) << name;
    }

    // A command to the screen's script, and the frame that hears it.
    void Send(const std::string& command, const std::string& params = "")
    {
        scripts->SendCommandByName(script->GetName(), command, params);
        kernel->RunPass();
    }

    void Click(const std::string& button) { Send("button", button); }

    // A text the script set, "" for none.
    std::string Shown(const std::string& window) { return Field("shown", window); }
    bool Visible(const std::string& window) { return Field("visible", window) == "true"; }

    // What the main script was told since the last call.
    std::string Told()
    {
        kernel->RunPass();
        return TakeCommandLog(*main);
    }

    ScratchDir dir;
    std::unique_ptr<CPKernel> kernel;
    std::unique_ptr<CPScriptManager> scripts;
    std::unique_ptr<CPGameData> data;
    CPPtr<CPLuaScript> main, script;

private:
    std::string Field(const char* table, const std::string& key)
    {
        lua_State* L = script->GetState();
        lua_getglobal(L, table);
        lua_getfield(L, -1, key.c_str());
        std::string text = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                           : lua_isstring(L, -1) ? lua_tostring(L, -1)
                                                 : "";
        lua_pop(L, 2);
        return text;
    }
};

// A car as the shop's car records it, with a super weapon and its charges.
CarConfig Car(const char* superWeapon, std::int32_t charges)
{
    CarConfig car;
    car.weapons = {"lgun", "", ""};
    car.bumper = "bamper1";
    car.engine = "engine1";
    car.armour = "armor1";
    car.superWeapon = superWeapon;
    car.superWeaponCount = charges;
    car.mine = "mine1";
    return car;
}

class ShopScriptTest : public MenuScriptsTest {
protected:
    // The shop of a game begun with this car and money, by mission.
    void Open(const CarConfig& car, float money, std::int32_t mission = 0)
    {
        data->currentCar = car;
        data->money = money;
        data->currentMission = mission;
        Show("shop");
        Send("shop_open", "new");
    }

    // A super weapon's price a charge, and the first mission it is on sale in.
    float Price(const char* superWeapon) const
    {
        const SuperWeaponInfo* info = data->superWeapons.Find(superWeapon);
        EXPECT_TRUE(info) << superWeapon;
        return info ? static_cast<float>(info->price) : 0;
    }
    std::int32_t OnSaleFrom(const char* superWeapon) const
    {
        const SuperWeaponInfo* info = data->superWeapons.Find(superWeapon);
        return info ? info->unlockMission : 0;
    }

    // The texts of the rows on sale, top to bottom ("" for an empty row).
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int i = 1; i <= 9; ++i) {
            const std::string item = "item" + std::to_string(i);
            rows.push_back(Visible(item) ? Shown(item) : "");
        }
        return rows;
    }
};

TEST_F(ShopScriptTest, AGameBegunFillsTheSuperWeaponAndOnlyBoughtChargesAreSoldBack)
{
    const float price = Price("super"), money = price + 500;
    Open(Car("super", 0), money);
    EXPECT_EQ(data->shopCar.superWeaponCount, 3);
    Click("tab3");
    ASSERT_EQ(Shown("item1"), data->GetText("s_super"));

    // One bought: four on the car, its price paid.
    Click("item1");
    Click("buy");
    EXPECT_EQ(data->shopCar.superWeaponCount, 4);
    EXPECT_EQ(data->money, money - price);
    // Sold back: one charge at a time, for its price.
    Click("fit1");
    Click("sell");
    EXPECT_EQ(data->shopCar.superWeaponCount, 3);
    EXPECT_EQ(data->money, money);
    EXPECT_EQ(Shown("hint"), "<shop_sold>");
    // The three given are not sold.
    Click("sell");
    EXPECT_EQ(data->shopCar.superWeaponCount, 3);
    EXPECT_EQ(data->money, money);
    EXPECT_EQ(Shown("hint"), "<shop_super_free>");
    EXPECT_EQ(data->shopCar.superWeapon, "super");
}

TEST_F(ShopScriptTest, ASuperWeaponTradedInPaysForItsBoughtChargesOnly)
{
    const struct {
        std::int32_t charges;
        int paidFor;  // charges the trade-in pays for
    } cases[] = {{5, 2}, {3, 0}, {1, 0}};
    const float money = Price("super2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charges);
        // In a mission that has the second kind on sale, beside the first.
        Open(Car("super", c.charges), money, std::max(OnSaleFrom("super"), OnSaleFrom("super2")));
        Click("tab3");
        ASSERT_EQ(Shown("item2"), data->GetText("s_super2"));
        Click("item2");
        Click("buy");
        EXPECT_EQ(data->shopCar.superWeapon, "super2");
        EXPECT_EQ(data->shopCar.superWeaponCount, 4);
        EXPECT_EQ(data->money, money + static_cast<float>(c.paidFor) * Price("super") - Price("super2"));
        script->ReleaseAll();
        kernel->RunPass();
    }
}

TEST_F(ShopScriptTest, ASaleOrAPurchaseLeavesTheOtherRowsInPlace)
{
    Open(Car("super", 3), 5000);
    const std::vector<std::string> before = Rows();
    const std::string lgun = data->GetText("w_lgun");
    ASSERT_FALSE(before[0].empty());
    ASSERT_FALSE(before[1].empty());
    for (const std::string& row : before) ASSERT_NE(row, lgun);

    // The first row bought: it empties, and no other row moves.
    Click("item1");
    Click("buy");
    std::string bought;
    for (const auto& [name, record] : data->weapons.items)
        if (data->GetText(record.displayKey) == before[0]) bought = name;
    EXPECT_EQ(data->shopCar.weapons[1], bought);
    std::vector<std::string> expected = before;
    expected[0] = "";
    EXPECT_EQ(Rows(), expected);

    // The light gun sold: it takes the first empty row.
    Click("fit1");
    Click("sell");
    EXPECT_EQ(data->shopCar.weapons[0], "");
    expected[0] = lgun;
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(Shown("hint"), "<shop_sold>");

    // The catalogue shown afresh lists what is on sale from the top.
    Click("tab2");
    Click("tab1");
    const std::vector<std::string> again = Rows();
    const auto firstEmpty = std::find(again.begin(), again.end(), "");
    EXPECT_TRUE(std::all_of(firstEmpty, again.end(), [](const std::string& row) { return row.empty(); }));
}

TEST_F(MenuScriptsTest, TheScoreTableHearsEscOnlyWhileItIsShown)
{
    Show("scores");
    Send("scores_show");
    Send("key", "27");
    EXPECT_EQ(Told(), "menu_back();");

    // A score typed into the table: Esc keeps it, the next goes back.
    Send("scores_enter", "999999");
    for (const char* code : {"65", "98"}) Send("key", code);
    Send("key", "27");
    EXPECT_EQ(Told(), "");
    EXPECT_EQ(Shown("hint"), "<scores_kept>");
    ASSERT_TRUE(data->GetScoreEntry(0));
    EXPECT_EQ(data->GetScoreEntry(0)->name, "Ab");
    Send("key", "27");
    EXPECT_EQ(Told(), "menu_back();");

    // Left for another screen, whose keys it still hears: Esc there is not
    // the table's, nor is typing.
    Send("delete_object", "face");
    Send("scores_enter", "999998");
    for (const char* code : {"27", "67", "13", "27"}) Send("key", code);
    EXPECT_EQ(Told(), "");
}

TEST_F(MenuScriptsTest, TheSaveSlotsCountTheMissionsFromOne)
{
    SaveFile save;
    save.car = {"lgun", "", "", "", "", "bamper1", "engine1", "armor1", "super", "3", "mine1"};
    const struct {
        int slot;
        std::string description, shown;
    } cases[] = {
        {1, "Mission 0: Moon - 20:00, 03/03/2030", "Mission 1: Moon - 20:00, 03/03/2030"},
        {2, "Mission 2: Mars - 20:00, 03/03/2030", "Mission 3: Mars - 20:00, 03/03/2030"},
        {3, "Mission 10: Io - 20:00, 03/03/2030", "Mission 11: Io - 20:00, 03/03/2030"},
        {4, "Missions 2: Moon", "Missions 2: Moon"},
        {5, "Mission two: Moon", "Mission two: Moon"},
        {6, "My 2: game", "My 2: game"},
        {7, "", "Empty"},
    };
    for (const auto& c : cases) {
        if (c.description.empty()) continue;
        save.description = c.description;
        dir.Write("Data/Saves/save" + std::to_string(c.slot) + ".sav", SaveFileBytes(save));
    }
    Show("saves");
    Send("saves_mode", "load");
    for (const auto& c : cases) EXPECT_EQ(Shown("slot" + std::to_string(c.slot)), c.shown) << c.slot;
    EXPECT_EQ(Shown("slot13"), "Empty");

    // Saved from the shop: the new save is shown from 1 as well, and the
    // file keeps the game's own count from 0.
    data->currentMission = 0;
    Send("saves_mode", "save");
    Click("slot8");
    EXPECT_EQ(Shown("hint"), "<save_done>");
    const SaveFile written = ReadSaveFile("Data\\Saves\\save8.sav");
    ASSERT_TRUE(written.read);
    EXPECT_EQ(written.description.rfind("Mission 0: ", 0), 0u) << written.description;
    EXPECT_EQ(Shown("slot8").rfind("Mission 1: ", 0), 0u) << Shown("slot8");
}

}  // namespace
