/*
 * Checks that image files decoded from memory become textures with the expected orientation,
 * format, size and mip levels. Each test loads bytes through the fixture's Load, draws the texture
 * over the whole screen with Draw, and reads back pixels. Load wraps CreateTextureFromFileInMemory
 * and prints its error string when creation fails. Draw sets stage 0 to pass the texture's colour
 * and alpha through unchanged, then unbinds the texture. Every texture a test loads is released
 * before the test ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/codec/Dxt.h"
#include "platform/codec/ImageWriter.h"
#include "platform/graphics/Texture.h"
#include "platform/graphics/TextureLoader.h"
#include "support/GraphicsFixture.h"

using namespace plat;

namespace {

class TextureLoaderTest : public GraphicsFixture {
protected:
    // Returns whatever the call left in t, which starts as nullptr, so callers ASSERT_NE the
    // result before using it; format FmtUnknown lets the file decide the texture format.
    Texture* Load(const std::vector<std::uint8_t>& file, Format format = FmtUnknown, ImageInfo* info = nullptr)
    {
        Texture* t = nullptr;
        std::string error;
        EXPECT_EQ(CreateTextureFromFileInMemory(m_device, file.data(), file.size(), 0, format, PoolManaged, &t, info,
                                                &error),
                  Ok)
            << error;
        return t;
    }

    // The texture over the whole screen, nearest texel, no vertex colour.
    void Draw(Texture* t)
    {
        m_device->BeginScene();
        // Clearing to opaque black first means a texel that was never drawn reads back as black
        // instead of keeping the previous test's colours.
        m_device->Clear(ClearTarget | ClearZBuffer, 0xff000000, 1.0f);
        m_device->SetTexture(0, t);
        m_device->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
        m_device->SetTextureStageState(0, StageState::AlphaOp, TopSelectArg1);
        ASSERT_EQ(DrawScreenQuad(m_device, Size, Size, 0xffffffff), Ok);
        m_device->EndScene();
        // Unbinding after EndScene leaves the device with no texture bound, so the caller can
        // release the texture straight after reading pixels.
        m_device->SetTexture(0, nullptr);
    }
};

// Four distinct opaque colours in texel order: top-left, top-right, bottom-left, bottom-right,
// which is the order the first test reads the corners back.
const Color kOpaqueQuad[4] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff};

TEST_F(TextureLoaderTest, TheTopRowOfTheFileIsTheTopOfTheTexture)
{
    // TGA is encoded once with the flag false and once with it true, alongside PNG and BMP, and
    // every file must give the same layout on screen.
    for (const auto& file : {EncodeTga(2, 2, kOpaqueQuad, false), EncodeTga(2, 2, kOpaqueQuad, true),
                             EncodePng(2, 2, kOpaqueQuad), EncodeBmp(2, 2, kOpaqueQuad)}) {
        Texture* t = Load(file);
        ASSERT_NE(t, nullptr);
        Draw(t);
        // Each sample lies 8 pixels in from a screen corner, so it falls inside one quadrant of
        // the 2x2 texture stretched over Size by Size.
        EXPECT_EQ(ReadPixel(8, 8), kOpaqueQuad[0]);
        EXPECT_EQ(ReadPixel(Size - 8, 8), kOpaqueQuad[1]);
        EXPECT_EQ(ReadPixel(8, Size - 8), kOpaqueQuad[2]);
        EXPECT_EQ(ReadPixel(Size - 8, Size - 8), kOpaqueQuad[3]);
        t->Release();
    }
}

TEST_F(TextureLoaderTest, FormatsAndTheFullMipChain)
{
    std::vector<Color> texels(64, 0xff20c040);
    ImageInfo info;
    Texture* png = Load(EncodePng(8, 8, texels.data()), FmtUnknown, &info);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(info.fileFormat, ImageFileFormat::Png);
    EXPECT_EQ(png->GetFormat(), FmtA8R8G8B8);
    // An 8x8 image gets the full chain of four levels: 8, 4, 2 and 1.
    EXPECT_EQ(png->GetLevelCount(), 4u);
    png->Release();

    // JPEG carries no alpha, so X8R8G8B8 is expected; the 8x4 size shows that width and height are
    // not swapped.
    Texture* jpg = Load(EncodeJpg(8, 4, texels.data()));
    ASSERT_NE(jpg, nullptr);
    EXPECT_EQ(jpg->GetFormat(), FmtX8R8G8B8);
    SurfaceDesc desc;
    jpg->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.width, 8u);
    EXPECT_EQ(desc.height, 4u);
    jpg->Release();

    // Asked for DXT5, any file compresses; a DXT file keeps its format.
    Texture* dxt5 = Load(EncodeTga(8, 8, texels.data()), FmtDxt5);
    ASSERT_NE(dxt5, nullptr);
    EXPECT_EQ(dxt5->GetFormat(), FmtDxt5);
    EXPECT_EQ(dxt5->GetLevelCount(), 4u);
    Draw(dxt5);
    // Block compression is lossy, so the drawn colour only has to come within 8 of the source
    // colour.
    EXPECT_PRED3(ColorNear, ReadPixel(10, 10), 0xff20c040u, 8);
    dxt5->Release();

    const auto blocks = CompressDxt(FmtDxt1, texels.data(), 8, 8);
    // The DDS file holds blocks for the top level only, yet four levels are expected.
    Texture* dxt1 = Load(EncodeDds(8, 8, FmtDxt1, {blocks}), FmtUnknown, &info);
    ASSERT_NE(dxt1, nullptr);
    EXPECT_EQ(info.fileFormat, ImageFileFormat::Dds);
    EXPECT_EQ(dxt1->GetFormat(), FmtDxt1);
    EXPECT_EQ(dxt1->GetLevelCount(), 4u);
    dxt1->Release();
}

TEST_F(TextureLoaderTest, DxtBlocksDrawTheirKnownColours)
{
    // Rows of indices 0, 1, 2, 3 between red and blue (as decoded on the CPU).
    const std::vector<std::uint8_t> block = {0x00, 0xf8, 0x1f, 0x00, 0x00, 0x55, 0xaa, 0xff};
    Texture* t = Load(EncodeDds(4, 4, FmtDxt1, {block}));
    ASSERT_NE(t, nullptr);
    Draw(t);
    const Color rows[4] = {0xffff0000, 0xff0000ff, 0xffaa0055, 0xff5500aa};
    // For r from 0 to 3 the sample row is y = 8, 24, 40 and 56.
    for (int r = 0; r < 4; ++r) EXPECT_PRED3(ColorNear, ReadPixel(30, r * 16 + 8), rows[r], 2) << r;
    t->Release();
}

TEST_F(TextureLoaderTest, LodSkipsTheMostDetailedLevel)
{
    std::vector<std::uint8_t> red(8 * 8 * 4), green(4 * 4 * 4);
    for (std::size_t i = 0; i < red.size(); i += 4) std::memcpy(&red[i], &kOpaqueQuad[0], 4);
    for (std::size_t i = 0; i < green.size(); i += 4) std::memcpy(&green[i], &kOpaqueQuad[1], 4);
    // Two explicit levels: an 8x8 red top level and a 4x4 green second level.
    Texture* t = Load(EncodeDds(8, 8, FmtA8R8G8B8, {red, green}));
    ASSERT_NE(t, nullptr);
    Draw(t);
    EXPECT_EQ(ReadPixel(10, 10), kOpaqueQuad[0]);
    // SetLOD returns the previous value, 0; after it, the draw samples the green level while level
    // 0's description still reports width 8.
    EXPECT_EQ(t->SetLOD(1), 0u);
    EXPECT_EQ(t->GetLOD(), 1u);
    Draw(t);
    EXPECT_EQ(ReadPixel(10, 10), kOpaqueQuad[1]);
    SurfaceDesc desc;
    t->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.width, 8u);
    t->Release();
}

TEST_F(TextureLoaderTest, BadBytesMakeNoTexture)
{
    const std::vector<std::uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    // Seeded with a non-null value so the test shows that the failure path writes nullptr.
    Texture* t = reinterpret_cast<Texture*>(1);
    std::string error;
    EXPECT_EQ(CreateTextureFromFileInMemory(m_device, junk.data(), junk.size(), 0, FmtUnknown, PoolManaged, &t,
                                            nullptr, &error),
              ErrInvalidCall);
    EXPECT_EQ(t, nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
