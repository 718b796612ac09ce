// The EMP: its damage by distance, the flat direction it pushes along, its
// light in the frame's list, how long it burns and the shell it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "game/CPEmp.h"
#include "Render/CPVertex.h"
#include "scene/CPDrawable.h"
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

// The shipped shell's one animation, "exp", as the shell draws it: frames
// of radius 0.5, 1.5, 3, 4.5, 6, 7.5 and 9, then a last speck, 0.06 s apart
// in the animation's time. Played once at one and a half times its speed,
// the shell shows frame k from 0.04 k s after the launch, keeps its largest
// frame when the pass is over instead of coming round to the smallest, and
// a later launch of the same object, from its pool, swells it anew.
TEST_F(EmpTest, ItsShellSwellsOnceAtOneAndAHalfTimesItsSpeedFromEachLaunch)
{
    const std::string shipped = std::string(VEXMOOR_GAME_DIR) + "/Data/Meshes/";
    for (const char* file : {"emp.rdf", "emp_exp.msh"}) {
        std::ifstream in(shipped + file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        dir.Write(std::string("Data/Meshes/") + file, bytes.str());
    }
    weapons->AddPrototype("shell", weapons->CreatePrototype("shell", "emp", "emp;2;\"0.1,0.2,0.3\";50;0.5;none"));
    const Vector3 at{4, 5, 1}, up{0, 0, 1};
    double launched = 10;
    g_runningTime = launched;
    weapons->Create("shell", &at, &up, -1, {}, nullptr, false);
    const CPPtr<CPWeaponObject> emp = weapons->GetLive().back();
    CPDrawable* shell = emp->GetDrawable();
    ASSERT_NE(shell, nullptr);

    // The shell's size as the renderer is handed it, some time after the
    // launch: its farthest vertex from the blast's point.
    auto drawnRadius = [&](double after) {
        g_runningTime = launched + after;
        std::vector<CPVertex> vertices(static_cast<std::size_t>(std::max(0, shell->GetVertexCount())));
        std::vector<std::uint16_t> indices(static_cast<std::size_t>(std::max(0, shell->GetIndexCount())));
        if (vertices.empty()) return -1.0f;
        shell->Fill(vertices.data(), indices.data(), 0);
        float radius = 0;
        for (const CPVertex& v : vertices) radius = std::max(radius, static_cast<float>(Vector3::Length(Vector3(v.position).Minus(at))));
        return radius;
    };
    const float frames[] = {0.5f, 1.5f, 3.0f, 4.5f, 6.0f, 7.5f, 9.0f, 0.05f};
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(drawnRadius(0.04 * k + 0.02), frames[k], 0.01f) << "frame " << k;
    // The pass is over at 0.32 s: the largest frame stays.
    for (double after : {0.34, 0.4, 0.5}) EXPECT_NEAR(drawnRadius(after), 9.0f, 0.01f) << after;

    // Burnt out, back in its pool and launched again: the pass starts anew.
    g_frameTime = 0.2f;
    for (int i = 0; i < 10 && !weapons->GetLive().empty(); ++i) weapons->Update();
    ASSERT_TRUE(weapons->GetLive().empty());
    launched = 25;
    g_runningTime = launched;
    weapons->Create("shell", &at, &up, -1, {}, nullptr, false);
    ASSERT_EQ(weapons->GetLive().back(), emp);
    for (int k : {0, 1, 3, 6}) EXPECT_NEAR(drawnRadius(0.04 * k + 0.02), frames[k], 0.01f) << "again, frame " << k;
    EXPECT_NEAR(drawnRadius(0.4), 9.0f, 0.01f);
    g_runningTime = 0;
}

}  // namespace
