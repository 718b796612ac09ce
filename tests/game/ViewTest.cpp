// The view's handedness on real OpenGL: the picture is what the view and
// projection matrices make of the world, with no mirror or flip of its own
// in the device, and the game's compass as the chase camera and the
// minimap show it.
//
// The engine's frame is left-handed, its matrices those of the classic
// row-vector pipeline: seen from above with x to the right, y runs down the
// screen, as on the demo scene's camera and as a picture's texels run. The
// levels put east at +x, so south is +y. The chase camera, at the yaw the
// car's script gives it (pi/2), looks on from the north-west: south-east
// (+x +y) is straight up the screen, east (+x) up to the left and south
// (+y) up to the right; the minimap turns its picture the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/CPSettings.h"
#include "game/CPCamera.h"
#include "game/CPMiniMap.h"
#include "platform/codec/ImageWriter.h"
#include "platform/graphics/Texture.h"
#include "platform/graphics/TextureLoader.h"
#include "platform/math/MathConstants.h"
#include "platform/math/Matrix.h"
#include "Render/CPPerspectiveCamera.h"
#include "support/GraphicsFixture.h"

namespace {

using plat::kPi;

// The engine's vertex: position, normal, diffuse, specular, two coordinate pairs.
struct Vertex {
    float x, y, z, nx, ny, nz;
    plat::Color diffuse, specular;
    float u0, v0, u1, v1;
};
constexpr std::uint32_t kFvf = 0x2d2;

// A 2 × 2 picture, its texels top row first as the file holds them: red,
// green above blue, white.
const plat::Color kPicture[4] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff};

struct Point {
    float x, y;
};

class ViewTest : public GraphicsFixture {
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        screenWidth = Size;
        screenHeight = Size;
        zoom = g_cameraZoom;
        g_cameraZoom = -3.0f;
        m_device->SetRenderState(plat::RenderState::Lighting, 0);
        m_device->SetRenderState(plat::RenderState::CullMode, plat::CullNone);
        m_device->SetRenderState(plat::RenderState::ZEnable, 0);
        for (auto state : {plat::SamplerState::MagFilter, plat::SamplerState::MinFilter})
            m_device->SetSamplerState(0, state, plat::FilterPoint);
        m_device->SetSamplerState(0, plat::SamplerState::MipFilter, plat::FilterNone);
    }
    void TearDown() override
    {
        g_cameraZoom = zoom;
        GraphicsFixture::TearDown();
    }

    void Begin(const CPPerspectiveCamera& camera)
    {
        m_device->SetTransform(plat::TransformType::World, plat::MatrixIdentity());
        m_device->SetTransform(plat::TransformType::View, camera.GetViewMatrix());
        m_device->SetTransform(plat::TransformType::Projection, camera.GetProjectionMatrix());
        m_device->EndScene();
        ASSERT_EQ(m_device->BeginScene(), plat::Ok);
        ASSERT_EQ(m_device->Clear(plat::ClearTarget, 0xff000000, 1.0f), plat::Ok);
    }

    // A square on the ground (z 0) round (x, y), half a side h, its texture
    // coordinates running with x and y from (0, 0) at its lowest corner.
    void Ground(float x, float y, float h, plat::Color colour)
    {
        const Vertex v[4] = {
            {x - h, y - h, 0, 0, 0, 1, colour, 0, 0, 0, 0, 0},
            {x + h, y - h, 0, 0, 0, 1, colour, 0, 1, 0, 0, 0},
            {x - h, y + h, 0, 0, 0, 1, colour, 0, 0, 1, 0, 0},
            {x + h, y + h, 0, 0, 0, 1, colour, 0, 1, 1, 0, 0},
        };
        m_device->SetFvf(kFvf);
        ASSERT_EQ(m_device->DrawPrimitiveUP(plat::PrimTriangleStrip, 2, v, sizeof(Vertex)), plat::Ok);
    }

    std::vector<plat::Color> Pixels()
    {
        plat::Surface* back = nullptr;
        std::vector<plat::Color> pixels;
        if (m_device->GetRenderTarget(0, &back) != plat::Ok) return pixels;
        m_device->ReadPixels(back, {0, 0, Size, Size}, pixels);
        back->Release();
        return pixels;
    }

    // The middle of the pixels of that colour; (-1, -1) when there are none.
    Point Centre(const std::vector<plat::Color>& pixels, plat::Color colour)
    {
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x)
                if (pixels[static_cast<std::size_t>(y * Size + x)] == colour) {
                    sx += x;
                    sy += y;
                    ++n;
                }
        if (n == 0) return {-1, -1};
        return {static_cast<float>(sx / n), static_cast<float>(sy / n)};
    }

    // Where the matrices put a world point on the ground: the viewport's
    // pixels, pixel i spanning i - 0.5 to i + 0.5, y down.
    static Point Projected(const CPPerspectiveCamera& camera, float x, float y)
    {
        const plat::Vec3 clip = plat::Vec3TransformCoord({x, y, 0}, camera.GetViewProjection());
        return {(clip.x + 1) * 0.5f * Size - 0.5f, (1 - clip.y) * 0.5f * Size - 0.5f};
    }

    float zoom = -1.0f;
};

