// Bonus pickups: who collects them and from how far, what each kind gives
// and tells the display, the lifetime, and the slow motion in the game's
// time scale and the sounds' rate, given back when the level stops.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/CPBonus.h"
#include "Sound/CNSound.h"
#include "support/LevelScene.h"
#include "BlastFixture.h"

namespace {

// Each test gets a fresh weapons system from BlastFixture, so every bonus prototype is built anew
// per test. The three records are registered as LaunchProbe prototypes, so a bonus's appear,
// expire and pickup launches only add an entry to LaunchProbe::launched, which the tests count by
// record name.
class BonusTest : public BlastFixture {
protected:
    void SetUp() override
    {
        BlastFixture::SetUp();
        WriteLevelModels(dir, {"bonus_x"});
        for (const char* record : {"shine", "gone", "got"}) weapons->AddPrototype(record, new LaunchProbe(record));
        data->texts["td"] = "Slow motion";
        data->texts["gp"] = "Mines";
        data->texts["ar"] = "Armour";
        data->texts["na"] = "Super";
        data->texts["nu"] = "Upgraded";
        // Time scale and sound rate start at 1 here, and TearDown sets them back, so slow motion
        // left over from one test cannot shift the next test's numbers.
        g_timeScale = 1;
        CNSound::SetPlaybackRate(1);
        // With the player at the origin, a drop at (1, 1) lies about 1.41 units away, inside the
        // reach of 4. ClearLogs empties the setup's output, so Log("gamemenu") shows only what the
        // test caused.
        Place(player, {0, 0, 1});
        ClearLogs();
    }
    void TearDown() override
    {
        g_timeScale = 1;
        CNSound::SetPlaybackRate(1);
        BlastFixture::TearDown();
    }
    // A bonus of the kind, lifetime 20, dropped at (x, y).
    CPBonus* Drop(const std::string& kind, float x, float y, float lifetime = 20)
    {
        const std::string name = kind + "_bonus";
        // The prototype is made only on the first Drop of a kind. A later Drop of the same kind
        // reuses it with the lifetime it was made with, whatever lifetime that later call passes.
        if (!weapons->GetPool(name)) {
            char text[200];
            // For Drop("armor", 30, 30) the record reads "bonus_x;shine;gone;got;20;armor;none".
            // %g writes 20 as "20" and 1 as "1".
            std::snprintf(text, sizeof text, "bonus_x;shine;gone;got;%g;%s;none", static_cast<double>(lifetime),
                          kind.c_str());
            weapons->AddPrototype(name, weapons->CreatePrototype(name, "bonus", text));
        }
        // As SetBonus2 drops one: on the ground, its direction its place.
        const Vector3 at{x, y, 0};
        // The created object is the last entry of GetLive(). dynamic_cast gives null if the
        // prototype did not make a CPBonus, which the first test asserts against.
        weapons->Create(name, &at, &at, -1, {}, nullptr, false);
        return dynamic_cast<CPBonus*>(weapons->GetLive().back().Get());
    }
    // Compares addresses only and never reads through the pointer, so it can be asked about a
    // bonus already removed from the live list.
    bool Live(const CPBonus* bonus) const
    {
        for (const auto& object : weapons->GetLive())
            if (object.Get() == bonus) return true;
        return false;
    }
    // One frame of the weapons system; the scripts read what they got.
    void Frame(float dt = 0.05f)
    {
        // The frame time is set before Update because the bonus timers advance by it: forty frames
        // of 0.5 s add up to the lifetime of 20.
        g_frameTime = dt;
        weapons->Update();
    }
};

TEST_F(BonusTest, TheKindWordsAndWhatARecordHolds)
{
    const struct {
        const char* word;
        CPBonus::Kind kind;
    } cases[] = {{"time", CPBonus::KindTime},   {"money", CPBonus::KindMoney}, {"armor", CPBonus::KindArmor},
                 {"super", CPBonus::KindSuper}, {"laser_u", CPBonus::KindLaser}, {"Time", CPBonus::KindNone},
                 {"", CPBonus::KindNone}};
    // The match is case sensitive: "Time" gives KindNone, just as the empty word does.
    for (const auto& c : cases) EXPECT_EQ(CPBonus::KindOf(c.word), c.kind) << c.word;

    CPBonus* bonus = Drop("armor", 30, 30);
    ASSERT_NE(bonus, nullptr);
    EXPECT_EQ(bonus->appearRecord, "shine");
    EXPECT_EQ(bonus->expireRecord, "gone");
    EXPECT_EQ(bonus->pickupRecord, "got");
    EXPECT_EQ(bonus->lifetime, 20.0f);
    EXPECT_EQ(bonus->kindWord, "armor");
    EXPECT_TRUE(bonus->active);
    EXPECT_TRUE(bonus->IsVisible());
    EXPECT_FALSE(bonus->GetChildren().empty() && bonus->GetPartBoxes().empty());  // the model came
    EXPECT_FLOAT_EQ(bonus->GetPosition().x, 30.0f);
    // It appeared with its record, pointing up.
    ASSERT_EQ(LaunchProbe::Count("shine"), 1);
    // The appear launch points straight up, although Drop passed (30, 30, 0) as the direction.
    EXPECT_EQ(LaunchProbe::launched[0].direction.z, 1.0f);
}

TEST_F(BonusTest, ItVanishesInTheUpdateItsTimerReachesTheLifetime)
{
    CPBonus* bonus = Drop("super", 30, 30);
    // Thirty-nine frames of 0.5 s make 19.5 s, so the bonus is still live. The fortieth frame
    // reaches 20 s, and in that same update the bonus is removed and "gone" is launched with
    // damage −1.
    for (int i = 0; i < 39; ++i) {
        Frame(0.5f);
        ASSERT_TRUE(Live(bonus)) << i;
    }
    EXPECT_EQ(LaunchProbe::Count("gone"), 0);
    Frame(0.5f);  // 20 s
    EXPECT_FALSE(Live(bonus));
    ASSERT_EQ(LaunchProbe::Count("gone"), 1);
    EXPECT_EQ(LaunchProbe::launched.back().direction.z, 1.0f);
    EXPECT_EQ(LaunchProbe::launched.back().damage, -1.0f);
}

// Reach is measured in the ground plane only: heights 40 and −5 make no difference. (2.8, 2.8) is
// about 3.96 away and is collected; (2.9, 2.9) is about 4.10 away and is not. A distance of
// exactly 4 is not collected, so the test is strictly less than 4.
TEST_F(BonusTest, ThePlayerCollectsFromUnderFourUnitsAtAnyHeight)
{
    const struct {
        float x, y, z;
        bool collected;
    } cases[] = {
        {3.9f, 0, 1, true},   {0, -3.9f, 40, true}, {4, 0, 1, false},
        {0, 4, -5, false},    {2.8f, 2.8f, 1, true}, {2.9f, 2.9f, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z));
        LaunchProbe::launched.clear();
        CPBonus* bonus = Drop("super", 0, 0);
        Place(player, {c.x, c.y, c.z});
        Frame();
        EXPECT_EQ(!bonus->active, c.collected);
        EXPECT_EQ(LaunchProbe::Count("got"), c.collected ? 1 : 0);
        // Clearing between cases leaves only the new bonus live, and launched was cleared at the
        // start of the case, so the counts cover that case alone.
        weapons->Clear();
    }
}

