// The player made from the demo jeep as the level makes it: driven through
// real Bullet on a flat ground, and drawn on real OpenGL with its weapon
// turned, a lit flash and the laser sight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "core/CPRandom.h"
#include "game/CPCamera.h"
#include "game/CPCar.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPPhysicData.h"
#include "game/CPPhysics.h"
#include "game/CPPlayer.h"
#include "platform/codec/ImageWriter.h"
#include "platform/math/Matrix.h"
#include "platform/system/FileSystem.h"
#include "Render/CPPerspectiveCamera.h"
#include "Render/CPRenderBlock.h"
#include "Render/RenderFixture.h"
#include "scene/CPModelLoader.h"
#include "scene/CPRenderObject.h"
#include "support/PhysicsScene.h"
#include "support/ScratchDir.h"

namespace {

class PlayerDriveTest : public RenderFixture {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory_symlink(std::string(VEXMOOR_GAME_DIR) + "/Data", m_dir.Path() + "/Data");
        RenderFixture::SetUp();
        m_render->Update();
        new CPModelLoader();
        physics = new CPPhysics();
        data = std::make_unique<CPGameData>();
        level = std::make_unique<CPLevel>();
        g_frameTime = 1.0f / 60.0f;
        PSRand(7);
    }
    void TearDown() override
    {
        physics->DestroyWorld();
        player = nullptr;
        ground = nullptr;
        level.reset();
        data.reset();
        physics = nullptr;
        CPManagedObject::CollectGarbage();
        delete g_modelLoader;
        RenderFixture::TearDown();
        g_frameTime = 0;
    }

    // Flat ground, and the player built as the level builds it: the jeep
    // copied in, placed, given its body and car, its first weapon selected
    // and its equipment applied.
    void Build(const Vector3& start, float turn)
    {
        CPPtr<TestMesh> mesh;
        ground = BuildTestGround(mesh);
        physics->AddLevelMesh(CPPtr<CPDrawable>(mesh.Get()));
        physics->CreateWorld();

        CPPtr<CPGameObject> model;
        g_modelLoader->LoadModel(model, "jeep.rdf", 20);
        ASSERT_TRUE(model);
        player = new CPPlayer();
        player->CopyFrom(model);
        player->SetPosition(start);
        player->SetRotation(plat::QuaternionRotationAxis({0, 0, 1}, turn));
        player->UpdateTransform();
        level->SetPlayer(player);
        physics->AddObject(player);
        physics->AddBody(player, true);
        physics->AttachCar(player);
        ASSERT_TRUE(player->GetCar());
        player->GetPhysicData()->SetCollisionId(2);
        physics->SetPlayer(player.Get());
        player->ChooseStartWeapon();
        player->ApplyEquipment();
    }

    // Frames of the player's step and the physics.
    void Drive(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            player->Update();
            physics->Update();
        }
    }

    ScratchDir m_dir;
    CPPtr<CPPhysics> physics;
    std::unique_ptr<CPGameData> data;
    std::unique_ptr<CPLevel> level;
    CPPtr<CPGameObject> ground;
    CPPtr<CPPlayer> player;
};

TEST_F(PlayerDriveTest, ThrottleMovesTheCarAlongItsNoseAndAHotEngineDrivesAtFourTenths)
{
    float distance[2] = {};
    for (int hot = 0; hot < 2; ++hot) {
        Build({hot ? 20.0f : -20.0f, 0, JeepMeasures::RestDepth() + 0.2f}, 0.6f);
        Drive(60);  // settle
        const Vector3 from = player->GetPosition();
        const Vector3 nose = plat::Vec3TransformNormal({0, -1, 0}, player->GetWorldMatrix());
        // No engine fitted: the temperature neither rises nor falls.
        player->engineTemperature = hot ? 1.0f : 0.0f;
        player->throttle = 0.9f;
        Drive(120);
        EXPECT_FLOAT_EQ(player->GetCar()->throttle, hot ? 0.36f : 0.9f);
        const Vector3 moved = player->GetPosition().Minus(from);
        const float along = static_cast<float>(moved.Dot(Vector3{nose.x, nose.y, 0}));
        EXPECT_GT(along, 0.5f) << (hot ? "hot" : "cool");
        EXPECT_LT(std::fabs(moved.z), 0.2f);
        EXPECT_GT(along, 0.9f * static_cast<float>(Vector3::Length({moved.x, moved.y, 0})));
        distance[hot] = along;
        physics->DestroyWorld();
        player = nullptr;
        CPManagedObject::CollectGarbage();
    }
    EXPECT_LT(distance[1], 0.7f * distance[0]);
}