// The cameras of the cases.
enum class View { AlongY, Chase, Demo };

CPPtr<CPPerspectiveCamera> MakeView(View which, CPPtr<CPCamera>& chase)
{
    if (which == View::Chase) {
        // As the level drives it, at the yaw the car's script sets.
        chase = new CPCamera();
        chase->distance = 40.0f;
        chase->SetYaw(kPi / 2);
        chase->target = {0, 0, 0};
        chase->Update();
        return chase->GetPerspectiveCamera();
    }
    CPPtr<CPPerspectiveCamera> camera = new CPPerspectiveCamera();
    if (which == View::AlongY) {
        // From (0, -30) up to 12 high, looking along +y, z up.
        camera->SetFieldOfView(kPi / 3);
        camera->SetNear(1);
        camera->SetFar(500);
        camera->SetEye({0, -30, 12});
        camera->SetUp({0, 0, 1});
    } else {
        // The demo scene's camera, straight down from high above.
        camera->SetFieldOfView(0.17453294f);
        camera->SetNear(10);
        camera->SetFar(500);
        camera->SetEye({0, 0, 120.5f});
        camera->SetUp({0, -1, 0});
    }
    camera->SetTarget({0, 0, 0});
    camera->UpdateMatrices();
    return camera;
}

// -1, 0 or 1: which way a screen offset goes (0 within a pixel and a half).
int Side(float d)
{
    return d < -1.5f ? -1 : d > 1.5f ? 1 : 0;
}

TEST_F(ViewTest, TheDeviceDrawsTheWorldWhereTheMatricesPutItAndTheCompassShowsAsTheGameSays)
{
    struct Case {
        const char* name;
        View view;
        float x, y;
        int right, down;  // the side of the screen's middle it shows on
    } const cases[] = {
        // Looking along +y with z up, +x lies to the left: the frame is
        // left-handed. Further along the look is higher up the screen.
        {"along y: +x", View::AlongY, 6, 0, -1, 0},
        {"along y: -x", View::AlongY, -6, 0, 1, 0},
        {"along y: +y", View::AlongY, 0, 8, 0, -1},
        // The chase camera: south-east up, east up-left, south up-right.
        {"chase: east", View::Chase, 8, 0, -1, -1},
        {"chase: south", View::Chase, 0, 8, 1, -1},
        {"chase: south-east", View::Chase, 6, 6, 0, -1},
        {"chase: north-west", View::Chase, -6, -6, 0, 1},
        {"chase: north-east", View::Chase, 6, -6, -1, 0},
        // The demo scene's camera: x to the right, y down.
        {"demo: +x", View::Demo, 6, 0, 1, 0},
        {"demo: +y", View::Demo, 0, 6, 0, 1},
    };
    m_device->SetTextureStageState(0, plat::StageState::ColorOp, plat::TopSelectArg2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPPtr<CPCamera> chase;
        CPPtr<CPPerspectiveCamera> camera = MakeView(c.view, chase);
        Begin(*camera);
        Ground(c.x, c.y, 1, 0xffffffff);
        const Point at = Centre(Pixels(), 0xffffffff);
        ASSERT_GE(at.x, 0) << "not drawn";
        // No mirror and no flip between the matrices and the picture.
        const Point expected = Projected(*camera, c.x, c.y);
        EXPECT_NEAR(at.x, expected.x, 1.0);
        EXPECT_NEAR(at.y, expected.y, 1.0);
        // The screen's middle shows the point looked at.
        const Point middle = Projected(*camera, 0, 0);
        EXPECT_NEAR(middle.x, Size / 2 - 0.5f, 0.01);
        EXPECT_NEAR(middle.y, Size / 2 - 0.5f, 0.01);
        EXPECT_EQ(Side(at.x - middle.x), c.right) << at.x;
        EXPECT_EQ(Side(at.y - middle.y), c.down) << at.y;
    }
}

