/*
 * Sets up each graphics test on the program's single shared window with a fresh graphics system
 * and device, and supplies helpers that read one pixel back from the render target, cover the
 * target with a coloured quad, compare packed colours and build them from floats. SetUp takes the
 * window first, then the system, then the device on both. TearDown releases the device before the
 * system. Recreate swaps only the device and keeps the window and the system.
 */
#include "support/GraphicsFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/graphics/Texture.h"

plat::Window* GraphicsFixture::SharedWindow()
{
    // One window for the whole test program, never closed: the offscreen
    // driver's surface leaks a little inside the system's GL libraries when
    // a window that was presented to is destroyed. A process has one window,
    // so a test that made its own (or shut the window system down) took this
    // one with it: make it again then.
    static plat::Window* window = nullptr;
    // Checking Window::Get as well as null catches a stored pointer whose window has since been
    // replaced or shut down, so a stale window is never handed out.
    if (!window || plat::Window::Get() != window) window = plat::Window::Create("graphics test", Size, Size, true);
    return window;
}

void GraphicsFixture::SetUp()
{
    m_window = SharedWindow();
    ASSERT_NE(m_window, nullptr);
    m_system = plat::GraphicsSystem::Create();
    ASSERT_NE(m_system, nullptr);
    // A failed ASSERT returns from SetUp early and leaves the later members null, which is why
    // TearDown tests each one before releasing it.
    ASSERT_EQ(m_system->CreateDevice(m_window, 0, DefaultParams(), &m_device), plat::Ok);
}

void GraphicsFixture::TearDown()
{
    if (m_device) m_device->Release();
    if (m_system) m_system->Release();
}

plat::PresentParams GraphicsFixture::DefaultParams() const
{
    plat::PresentParams p;
    p.backBufferWidth = Size;
    p.backBufferHeight = Size;
    p.windowed = true;
    p.enableAutoDepthStencil = true;
    p.autoDepthStencilFormat = plat::FmtD16;
    // Immediate presentation keeps a present from waiting on the display's refresh.
    p.presentationInterval = plat::PresentIntervalImmediate;
    return p;
}

void GraphicsFixture::Recreate(const plat::PresentParams& params)
{
    // Nulling the pointer after the release means a failed CreateDevice leaves m_device null
    // rather than dangling for TearDown to release a second time.
    if (m_device) m_device->Release();
    m_device = nullptr;
    ASSERT_EQ(m_system->CreateDevice(m_window, 0, params, &m_device), plat::Ok);
}

plat::Color GraphicsFixture::ReadPixel(int x, int y)
{
    return ReadTargetPixel(m_device, x, y);
}

plat::Color ReadTargetPixel(plat::GraphicsDevice* device, int x, int y)
{
    plat::Surface* back = nullptr;
    // No surface means nothing to release, so the sentinel is returned at once.
    if (device->GetRenderTarget(0, &back) != plat::Ok) return 0xdeadbeef;
    std::vector<plat::Color> pixels;
    const plat::Result r = device->ReadPixels(back, {x, y, x + 1, y + 1}, pixels);
    // The surface reference from GetRenderTarget is dropped whether or not the read worked;
    // pixels[0] is touched only on Ok.
    back->Release();
    return r == plat::Ok ? pixels[0] : 0xdeadbeef;
}

plat::Result DrawScreenQuad(plat::GraphicsDevice* device, int width, int height, plat::Color color)
{
    struct ScreenVertex {
        float x, y, z, rhw;
        plat::Color color;
        float u, v;
    };
    // Every corner is shifted by −0.5 so that the quad's edges fall on pixel edges in
    // pre-transformed coordinates; for a width of 64 the right edge sits at 63.5.
    const float r = width - 0.5f, b = height - 0.5f;
    const ScreenVertex v[4] = {{-0.5f, -0.5f, 0.5f, 1, color, 0, 0},
                               {r, -0.5f, 0.5f, 1, color, 1, 0},
                               {-0.5f, b, 0.5f, 1, color, 0, 1},
                               {r, b, 0.5f, 1, color, 1, 1}};
    device->SetFvf(plat::FvfXyzRhw | plat::FvfDiffuse | plat::FvfTex1);
    return device->DrawPrimitiveUP(plat::PrimTriangleStrip, 2, v, sizeof(ScreenVertex));
}

bool ColorNear(plat::Color actual, plat::Color expected, int tolerance)
{
    // Each of the four 8-bit channels is checked on its own, for example 0xff828080 against
    // 0xff808080 passes with tolerance 2 and fails with 1.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = (actual >> shift) & 0xff, e = (expected >> shift) & 0xff;
        if (std::abs(a - e) > tolerance) return false;
    }
    return true;
}

plat::Color ToColor(float r, float g, float b, float a)
{
    // Rounding after clamping: 0.5 becomes 127.5, which rounds to 128, and 1.2 is clamped to 1 and
    // gives 255.
    auto c = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return plat::ColorArgb(c(a), c(r), c(g), c(b));
}