TEST_F(PlayerDriveTest, KillTakesTheBodyOutOfTheWorld)
{
    Build({0, 0, JeepMeasures::RestDepth() + 0.2f}, 0);
    Drive(10);
    ASSERT_TRUE(player->GetPhysicData()->rigidBody);
    player->Kill();
    EXPECT_FALSE(player->GetPhysicData()->rigidBody);
    EXPECT_EQ(physics->GetMovingObjects().count(player.Get()), 0u);
    player->throttle = 1;
    Drive(30);  // a wreck's frame does nothing, and the physics runs on
    EXPECT_TRUE(player->dead);
}

TEST_F(PlayerDriveTest, TheCarIsDrawnWithItsWeaponTurnedAFlashLitAndTheLaser)
{
    data->currentCar.weapons = {"hmgun", "", ""};
    data->currentCar.equipment = {"laser", ""};
    ReadCatalogue("hmgun;w;1;1;0;1;3;10;100;10;0;d;0\n", data->weapons);
    ReadCatalogue("laser;e;1;1;d;0\n", data->equipment);
    Build({0, 0, JeepMeasures::RestDepth() + 0.2f}, 0);
    Drive(30);
    ASSERT_TRUE(player->currentWeapon);
    EXPECT_EQ(player->currentWeapon->GetName(), "hmgun");

    CPPtr<CPPerspectiveCamera> eye = new CPPerspectiveCamera();
    eye->SetUp({0, 1, 0});
    eye->SetFieldOfView(0.9f);
    eye->SetNear(1);
    eye->SetFar(200);
    const Vector3 at = player->GetPosition();
    eye->SetEye(at + Vector3{0, 0, 14});
    eye->SetTarget(at);
    eye->UpdateMatrices();
    m_render->SetCamera(20, eye);
    level->camera = new CPCamera();
    level->camera->GetPerspectiveCamera()->SetEye(at + Vector3{0, 0, 14});

    // Aim to the car's right (+x), fire once: the flash lights.
    player->fire = true;
    player->shotTimer = -1;
    CPPtr<CPRenderBlock> block = m_render->GetRenderBlock();
    block->Clear();
    player->Fire(at + Vector3{30, 0, 0}, nullptr);
    EXPECT_TRUE(player->flashLit);
    player->UpdateTransform();
    block->AddObject(player);
    m_render->Update();

    std::vector<plat::Color> pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) pixels.push_back(ReadTargetPixel(m_device, x, y));
    const std::string shot = std::string(VEXMOOR_BINARY_DIR) + "/player_armed.tga";
    const std::vector<std::uint8_t> tga = plat::EncodeTga(64, 64, pixels.data());
    plat::WriteFileReplacing(shot, tga.data(), tga.size());

    // The beam runs from the car to one edge of the picture: reddish
    // pixels along the rows through the car on that side, none on the other.
    auto red = [&](int x, int y) {
        const plat::Color c = pixels[static_cast<std::size_t>(y * 64 + x)];
        const unsigned r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
        return r > 30 && r > g + 15 && r > b + 15;
    };
    int right = 0, left = 0;
    for (int y = 24; y < 40; ++y) {
        for (int x = 36; x < 64; ++x) right += red(x, y);
        for (int x = 0; x < 28; ++x) left += red(x, y);
    }
    // A beam 0.1 wide is thinner than a pixel here: it covers a few.
    EXPECT_GE(std::max(right, left), 3);
    EXPECT_EQ(std::min(right, left), 0);

    // The weapon's nose turned onto +x.
    const Vector3 nose = plat::Vec3TransformNormal({0, -1, 0}, player->currentWeapon->GetWorldMatrix());
    EXPECT_GT(nose.x, 0.99f);
}

}  // namespace