TEST_F(ViewTest, APictureOnTheGroundReadsAsInItsFileTurnedButNeverMirrored)
{
    const std::vector<std::uint8_t> file = plat::EncodeTga(2, 2, kPicture);
    plat::Texture* texture = nullptr;
    ASSERT_EQ(plat::CreateTextureFromFileInMemory(m_device, file.data(), file.size(), 1, plat::FmtUnknown,
                                                  plat::PoolManaged, &texture),
              plat::Ok);
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, plat::StageState::ColorOp, plat::TopSelectArg1);
    const struct {
        const char* name;
        View view;
        float half;
    } views[] = {{"demo", View::Demo, 8}, {"chase", View::Chase, 10}, {"along y", View::AlongY, 6}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        CPPtr<CPCamera> chase;
        CPPtr<CPPerspectiveCamera> camera = MakeView(v.view, chase);
        Begin(*camera);
        Ground(0, 0, v.half, 0xffffffff);
        const std::vector<plat::Color> pixels = Pixels();
        // Each quarter shows its texel: u runs with x, v with y.
        const Point middle = Projected(*camera, 0, 0);
        struct Quarter {
            double angle;
            plat::Color colour;
        };
        std::vector<Quarter> quarters;
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column) {
                const float x = (column ? 0.5f : -0.5f) * v.half, y = (row ? 0.5f : -0.5f) * v.half;
                const Point at = Projected(*camera, x, y);
                const plat::Color colour = kPicture[row * 2 + column];
                EXPECT_EQ(pixels[static_cast<std::size_t>(std::lround(at.y) * Size + std::lround(at.x))], colour)
                    << std::hex << colour;
                quarters.push_back({std::atan2(at.y - middle.y, at.x - middle.x), colour});
            }
        // Round the middle clockwise on the screen, the quarters come in the
        // file's clockwise order (red, green, white, blue), wherever it starts.
        std::sort(quarters.begin(), quarters.end(),
                  [](const Quarter& a, const Quarter& b) { return a.angle < b.angle; });
        std::size_t red = 0;
        while (red < 4 && quarters[red].colour != kPicture[0]) ++red;
        ASSERT_LT(red, 4u);
        const plat::Color clockwise[4] = {kPicture[0], kPicture[1], kPicture[3], kPicture[2]};
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(quarters[(red + i) % 4].colour, clockwise[i]) << i;
    }
    m_device->SetTexture(0, nullptr);
    texture->Release();
}

TEST(MiniMapCompassTest, TheMinimapTurnsTheGroundAsTheChaseCameraDoes)
{
    // Seen from the car at the middle of the square: south-east up, east
    // up-left, south up-right, as in the chase camera's view.
    CPMiniMap map;
    map.mapSize[0] = map.mapSize[1] = 300;
    const struct {
        const char* name;
        float x, y;
        int right, down;
    } cases[] = {{"east", 8, 0, -1, -1},       {"south", 0, 8, 1, -1},     {"south-east", 6, 6, 0, -1},
                 {"north-west", -6, -6, 0, 1}, {"north-east", 6, -6, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 at;
        map.WorldToMap(at, {c.x, c.y, 0}, {0, 0, 0});
        EXPECT_EQ(Side(at.x - CPMiniMap::kHalfSize), c.right) << at.x;
        EXPECT_EQ(Side(at.y - CPMiniMap::kHalfSize), c.down) << at.y;
    }
}

}  // namespace