// The pickup frame only turns the bonus inactive; the health changes in the next frame, when the
// bonus also leaves the live list. Examples: 899.5 becomes 999.5, and 950 is capped at 1000.
TEST_F(BonusTest, ArmourGivesAHundredUpToTheMaximum)
{
    const struct {
        float maxHealth, health, after;
    } cases[] = {
        {1000, 500, 600},
        {1000, 899.5f, 999.5f},
        {1000, 950, 1000},
        {100, 1, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.health);
        player->maxHealth = c.maxHealth;
        player->health = c.health;
        CPBonus* armour = Drop("armor", 1, 1);
        Frame();
        ASSERT_FALSE(armour->active);
        Frame();
        EXPECT_EQ(player->health, c.after);
        EXPECT_FALSE(Live(armour));
    }
}

TEST_F(BonusTest, EachKindGivesItsEffectAndTellsTheDisplay)
{
    // Armour: refused at the maximum; from 99 950 of 100 000 it fills up.
    player->maxHealth = 100000;
    player->health = 100000;
    CPBonus* armour = Drop("armor", 1, 1);
    Frame();
    EXPECT_TRUE(armour->active);
    player->health = 99950;
    Frame();
    EXPECT_FALSE(armour->active);
    EXPECT_FALSE(armour->IsVisible());
    // The text goes to the display in the pickup frame, and update_game_interface follows in the
    // frame that applies the effect.
    EXPECT_EQ(Log("gamemenu"), "mission_text2(Armour);");
    Frame();
    EXPECT_EQ(player->health, 100000.0f);
    EXPECT_EQ(Log("gamemenu"), "update_game_interface();");
    EXPECT_FALSE(Live(armour));
    ASSERT_GE(LaunchProbe::Count("got"), 1);
    for (const auto& launch : LaunchProbe::launched) {
        if (launch.record == "got") {
            // Unlike the appear and expire launches, the pickup launch points up with z 5.
            EXPECT_EQ(launch.direction.z, 5.0f);
        }
    }

    // Super weapon: one more, up to 99, and always its text.
    for (std::int32_t count : {3, 99}) {
        data->currentCar.superWeaponCount = count;
        Drop("super", 1, 1);
        Frame();
        Frame();
        EXPECT_EQ(data->currentCar.superWeaponCount, std::min(count + 1, 99));
        EXPECT_EQ(Log("gamemenu"), "mission_text2(Super);update_game_interface();");
    }

    // Mines: ten more of the fitted launcher's, at most full.
    data->currentCar.mine = "mine1";  // capacity 10, one a mine
    player->ApplyEquipment();
    player->health = player->maxHealth;
    player->mineFill = 0.5f;
    Drop("money", 1, 1);
    Frame();
    Frame();
    EXPECT_EQ(player->mineFill, 1.0f);
    EXPECT_EQ(Log("gamemenu"), "mission_text2(Mines);");
}

