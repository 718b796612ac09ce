#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "game/CPGameObject.h"
#include "platform/math/Matrix.h"
#include "Render/CPPerspectiveCamera.h"
#include "scene/CPSprite.h"
#include "ModelFixture.h"

namespace {

std::string GameFile(const std::string& path)
{
    std::ifstream in(std::string(VEXMOOR_GAME_DIR) + "/Data/" + path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using SpriteTest = ModelFixture;

CPPtr<CPPerspectiveCamera> Camera(plat::Vec3 eye, plat::Vec3 up)
{
    CPPtr<CPPerspectiveCamera> camera = new CPPerspectiveCamera();
    camera->SetFieldOfView(1.0f);
    camera->SetNear(0.5f);
    camera->SetFar(100);
    camera->SetEye(eye);
    camera->SetTarget({0, 0, 0});
    camera->SetUp(up);
    camera->UpdateMatrices();
    return camera;
}

// The sprite's four corners, filled for a sprite at (1, 2, 3).
struct Filled {
    CPVertex v[4];
    std::uint16_t i[6];
};

Filled FillAt(CPSprite& sprite, CPGameObject& owner)
{
    owner.SetPosition({1, 2, 3});
    owner.SetRotation(plat::QuaternionRotationAxis({0, 1, 1}, 0.7f));  // ignored: it faces the camera
    owner.UpdateTransform();
    Filled f{};
    sprite.Fill(f.v, f.i, 10);
    return f;
}

// The corners lie around the owner in the plane facing the camera, their
// sides along the camera's right and up axes.
void ExpectFacing(const Filled& f, const plat::Matrix& view, float s)
{
    for (int k = 0; k < 4; ++k) {
        const plat::Vec3 p = plat::Vec3TransformCoord(f.v[k].position, view);
        const plat::Vec3 centre = plat::Vec3TransformCoord({1, 2, 3}, view);
        const float sx = (k == 1 || k == 2) ? s : -s, sy = k >= 2 ? s : -s;
        EXPECT_NEAR(p.x - centre.x, sx, 1e-4) << k;
        EXPECT_NEAR(p.y - centre.y, sy, 1e-4) << k;
        EXPECT_NEAR(p.z - centre.z, 0, 1e-4) << k;
    }
    const std::uint16_t order[6] = {10, 12, 11, 10, 13, 12};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(f.i[k], order[k]);
    EXPECT_EQ(f.v[0].tu, 0);
    EXPECT_EQ(f.v[2].tu, 1);
    EXPECT_EQ(f.v[2].tv, 1);
    EXPECT_EQ(f.v[1].diffuse, 0xFFFFFFFFu);
}

TEST_F(SpriteTest, FacesTheGameCameraOrElseItsLayersCamera)
{
    CPPtr<CPGameObject> owner = new CPGameObject("glow");
    CPPtr<CPSprite> sprite = new CPSprite(0.5f);
    sprite->SetOwner(owner.Get());
    sprite->SetMaterial(Material(20, "flat.fx"));
    owner->SetDrawable(sprite, DrawableSprite);

    // No camera anywhere: it faces the plain axes and still fills.
    ASSERT_EQ(g_gameCamera, nullptr);
    ExpectFacing(FillAt(*sprite, *owner), plat::MatrixIdentity(), 0.5f);

    // The layer camera drawing layer 20 (set on 19).
    CPPtr<CPPerspectiveCamera> layerCamera = Camera({0, 0, 50}, {0, -1, 0});
    m_render->SetCamera(19, layerCamera);
    ExpectFacing(FillAt(*sprite, *owner), layerCamera->GetViewMatrix(), 0.5f);

    // The game camera wins while it lives; its end clears the global.
    {
        CPPtr<CPPerspectiveCamera> game = Camera({20, -10, 5}, {0, 0, 1});
        g_gameCamera = game.Get();
        ExpectFacing(FillAt(*sprite, *owner), game->GetViewMatrix(), 0.5f);
    }
    CPManagedObject::CollectGarbage();
    EXPECT_EQ(g_gameCamera, nullptr);
    ExpectFacing(FillAt(*sprite, *owner), layerCamera->GetViewMatrix(), 0.5f);

    // The angle turns it about the viewing axis.
    sprite->angle = static_cast<float>(M_PI / 2);
    const Filled turned = FillAt(*sprite, *owner);
    const plat::Vec3 p = plat::Vec3TransformCoord(turned.v[0].position, layerCamera->GetViewMatrix());
    const plat::Vec3 c = plat::Vec3TransformCoord({1, 2, 3}, layerCamera->GetViewMatrix());
    EXPECT_NEAR(p.x - c.x, 0.5f, 1e-4);
    EXPECT_NEAR(p.y - c.y, -0.5f, 1e-4);
}

TEST_F(SpriteTest, LampSpriteDrawsItsGlow)
{
    m_dir.Write("Data/Meshes/lamp.rdf", SourceFile("data/Meshes/lamp.rdf"));
    for (const char* file : {"Meshes/lamp.msh", "Textures/glow.tga", "Textures/metal.tga"})
        m_dir.Write(std::string("Data/") + file, GameFile(file));
    CPPtr<CPGameObject> model = Load("lamp.rdf");
    ASSERT_TRUE(model);
    m_render->SetCamera(19, Camera({0, 0, 3}, {0, -1, 0}));
    model->SetPosition({0, 0, -4.15f});
    model->UpdateTransform();
    m_block->Clear();
    m_block->AddObject(model);
    m_block->Submit();
    m_render->Update();
    // Beside the lamp's head, which hides the middle.
    EXPECT_GT((Pixel(32 + 8, 32) >> 16) & 0xff, 60u);
}

}  // namespace
