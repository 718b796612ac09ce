// The player's car without weapons fire: engine heat and drive, mines,
// magazine refill, repair and income; equipment; damage, death and the
// weapon switches, with what the scripts are told.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "game/CPCar.h"
#include "PlayerFixture.h"

namespace {

using PlayerTest = PlayerFixture;

// Heating at 0.5 a second from 0, the temperature reaches the 0.8 warning at 0.8 / 0.5 = 1.6 s and
// the top at 1.0 / 0.5 = 2.0 s. At the top the car's throttle drops to 0.4 times the player's. The
// 0.015 s tolerance is about one and a half 0.01 s frames, and forward and reverse throttle are
// held to the same times.
TEST_F(PlayerTest, EngineHeatsToItsWarningAndLosesPowerWhenHot)
{
    for (float throttle : {0.9f, -0.5f}) {
        MakePlayer();
        data->currentCar.engine = "engine1";  // heats 0.5, cools 0.25 a second
        player->ApplyEquipment();
        // The car set on the player carries the throttle that the checks below read.
        CPPtr<CPCar> car = new CPCar(player.Get());
        player->SetCar(car);
        ClearLogs();
        player->throttle = throttle;
        float crossedAt = -1;
        float cutAt = -1;
        const float dt = 0.01f;
        for (int i = 1; i <= 300; ++i) {
            Frames(1, dt);
            // The first frame whose temperature reaches 0.8, stamped as i * dt seconds.
            if (crossedAt < 0 && player->engineTemperature >= 0.8f) crossedAt = i * dt;
            if (cutAt < 0 && std::fabs(car->throttle - throttle * 0.4f) < 1e-6f) cutAt = i * dt;
            // Until the cut, the car gets the player's throttle unchanged.
            if (cutAt < 0) {
                EXPECT_FLOAT_EQ(car->throttle, throttle);
            }
        }
        EXPECT_NEAR(crossedAt, 1.6f, 0.015f);
        EXPECT_NEAR(cutAt, 2.0f, 0.015f);
        // After 3 s of heating the temperature is held at exactly 1.0, not past it.
        EXPECT_EQ(player->engineTemperature, 1.0f);

        // Released: cools, and "0" goes once when it falls below 0.8.
        player->throttle = 0;
        Frames(1, dt);
        EXPECT_FLOAT_EQ(car->throttle, 0);
        // Cooling at 0.25 a second, about 1.5 s take roughly 0.38 off 1.0, leaving it near 0.62.
        Frames(150, dt);
        EXPECT_LT(player->engineTemperature, 0.8f);
        // The car is detached before the next pass replaces the player.
        player->SetCar(nullptr);
    }
}

// No car is set here, yet the player still heats. 3 s of full throttle pass 0.8 once, so
// engine_temp(1) goes once. 5 s of cooling at 0.25 a second take 1.0 to 0 by 4 s, so
// engine_temp(0) goes once and the temperature ends at exactly 0.
TEST_F(PlayerTest, EngineTemperatureCommandsGoOnceEachWay)
{
    MakePlayer();
    data->currentCar.engine = "engine1";
    player->ApplyEquipment();
    ClearLogs();
    player->throttle = 1;
    Frames(300, 0.01f);
    const std::string hot = Log("gamemenu");
    EXPECT_EQ(Count(hot, "engine_temp(1);"), 1);
    EXPECT_EQ(Count(hot, "engine_temp(0);"), 0);
    player->throttle = 0;
    Frames(500, 0.01f);
    const std::string cool = Log("gamemenu");
    EXPECT_EQ(Count(cool, "engine_temp(0);"), 1);
    EXPECT_EQ(Count(cool, "engine_temp(1);"), 0);
    EXPECT_EQ(player->engineTemperature, 0.0f);
}

// No engine is named in currentCar here, so 10 s of full throttle leave the temperature at exactly
// 0.
TEST_F(PlayerTest, NoEngineNeverHeats)
{
    MakePlayer();
    player->ApplyEquipment();
    player->throttle = 1;
    Frames(500, 0.02f);
    EXPECT_EQ(player->engineTemperature, 0.0f);
}

// One mine of capacity 10 gives a fill of 1 / 10 = 0.1. Dropping it empties the fill and sets a
// 0.5 s timer, which the dropping frame does not count down.
TEST_F(PlayerTest, MineFillOfOneTenthDropsOneMineThenOnlyRefreshes)
{
    MakePlayer();
    data->currentCar.mine = "mine1";  // capacity 10, 1 a mine, 2 a second
    player->ApplyEquipment();
    ASSERT_TRUE(player->minesFitted);
    EXPECT_FLOAT_EQ(player->mineFill, 0.1f);
    ClearLogs();
    player->dropMine = true;
    Frames(1, 0.01f);
    EXPECT_FLOAT_EQ(player->mineFill, 0.0f);
    EXPECT_FLOAT_EQ(player->mineTimer, 0.5f);
    EXPECT_EQ(Count(Log("gamemenu"), "update_game_interface();"), 1);
    // The timer runs down; each press then only refreshes the display.
    Frames(100, 0.01f);
    // dropMine stays set through all 100 frames, yet the fill stays at 0 throughout.
    EXPECT_FLOAT_EQ(player->mineFill, 0.0f);
    EXPECT_GT(Count(Log("gamemenu"), "update_game_interface();"), 40);
}

// A reload of 10 a second over a magazine of 4 fills 10 / 4 = 2.5 of the fraction a second, so
// 0.25 per 0.1 s frame. The fraction goes 0.5, 0.75, then 1.0, held exactly at the top.
TEST_F(PlayerTest, RefillRunsOnlyWhileReloadingAndStopsAtOne)
{
    MakePlayer();
    data->currentCar.weapons = {"lgun", "", ""};  // reload 10 a second, magazine 4
    // Slot 0 is the only filled one, so it is chosen before the equipment is applied.
    player->ChooseStartWeapon();
    player->ApplyEquipment();
    player->reloadFractions[0] = 0.5f;
    Frames(10, 0.1f);
    EXPECT_EQ(player->reloadFractions[0], 0.5f);  // not reloading: no refill

    player->reloading = true;
    ClearLogs();
    Frames(1, 0.1f);
    EXPECT_FLOAT_EQ(player->reloadFractions[0], 0.75f);
    Frames(1, 0.1f);
    EXPECT_EQ(player->reloadFractions[0], 1.0f);
    EXPECT_TRUE(player->reloading);  // cleared by the next update that finds it full
    Frames(1, 0.1f);
    EXPECT_FALSE(player->reloading);
    // The three frames after ClearLogs send update_game_interface twice in all.
    EXPECT_EQ(Count(Log("gamemenu"), "update_game_interface();"), 2);
}

// Repair adds 2 a second up to the maximum of 100, giving 95, 97, 99, 100, 100. The analyzer adds
// 5 a second, and change_money reports the new total every frame with six decimals.
TEST_F(PlayerTest, RepairIsCappedAndIncomeIsReportedEveryFrame)
{
    MakePlayer();
    data->currentCar.equipment = {"repair", "analyzer"};  // 2 health, 5 money a second
    player->ApplyEquipment();
    data->money = 100;
    player->health = 95;
    ClearLogs();
    Frames(4, 1.0f);
    EXPECT_EQ(player->health, 100.0f);
    EXPECT_FLOAT_EQ(data->money, 120.0f);
    EXPECT_EQ(Log("gamemenu"), "change_money(105.000000);change_money(110.000000);"
                               "change_money(115.000000);change_money(120.000000);");
    // Health above the maximum (a pickup put it there) comes down to it.
    player->health = 130;
    Frames(1, 1.0f);
    EXPECT_EQ(player->health, 100.0f);
    ClearLogs();

    // The 1 s frame above added 5 more, to 125, and ClearLogs dropped its report. With the
    // equipment gone, the total stays at 125 but is still reported every frame.
    data->currentCar.equipment = {"", ""};
    player->ApplyEquipment();
    Frames(2, 1.0f);
    EXPECT_EQ(Log("gamemenu"), "change_money(125.000000);change_money(125.000000);");
    // Without repair as well.
    player->health = 130;
    Frames(1, 1.0f);
    EXPECT_EQ(player->health, 100.0f);
}

// Even at full throttle, a dead player sends nothing to gamemenu over five frames.
TEST_F(PlayerTest, DeadPlayerDoesNothingInItsFrame)
{
    MakePlayer();
    player->dead = true;
    player->throttle = 1;
    ClearLogs();
    Frames(5, 0.1f);
    EXPECT_EQ(Log("gamemenu"), "");
}

// The cases run in order. The damage factor is the global g_damageFactor, which the damage case
// sets to 1.4 and the next case's ApplyEquipment puts back to 1. Unknown names, a bumper name and
// a repeated analyzer add nothing. The laser beam object exists in every case but shows only when
// the laser is fitted.
TEST_F(PlayerTest, EquipmentTable)
{
    struct Case {
        std::string first, second;
        float repair, bullets, firerate, regeneration, income;
        bool laser;
        float damage = 1.0f;
    };
    const Case cases[] = {
        {"", "", 0, 1, 1, 1, 0, false},
        {"repair", "bullets", 2, 2, 1, 1, 0, false},
        {"firerate", "regeneration", 0, 1, 1.5f, 3, 0, false},
        {"analyzer", "analyzer", 0, 1, 1, 1, 5, false},  // not twice the income
        {"laser", "unknown", 0, 1, 1, 1, 0, true},
        {"nothing", "bamper1", 0, 1, 1, 1, 0, false},
        {"damage", "repair", 2, 1, 1, 1, 0, false, 1.4f},
        {"", "", 0, 1, 1, 1, 0, false},  // the next level resets the damage factor
    };
    for (const Case& c : cases) {
        MakePlayer();
        data->currentCar.equipment = {c.first, c.second};
        EXPECT_TRUE(player->ApplyEquipment());
        EXPECT_EQ(player->repairRate, c.repair) << c.first;
        EXPECT_EQ(player->bulletsFactor, c.bullets) << c.first;
        EXPECT_EQ(player->firerateFactor, c.firerate) << c.first;
        EXPECT_EQ(player->regenerationFactor, c.regeneration) << c.first;
        EXPECT_EQ(player->income, c.income) << c.first;
        EXPECT_EQ(player->laserOn, c.laser) << c.first;
        EXPECT_FLOAT_EQ(g_damageFactor, c.damage) << c.first;
        ASSERT_TRUE(player->laserBeam);
        EXPECT_EQ(player->laserBeam->IsVisible(), c.laser) << c.first;
    }
}

// A new player has 100000 health until ApplyEquipment. No armour or an unknown armour gives 100,
// while armor1 gives 150. An unknown mine leaves none fitted and mineName empty. bamper1 shows
// bumper1, bamper2 shows bumper_thorn, and no bumper shows neither. An unknown engine heats at 0.
// A super weapon count of 0 becomes 3, while 2 and 1 are kept.
TEST_F(PlayerTest, ArmourMineBumperEngineAndSuperWeapon)
{
    struct Case {
        std::string armour, mine, bumper, engine;
        std::int32_t superCount;
        float health;
        bool mines;
        const char* shownBumper;
        float heating;
        std::int32_t superAfter;
    };
    const Case cases[] = {
        {"", "", "", "", 0, 100, false, nullptr, 0, 3},
        {"armor1", "mine1", "bamper1", "engine1", 2, 150, true, "bumper1", 0.5f, 2},
        {"armorX", "mineX", "bamper2", "engineX", 1, 100, false, "bumper_thorn", 0, 1},
    };
    for (const Case& c : cases) {
        MakePlayer();
        data->currentCar.armour = c.armour;
        data->currentCar.mine = c.mine;
        data->currentCar.bumper = c.bumper;
        data->currentCar.engine = c.engine;
        data->currentCar.superWeaponCount = c.superCount;
        EXPECT_EQ(player->health, 100000.0f);
        player->ApplyEquipment();
        EXPECT_EQ(player->health, c.health) << c.armour;
        EXPECT_EQ(player->maxHealth, c.health) << c.armour;
        EXPECT_EQ(player->minesFitted, c.mines) << c.mine;
        EXPECT_EQ(player->mineName, c.mines ? c.mine : "") << c.mine;
        for (const char* bumper : {"bumper1", "bumper_thorn"})
            EXPECT_EQ(player->FindChild(bumper)->IsVisible(), c.shownBumper && std::string(bumper) == c.shownBumper)
                << c.bumper << " " << bumper;
        EXPECT_EQ(player->engineRecord.heatingRate, c.heating) << c.engine;
        EXPECT_EQ(data->currentCar.superWeaponCount, c.superAfter);
    }
}

// Each hit's messages are read right after it. From 25, a hit of 5 down to 20 brings say_critical,
// and the next hit to 19 does not repeat it. 21 less 100 is held at 0 with player_dead, and a
// later hit on the dead player returns false, tells main nothing and leaves the health at 0. A
// negative hit heals past the maximum, and NaN or infinite hits change nothing and send nothing.
TEST_F(PlayerTest, DamageTellsTheScriptsOfCriticalHealthAndDeath)
{
    struct Hit {
        float amount;
        bool alive;
        const char* gamemenu;
        const char* main;
    };
    struct Case {
        float health;
        std::vector<Hit> hits;
        float healthAfter;
    };
    const Case cases[] = {
        {25, {{5, true, "update_game_interface();", "say_critical();"}, {1, true, "update_game_interface();", ""}}, 19},
        {21,
         {{100, false, "update_game_interface();", "say_critical();player_dead();"},
          {5, false, "update_game_interface();", ""}},
         0},
        {30, {{30, true, "update_game_interface();", "say_critical();"}}, 0},  // exactly 0 lives
        {50, {{-80, true, "update_game_interface();", ""}}, 130},                // heals past the maximum
        {50,
         {{std::numeric_limits<float>::quiet_NaN(), true, "", ""},
          {std::numeric_limits<float>::infinity(), true, "", ""}},
         50},
    };
    for (const Case& c : cases) {
        MakePlayer();
        player->ApplyEquipment();
        player->health = c.health;
        ClearLogs();
        for (const Hit& hit : c.hits) {
            EXPECT_EQ(player->Damage(hit.amount), hit.alive) << c.health << " " << hit.amount;
            EXPECT_EQ(Log("gamemenu"), hit.gamemenu) << c.health << " " << hit.amount;
            EXPECT_EQ(Log("main"), hit.main) << c.health << " " << hit.amount;
        }
        EXPECT_EQ(player->health, c.healthAfter) << c.health;
    }
}

// Scaled by 0.5, a hit of 10 takes 5 off the full 100.
TEST_F(PlayerTest, DamageIsScaledByThePlayerDamageCoefficient)
{
    MakePlayer();
    player->ApplyEquipment();
    data->playerDamageCoefficient = 0.5f;
    player->Damage(10);
    EXPECT_EQ(player->health, 95.0f);
}

// Kill has its effects once, and the second call tells the level script nothing.
TEST_F(PlayerTest, KillMakesAWreckOnce)
{
    MakePlayer();
    player->ApplyEquipment();
    ClearLogs();
    player->Kill();
    EXPECT_TRUE(player->dead);
    EXPECT_FALSE(player->IsVisible());
    EXPECT_FALSE(player->HasCollision());
    EXPECT_EQ(Log("level"), "death();");
    player->Kill();
    EXPECT_EQ(Log("level"), "");
    // A dead player selects and fires nothing.
    const float aim = player->aimPoint.x;
    // Fire on a dead player leaves the aim point where it was.
    player->Fire({50, 50, 0}, nullptr);
    EXPECT_EQ(player->aimPoint.x, aim);
}

// Slots wrap around and empty ones are passed over. From slot 0 of lgun, empty, hmgun, both next
// and previous reach 2. A lone filled slot is kept. From -1, next gives 0 and previous gives 2.
// With no weapon at all, the slot becomes -1 and there is no current weapon.
TEST_F(PlayerTest, WeaponSwitchesStepOverEmptySlots)
{
    struct Case {
        std::array<std::string, 3> weapons;
        std::int32_t from;
        bool next;
        std::int32_t to;
    };
    const Case cases[] = {
        {{"lgun", "", "hmgun"}, 0, true, 2},
        {{"lgun", "", "hmgun"}, 2, true, 0},
        {{"lgun", "", "hmgun"}, 0, false, 2},
        {{"", "lgun", ""}, 1, true, 1},
        {{"", "lgun", ""}, 1, false, 1},
        {{"lgun", "plasma", "hmgun"}, -1, true, 0},
        {{"lgun", "plasma", "hmgun"}, -1, false, 2},
        {{"", "", ""}, 1, true, -1},
        {{"", "", ""}, -1, false, -1},
    };
    for (const Case& c : cases) {
        MakePlayer();
        data->currentCar.weapons = c.weapons;
        player->weaponSlot = c.from;
        player->SelectWeapon();
        if (c.next)
            player->NextWeapon();
        else
            player->PrevWeapon();
        EXPECT_EQ(player->weaponSlot, c.to) << c.from << (c.next ? " next" : " prev");
        if (c.to < 0) {
            EXPECT_FALSE(player->currentWeapon);
        } else {
            ASSERT_TRUE(player->currentWeapon);
            EXPECT_EQ(player->currentWeapon->GetName(), c.weapons[static_cast<std::size_t>(c.to)]);
            EXPECT_TRUE(player->currentWeapon->IsVisible());
        }
    }
}

// hmgun3 is added to the weapons catalogue beside the SetUp records and is shown with the hmgun
// model in mode 4. Selecting -1 keeps 14, the mode of the slot selected before it.
TEST_F(PlayerTest, SelectWeaponShowsTheModelHidesTheFlashesAndSetsTheMode)
{
    MakePlayer({"lgun", "hmgun", "firethrower"});
    data->currentCar.weapons = {"lgun", "hmgun3", "plasma"};
    ReadCatalogue("hmgun3;w;1;1;0;1;3;10;100;10;0;d;0\n", data->weapons);
    struct Case {
        std::int32_t slot;
        const char* model;
        std::int32_t mode;
    };
    // "plasma" has no model child here: no weapon object, but its record and mode.
    const Case cases[] = {{0, "lgun", 0}, {1, "hmgun", 4}, {2, nullptr, 14}, {-1, nullptr, 14}};
    for (const Case& c : cases) {
        player->weaponSlot = c.slot;
        player->SelectWeapon();
        if (c.model) {
            ASSERT_TRUE(player->currentWeapon);
            EXPECT_EQ(player->currentWeapon->GetName(), c.model);
            for (const CPPtr<CPGameObject>& flash : player->flashes) {
                ASSERT_TRUE(flash);
                EXPECT_FALSE(flash->IsVisible());
            }
            // Each selection that finds a model sets flashIndex to 3.
            EXPECT_EQ(player->flashIndex, 3);
        } else {
            EXPECT_FALSE(player->currentWeapon);
        }
        EXPECT_EQ(player->fireMode, c.mode) << c.slot;
    }
    // Once another slot has been selected, lgun's model is hidden again.
    EXPECT_FALSE(player->FindChild("lgun")->IsVisible());
}

// These are static name rules, so no player is needed. The numbered hmgun, ssrlauncher and
// firethrower names share their base model name, while plasma2, mgun2x, lgun2x and autoshotgun
// keep their own. mgun2x stays in mode 0, but lgun2x takes mode 1, and the empty name falls to
// mode 15.
TEST_F(PlayerTest, FireModesAndModelNamesOfWeaponNames)
{
    const struct {
        const char* name;
        std::int32_t mode;
        const char* base;
    } cases[] = {
        {"lgun", 0, "lgun"},           {"mgun", 0, "mgun"},
        {"mgun2x", 0, "mgun2x"},       {"lgun2x", 1, "lgun2x"},
        {"hmgun", 2, "hmgun"},         {"hmgun2", 3, "hmgun"},
        {"hmgun3", 4, "hmgun"},        {"ssrlauncher", 5, "ssrlauncher"},
        {"ssrlauncher2", 6, "ssrlauncher"}, {"ssrlauncher3", 7, "ssrlauncher"},
        {"rlauncher", 8, "rlauncher"}, {"firethrower", 9, "firethrower"},
        {"firethrower2", 10, "firethrower"}, {"firethrower3", 11, "firethrower"},
        {"shotgun", 12, "shotgun"},    {"autoshotgun", 12, "autoshotgun"},
        {"gauss", 13, "gauss"},        {"plasma", 14, "plasma"},
        {"plasma2", 15, "plasma2"},    {"", 15, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CPPlayer::FireModeOf(c.name), c.mode) << c.name;
        EXPECT_EQ(CPPlayer::BaseNameOf(c.name), c.base) << c.name;
    }
}

// One player serves every case, so each call must pick the slot again rather than keep the last
// one. All empty slots give -1.
TEST_F(PlayerTest, ChooseStartWeaponTakesTheFirstFilledSlot)
{
    MakePlayer();
    const struct {
        std::array<std::string, 3> weapons;
        std::int32_t slot;
    } cases[] = {{{"", "plasma", ""}, 1}, {{"", "", ""}, -1}, {{"lgun", "plasma", ""}, 0}, {{"", "", "hmgun"}, 2}};
    for (const auto& c : cases) {
        data->currentCar.weapons = c.weapons;
        player->ChooseStartWeapon();
        EXPECT_EQ(player->weaponSlot, c.slot);
    }
}

// Both mines are tried with all three weapon slots, and bullets and firerate are each fitted only
// in their own slot's cases. The armour name nothing is unknown. Each of the 20 frames also fires
// at a plain point and at a point holding NaN and infinity, and hurts the player by 1.
TEST_F(PlayerTest, BadCatalogueNumbersGiveNoNaN)
{
    // Zero, negative and huge numbers in every record the player reads.
    data->weapons.Clear();
    ReadCatalogue("lgun;w;1;0;0;0;0;0;0;0;0;d;0\n"
                  "plasma;w;1;-5;0;0;-1;-10;-4;-10;0;d;0\n"
                  "hmgun;w;1;2000000000;0;0;1e38;1e38;1;1e38;0;d;0\n",
                  data->weapons);
    data->mines.Clear();
    ReadCatalogue("mine1;m;1;0;0;0;0;0;0;0;d;0\nmine2;m;1;-3;0;0;-10;-1;0;0;d;0\n", data->mines);
    data->engines.Clear();
    ReadCatalogue("engine1;d;1;0;0;0;-5;1e38;d;0\n", data->engines);
    data->equipment.Clear();
    ReadCatalogue("bullets;e;1;0;d;0\nfirerate;e;1;-1;d;0\n", data->equipment);
    for (const char* mine : {"mine1", "mine2"}) {
        for (std::int32_t slot = 0; slot < 3; ++slot) {
            MakePlayer();
            data->currentCar.weapons = {"lgun", "plasma", "hmgun"};
            data->currentCar.equipment = {slot == 1 ? "bullets" : "", slot == 2 ? "firerate" : ""};
            data->currentCar.mine = mine;
            data->currentCar.engine = "engine1";
            data->currentCar.armour = "nothing";
            player->weaponSlot = slot;
            player->SelectWeapon();
            player->ApplyEquipment();
            player->throttle = 1;
            player->fire = true;
            player->dropMine = true;
            player->reloading = true;
            for (int i = 0; i < 20; ++i) {
                Frames(1, 0.05f);
                player->Fire({5, -20, 0}, nullptr);
                player->Fire({std::numeric_limits<float>::quiet_NaN(), 0, std::numeric_limits<float>::infinity()},
                             nullptr);
                player->Damage(1);
            }
            for (float v : {player->engineTemperature, player->mineFill, player->mineTimer, player->shotTimer,
                            player->health, player->reloadFractions[0], player->reloadFractions[1],
                            player->reloadFractions[2], player->aimVector.x, player->aimVector.y, player->lobAngle})
                EXPECT_FALSE(std::isnan(v)) << mine << " " << slot;
            // Besides holding no NaN, the temperature stays within 0 to 1 even with the negative
            // and huge engine numbers.
            EXPECT_GE(player->engineTemperature, 0.0f);
            EXPECT_LE(player->engineTemperature, 1.0f);
        }
    }
}

// At a distance of 10, asin(98 / 289) is about 0.346, so the angle is about 1.5708 - 0.173 =
// 1.398. A distance of 0 gives straight up, pi / 2. From 29.5 on the angle is exactly pi / 4, and
// just under, at 29.49, it is within 0.01 of it.
TEST_F(PlayerTest, LobAngleOfTheThrow)
{
    EXPECT_NEAR(CPPlayer::LobAngle(10), 3.14159265f / 2 - std::asin(98.0f / 289.0f) / 2, 1e-6f);
    EXPECT_NEAR(CPPlayer::LobAngle(10), 1.398f, 0.001f);
    EXPECT_NEAR(CPPlayer::LobAngle(0), 3.14159265f / 2, 1e-6f);
    EXPECT_NEAR(CPPlayer::LobAngle(29.49f), 3.14159265f / 4, 0.01f);
    EXPECT_NEAR(CPPlayer::LobAngle(29.5f), 3.14159265f / 4, 1e-6f);
    EXPECT_NEAR(CPPlayer::LobAngle(500), 3.14159265f / 4, 1e-6f);
}

TEST_F(PlayerTest, SetPlayerWeaponPosReachesThePlayerOnlyWhenThereIsOne)
{
    level->SetPlayerWeaponPos({1, 2, 3}, nullptr);  // no player: nothing
    MakePlayer();
    // With a player set, the level passes the point on as the player's aim point.
    level->SetPlayerWeaponPos({1, 2, 3}, nullptr);
    EXPECT_EQ(player->aimPoint.x, 1.0f);
    EXPECT_EQ(player->aimPoint.z, 3.0f);
}

}  // namespace
