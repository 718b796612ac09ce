// The enemies' weapons with the shipped records of Data\weapons.dat, on the
// demo level with real Bullet: what each kind fires is the enemies' own; the
// heavy walker's plasma bursts in a quiet blast that hurts only the machines
// near the car; the tank's homing rocket bursts in an EMP that hurts the car
// and every enemy near it; a mine under the giant walker throws its pieces
// out in a gib explosion and splashes its green xelth.
#include "EnemyFixture.h"

#include <list>
#include <string>
#include <vector>

#include "game/CPEmp.h"
#include "game/CPGibExplosion.h"
#include "game/CPSPlazma.h"
#include "game/CPSRocket.h"
#include "game/CPTrasser.h"
#include "support/TextCount.h"

namespace {

using State = AI_Entity::State;

class EnemyContentTest : public EnemyLevel {
protected:
    static constexpr float kCarX = -60, kCarY = -80;

    void MakeRecords() override { ASSERT_TRUE(kernel->AddTask(CPPtr<CPTask>(weapons.Get()))); }

    void SetUp() override
    {
        EnemyLevel::SetUp();
        PlacePlayer(kCarX, kCarY);
    }

    // An enemy at (x, y) off the car's origin, on its feet, facing the car,
    // in the state.
    AI_Entity& At(const char* kind, float x, float y, std::int32_t state)
    {
        AI_Entity& e = Spawn(kind, kCarX + x, kCarY + y);
        Put(e, {kCarX + x, kCarY + y, e.groundHeight});
        const float d = std::hypot(x, y);
        e.vehicle->SetForward(-x / d, -y / d, 0);
        e.EnterState(state);
        return e;
    }

    // Frames until the record has been launched; false when it was not
    // within ten seconds.
    bool FramesUntil(const char* record)
    {
        for (int i = 0; i < 600 && weapons->GetLaunchCount(record) == 0; ++i) Frames(1);
        return weapons->GetLaunchCount(record) > 0;
    }

