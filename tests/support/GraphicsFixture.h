#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/GraphicsSystem.h"
#include "platform/system/Window.h"

// A window and a device on real OpenGL (SDL's offscreen driver under the
// tests), with a back buffer of Size × Size and a 16-bit depth surface.
class GraphicsFixture : public ::testing::Test {
public:
    // The test program's one window (see the source).
    static plat::Window* SharedWindow();

protected:
    static constexpr int Size = 64;

    void SetUp() override;
    void TearDown() override;
    // Makes the device again with other parameters.
    void Recreate(const plat::PresentParams& params);
    plat::PresentParams DefaultParams() const;

    plat::Color ReadPixel(int x, int y);

    plat::Window* m_window = nullptr;
    plat::GraphicsSystem* m_system = nullptr;
    plat::GraphicsDevice* m_device = nullptr;
};

// One pixel of the device's render target; 0xdeadbeef when it cannot be read.
plat::Color ReadTargetPixel(plat::GraphicsDevice* device, int x, int y);
// The whole width × height target covered by two pre-transformed triangles
// of the colour, texture coordinates 0..1 from the top left.
plat::Result DrawScreenQuad(plat::GraphicsDevice* device, int width, int height, plat::Color color);

// Channels of two colours within a tolerance, for EXPECT_PRED3.
bool ColorNear(plat::Color actual, plat::Color expected, int tolerance);
// 0xAARRGGBB from floats in 0..1 (clamped, rounded).
plat::Color ToColor(float r, float g, float b, float a);
