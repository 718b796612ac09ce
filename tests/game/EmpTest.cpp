// The EMP: its damage by distance, the flat direction it pushes along, its
// light in the frame's list and how long it burns.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "game/CPEmp.h"
#include "support/LevelScene.h"
#include "BlastFixture.h"
#include "EnemyBrainsSpy.h"

namespace {

class EmpTest : public BlastFixture {
protected:
    void SetUp() override
    {
        BlastFixture::SetUp();
        WriteLevelModels(dir, {"emp_x"});
    }
    // Radius 50, 2 a unit, a blue light, burning for the duration.
    CPEmp* Launch(const Vector3& at, const std::string& duration = "1.5", const Vector3& d = {0, 0, 1})
    {
        const std::string name = "emp" + duration;
        if (!weapons->GetPool(name))
            weapons->AddPrototype(name,
                                  weapons->CreatePrototype(name, "emp", "emp_x;2;\"0.1,0.2,0.3\";50;" + duration + ";none"));
        weapons->Create(name, &at, &d, -1, {}, nullptr, false);
        return dynamic_cast<CPEmp*>(weapons->GetLive().back().Get());
    }
};

TEST_F(EmpTest, DamageFallsWithDistanceToNothingAtTheRadius)
{
    CPPtr<CPGameObject> near = Box("near", {10, 0, 1}, {0.5f, 0.5f, 1}, 0);
    CPPtr<CPGameObject> edge = Box("edge", {0, 51, 1}, {0.5f, 2, 1}, 0);
    CPPtr<CPGameObject> far = Box("far", {0, 80, 1}, {0.5f, 0.5f, 1}, 0);
    CPPtr<CPGameObject> wall = Box("wall", {5, 0, 1}, {0.5f, 3, 1}, 0);
    Launch({0, 0, 1});
    // No line of sight is asked: the wall shelters nothing.
    EXPECT_EQ(Damages(near), (std::vector<float>{80.0f}));
    EXPECT_EQ(Damages(wall), (std::vector<float>{90.0f}));
    // Its box within the radius, its centre beyond: 0, still told.
    EXPECT_EQ(Damages(edge), (std::vector<float>{0.0f}));
    EXPECT_TRUE(Damages(far).empty());
}

TEST_F(EmpTest, ThePushIsFlatAndNoneStraightAbove)
{
    EnemyBrainsSpy brains;
    const struct {
        const char* name;
        Vector3 at;
        Vector3 direction;
    } cases[] = {
        {"east", {10, 0, 1}, {-1, 0, 0}},
        {"high", {0, 10, 11}, {0, -1, 0}},  // up and along y: flat all the same
        {"above", {0, 0, 6}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        CPPtr<CPGameObject> object = Box(c.name, c.at, {0.5f, 0.5f, 0.5f}, 1);
        brains.GiveBrain(*object);
    }
    Launch({0, 0, 1});
    brains.TakeBrains();

    ASSERT_EQ(brains.hits.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool found = false;
        for (const EnemyBrainsSpy::Hit& hit : brains.hits) {
            if (hit.name != c.name) continue;
            const Vector3& direction = hit.direction;
            found = true;
            EXPECT_NEAR(direction.x, c.direction.x, 1e-5f);
            EXPECT_NEAR(direction.y, c.direction.y, 1e-5f);
            EXPECT_EQ(direction.z, 0.0f);
            EXPECT_FALSE(std::isnan(direction.x));
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(EmpTest, TheLightBurnsForItsDurationWhileTheListHasRoom)
{
    CPEmp* emp = Launch({3, 4, 1}, "0.25", {0, 0, 2});
    const plat::Light& light = emp->light;
    EXPECT_EQ(light.type, plat::LightPoint);
    EXPECT_FLOAT_EQ(light.diffuse.r, 2.0f);
    EXPECT_FLOAT_EQ(light.specular.b, 6.0f);
    EXPECT_EQ(light.ambient.r, 0.0f);
    EXPECT_FLOAT_EQ(light.attenuation1, 0.5f);
    EXPECT_FLOAT_EQ(light.range, 1500.0f);  // 30 radii once launched
    EXPECT_FLOAT_EQ(light.position.z, 2.0f);  // half the direction above
    EXPECT_FLOAT_EQ(dynamic_cast<CPEmp*>(weapons->GetPool("emp0.25")->front().Get())->light.range, 150.0f);

    g_frameTime = 0.1f;
    EXPECT_TRUE(emp->Update());
    EXPECT_TRUE(emp->Update());
    EXPECT_EQ(render->GetLightCount(), 2);
    EXPECT_FALSE(emp->Update());  // 0.3 past 0.25, its light still pushed
    EXPECT_EQ(render->GetLightCount(), 3);

    // A full list: no light, the blast itself all the same.
    CPPtr<CPGameObject> near = Box("near", {10, 0, 1}, {0.5f, 0.5f, 1}, 0);
    while (render->GetLightCount() < CPRender::kMaxLights) render->AddLight(plat::Light{});
    CPEmp* second = Launch({0, 0, 1});
    EXPECT_EQ(Damages(near), (std::vector<float>{80.0f}));
    EXPECT_TRUE(second->Update());
    EXPECT_EQ(render->GetLightCount(), CPRender::kMaxLights);
}

TEST_F(EmpTest, ADurationOfZeroStillLightsOneFrame)
{
    CPEmp* emp = Launch({0, 0, 1}, "0");
    g_frameTime = 0.02f;
    EXPECT_FALSE(emp->Update());
    EXPECT_EQ(render->GetLightCount(), 1);
    // With no frame time it waits.
    CPEmp* still = Launch({0, 0, 1}, "0");
    g_frameTime = 0;
    EXPECT_TRUE(still->Update());
}

}  // namespace