    // The live objects of a class.
    template <class T>
    std::vector<T*> LiveOf() const
    {
        std::vector<T*> out;
        for (const CPPtr<CPWeaponObject>& o : weapons->GetLive())
            if (auto* t = dynamic_cast<T*>(o.Get())) out.push_back(t);
        return out;
    }
};

// Each shooting kind's burst launches its records, every one of them the
// enemies' own (a player's bolt would fly 15 units and hurt the enemies).
TEST_F(EnemyContentTest, EachKindFiresItsOwnEnemyRecords)
{
    struct Case {
        const char* kind;
        const char* record;
        std::size_t count;  // at the first report
    };
    const Case cases[] = {{"walker_2", "plazma_shot2", 1},
                          {"walker3", "trasser23", 8},
                          {"scav", "trasser22", 1},
                          {"tankjr", "trasser23_1", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        AI_Entity& e = At(c.kind, 18, 0, State::Fire);
        e.PlayAnimation("fire", true, true, e.fireAttack.firstReportFrame, e.fireAttack.secondReportFrame);
        weapons->Clear();
        e.OnAnimationReport(1);
        const std::list<CPPtr<CPWeaponObject>>& live = weapons->GetLive();
        EXPECT_EQ(live.size(), c.count);
        for (const CPPtr<CPWeaponObject>& shot : live) {
            EXPECT_EQ(shot->GetName(), c.record);
            if (auto* bolt = dynamic_cast<CPSPlazma*>(shot.Get()))
                EXPECT_FALSE(bolt->playerOwned);
            else if (auto* beam = dynamic_cast<CPTrasser*>(shot.Get()))
                EXPECT_FALSE(beam->playerOwned);
            else
                ADD_FAILURE() << shot->GetName() << " is neither a bolt nor a beam";
        }
        e.removeMe = true;
        task->registry->UpdateAll();
        weapons->Clear();
    }
    // The tank's homing rocket, which its word fires now and then, is the
    // enemies' too.
    const auto* rocket = weapons->GetPool("srocket2");
    ASSERT_TRUE(rocket && !rocket->empty());
    auto* srocket = dynamic_cast<CPSRocket*>(rocket->front().Get());
    ASSERT_TRUE(srocket);
    EXPECT_FALSE(srocket->playerOwned);
}

// The heavy walker's bolt strikes the car's east side: the car is told of
// the bolt's hit alone; the quiet burst hurts the tank beside the car and
// leaves the walker beside it whole.
TEST_F(EnemyContentTest, APlasmaBoltBurstsQuietlyHurtingOnlyTheMachinesBesideTheCar)
{
    AI_Entity& tank = At("tankjr", 2.8f, 2.3f, State::Wander);
    AI_Entity& walker = At("walker", 2.5f, -2.5f, State::Wander);
    AI_Entity& heavy = At("walker_2", 20, 0, State::Fire);
    const float tankHealth = tank.health, walkerHealth = walker.health;
    heavy.PlayAnimation("fire", true, true, heavy.fireAttack.firstReportFrame, -1);
    Logs();
    heavy.OnAnimationReport(1);
    EXPECT_EQ(weapons->GetLaunchCount("plazma_shot2"), 1u);
    ASSERT_TRUE(FramesUntil("plazma_burst"));
    const std::string told = Log("jeep");
    EXPECT_EQ(Count(told, "damage("), 1) << told;
    EXPECT_NE(told.find("damage(10.000000);"), std::string::npos) << told;
    EXPECT_LT(tank.health, tankHealth);
    EXPECT_EQ(walker.health, walkerHealth);
    EXPECT_EQ(weapons->GetLaunchCount("oil1"), 1u);
    EXPECT_EQ(weapons->GetLaunchCount("blood1"), 0u);
}

// The tank fires pairs of tracers and, within a few bursts, its homing
// rocket, which bursts on the car in an EMP: its blue light burns, the car
// is told of its damage and the walker beside the car is hurt too.
TEST_F(EnemyContentTest, TheTanksRocketBurstsInAnEmpThatHurtsTheCarAndTheEnemiesNearIt)
{
    AI_Entity& walker = At("walker", 0, 5, State::Wander);
    AI_Entity& tank = At("tankjr", 22, 0, State::Fire);
    const float walkerHealth = walker.health;
    tank.PlayAnimation("fire", true, true, tank.fireAttack.firstReportFrame, tank.fireAttack.secondReportFrame);
    for (int report = 0; report < 60 && weapons->GetLaunchCount("srocket2") == 0; ++report) {
        if (report % 2)
            tank.OnSecondAnimationReport(1);
        else
            tank.OnAnimationReport(1);
    }
    ASSERT_EQ(weapons->GetLaunchCount("srocket2"), 1u);
    EXPECT_GE(weapons->GetLaunchCount("trasser23_1"), 4u);
    Logs();
    ASSERT_TRUE(FramesUntil("emp1"));
    const std::vector<CPEmp*> emps = LiveOf<CPEmp>();
    ASSERT_EQ(emps.size(), 1u);
    CPEmp* emp = emps[0];
    EXPECT_LT(Distance(emp->GetPosition(), player->GetPosition()), 4.0f);
    EXPECT_GT(emp->light.diffuse.b, emp->light.diffuse.r);
    // Besides the tracers' sevens, the EMP's own hit.
    Frames(1);
    const std::string told = Log("jeep");
    EXPECT_EQ(Count(told, "damage(") - Count(told, "damage(7.000000)"), 1) << told;
    EXPECT_LT(walker.health, walkerHealth);
    // Its light burns a second and a half, then it is done.
    Frames(100);
    EXPECT_TRUE(LiveOf<CPEmp>().empty());
}

// A mine the car dropped goes off under the giant walker: its blast throws
// the gib explosion, whose pieces fly out spinning, and the walker, hurt,
// splashes xelth.
TEST_F(EnemyContentTest, AMineUnderTheGiantWalkerThrowsItsPiecesAndSplashesXelth)
{
    const Vector3 at{kCarX + 15, kCarY + 15, 0.5f};
    const Vector3 still{0, 0, 0};
    weapons->Create("mine1", &at, &still, -1, {}, nullptr, false);
    Frames(10);
    AI_Entity& giant = At("walker3", 16, 15, State::Wander);
    const float health = giant.health;
    ASSERT_TRUE(FramesUntil("mine_exp1"));
    EXPECT_EQ(weapons->GetLaunchCount("gib_explosion"), 1u);
    EXPECT_GE(weapons->GetLaunchCount("xelth1"), 1u);
    EXPECT_EQ(weapons->GetLaunchCount("blood1"), 0u);
    EXPECT_LT(giant.health, health);

    const std::vector<CPGibExplosion*> gibs = LiveOf<CPGibExplosion>();
    ASSERT_EQ(gibs.size(), 1u);
    CPGibExplosion* burst = gibs[0];
    ASSERT_EQ(burst->GetPieceCount(), 5u);
    Frames(12);
    for (std::size_t i = 0; i < burst->GetPieceCount(); ++i) {
        const float out = static_cast<float>(Vector3::Length(burst->offsets[i]));
        EXPECT_GT(out, 0.4f) << i;
        EXPECT_LT(out, 1.5f) << i;
    }
}

}  // namespace