// Going from empty to 1/3 with mine2 means ten mines are a third of that launcher's capacity, so
// it holds 30. A full launcher or no launcher refuses the bonus, and the fill stays as it was.
TEST_F(BonusTest, MinesAreTakenWhileTheLauncherHasRoom)
{
    const struct {
        const char* what;
        const char* mine;
        float fill;
        bool taken;
        float after;
    } cases[] = {
        {"one mine left (10 × 0.1)", "mine1", 0.1f, true, 1.0f},
        {"half full", "mine1", 0.5f, true, 1.0f},
        {"empty: ten mines", "mine2", 0, true, 1.0f / 3.0f},
        {"full", "mine1", 1.0f, false, 1.0f},
        {"no launcher", "", 0.3f, false, 0.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        data->currentCar.mine = c.mine;
        player->minesFitted = false;
        player->ApplyEquipment();
        player->mineFill = c.fill;
        CPBonus* bonus = Drop("money", 1, 1);
        Frame();
        EXPECT_EQ(!bonus->active, c.taken);
        Frame();
        EXPECT_NEAR(player->mineFill, c.after, 1e-5f);
        weapons->Clear();
    }
}

// With no slot selected (−1) the bonus stays active. With slot 0 it is taken, and the level goes
// from 0 to 1 one frame later without any gamemenu text.
TEST_F(BonusTest, AnUpgradeNeedsASelectedWeaponAndShowsNoTextOfItsOwn)
{
    data->currentCar.weapons = {"lgun", "", ""};
    data->currentCar.upgradeLevels = {0, 0, 0};
    player->weaponSlot = -1;
    CPBonus* upgrade = Drop("laser_u", 1, 1);
    Frame();
    EXPECT_TRUE(upgrade->active);
    EXPECT_EQ(data->currentCar.upgradeLevels[0], 0);

    player->weaponSlot = 0;
    Frame();
    EXPECT_FALSE(upgrade->active);
    EXPECT_EQ(Log("gamemenu"), "");
    Frame();
    EXPECT_EQ(data->currentCar.upgradeLevels[0], 1);
    EXPECT_FALSE(Live(upgrade));

    // At the top with the best super weapon there is nothing to give.
    data->currentCar.upgradeLevels = {4, 0, 0};
    data->currentCar.superWeapon = "super3";
    CPBonus* spare = Drop("laser_u", 1, 1);
    Frame();
    EXPECT_TRUE(spare->active);
}

// odd gets 0.05 + 0.5 + 0.5 + 0.5 = 1.55 s and alone gets 1.5 s, both at least their lifetime of
// 1, so both are gone by the end.
TEST_F(BonusTest, UnknownKindsAndBonusesWithoutAPlayerAreNeverTaken)
{
    CPBonus* odd = Drop("health", 0, 0, 1);
    Frame();
    EXPECT_TRUE(odd->active);

    level->SetPlayer(nullptr);
    CPBonus* alone = Drop("super", 0, 0, 1);
    Frame(0.5f);
    EXPECT_TRUE(alone->active);
    // Both vanish at their lifetime all the same.
    Frame(0.5f);
    Frame(0.5f);
    EXPECT_FALSE(Live(odd));
    EXPECT_FALSE(Live(alone));
}

TEST_F(BonusTest, SlowMotionSlowsToHalfHoldsAndComesBack)
{
    CPBonus* slow = Drop("time", 1, 1);
    Frame();
    ASSERT_FALSE(slow->active);
    EXPECT_EQ(Log("gamemenu"), "mission_text2(Slow motion);");

    // Frames of 1/20 s of real time: the game's frame time is scaled.
    const float real = 0.05f;
    struct Sample {
        float at;  // real seconds after the pick-up
        float scale;
    };
    // The scale falls to 0.75 by 1 s and to 0.5 by 2.5 s, holds through 7.9 s, is back at 0.75 by
    // 9 s, and returns to 1 when the bonus ends near 10 s.
    const Sample samples[] = {{1, 0.75f}, {2.5f, 0.5f}, {5, 0.5f}, {7.9f, 0.5f}, {9, 0.75f}};
    std::size_t next = 0;
    float clock = 0;
    int frames = 0;
    while (Live(slow) && frames < 1000) {
        // Each frame passes the scaled time, as the game would, while clock counts real seconds.
        // So the curve is expected in real time even though the bonus only sees scaled frames.
        Frame(real * g_timeScale);
        clock += real;
        ++frames;
        EXPECT_EQ(CNSound::GetPlaybackRate(), g_timeScale);
        // The 1e-4 margin covers the float drift from adding 0.05 repeatedly. The cap of 1000
        // frames ends the loop if the bonus never leaves.
        if (next < std::size(samples) && clock >= samples[next].at - 1e-4f) {
            EXPECT_NEAR(g_timeScale, samples[next].scale, 0.02f) << "at " << clock;
            ++next;
        }
    }
    EXPECT_EQ(next, std::size(samples));
    EXPECT_NEAR(clock, 10.0f, 0.1f);
    EXPECT_EQ(g_timeScale, 1.0f);
    EXPECT_EQ(CNSound::GetPlaybackRate(), 1.0f);
}

TEST_F(BonusTest, ASecondTimeBonusWaitsForTheFirstSlowMotionToEnd)
{
    CPBonus* first = Drop("time", 1, 1, 100);
    Frame();
    ASSERT_FALSE(first->active);
    Frame();
    ASSERT_LT(g_timeScale, 1.0f);
    CPBonus* second = Drop("time", -1, -1, 100);
    // A hundred frames pass while the first slow motion is still running, and the second bonus
    // stays uncollected through all of them.
    for (int i = 0; i < 100; ++i) Frame(0.05f * g_timeScale);
    EXPECT_TRUE(second->active);
    while (Live(first)) Frame(0.05f * g_timeScale);
    Frame();
    EXPECT_FALSE(second->active);
}

TEST_F(BonusTest, StoppingTheLevelGivesTheGameItsSpeedBack)
{
    Drop("time", 1, 1);
    for (int i = 0; i < 30; ++i) Frame(0.05f * g_timeScale);
    ASSERT_LT(g_timeScale, 0.8f);
    ASSERT_LT(CNSound::GetPlaybackRate(), 0.8f);
    // The level's stop clears the weapons system, the bonus with it.
    weapons->Clear();
    EXPECT_EQ(g_timeScale, 1.0f);
    EXPECT_EQ(CNSound::GetPlaybackRate(), 1.0f);

    // A bonus never collected leaves the speed alone.
    g_timeScale = 0.7f;
    Drop("time", 50, 50);
    weapons->Clear();
    EXPECT_EQ(g_timeScale, 0.7f);
}

}  // namespace
