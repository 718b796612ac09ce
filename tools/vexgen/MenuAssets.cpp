#include "MenuAssets.h"
#include "AssetFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include "MeshWriter.h"
#include "platform/codec/ImageWriter.h"
#include "platform/system/FileSystem.h"

namespace {

using plat::Color;

// Debian's fonts-dejavu-core.
const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Cells of the font texture: 16 a row, 10 rows, as the .fnt layout has it.
constexpr int kCell = 32;
constexpr int kTextureWidth = 16 * kCell;
constexpr int kTextureHeight = 512;

bool WriteText(const std::string& path, const std::string& text)
{
    return WriteAsset(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The printable ASCII characters, one cell each in order; their white
// glyphs carry the coverage in alpha. The font is named by name, its glyphs
// pixelHeight high.
bool WriteFont(const std::string& dataFolder, const std::string& name, float pixelHeight)
{
    std::ifstream in(kFontFile, std::ios::binary);
    const std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        std::fprintf(stderr, "vexgen: cannot read the font %s (package fonts-dejavu-core)\n", kFontFile);
        return false;
    }
    const float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const int baseline = static_cast<int>(std::lround(ascent * scale)) + 2;

    std::vector<Color> texels(static_cast<std::size_t>(kTextureWidth) * kTextureHeight, 0x00ffffff);
    std::string metrics = "width\t" + std::to_string(kTextureWidth) + "\nheight\t" + std::to_string(kTextureHeight) +
                          "\nx\t" + std::to_string(kCell) + "\ny\t" + std::to_string(kCell) + "\n";
    int k = 0;
    for (int ch = 32; ch < 127; ++ch, ++k) {
        const int cellX = (k % 16) * kCell, cellY = (k / 16) * kCell;
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, ch, &advance, &bearing);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointBitmapBox(&info, ch, scale, scale, &x0, &y0, &x1, &y1);
        const int w = std::max(0, std::min(x1 - x0, kCell));
        const int h = std::max(0, std::min(y1 - y0, kCell));
        std::vector<unsigned char> coverage(static_cast<std::size_t>(std::max(w * h, 1)));
        if (w > 0 && h > 0) stbtt_MakeCodepointBitmap(&info, coverage.data(), w, h, w, scale, scale, ch);
        // The glyph's ink starts at the cell's left edge plus its bearing.
        const int left = std::max(0, static_cast<int>(std::lround(bearing * scale)));
        for (int y = 0; y < h; ++y) {
            const int ty = cellY + baseline + y0 + y;
            if (ty < cellY || ty >= cellY + kCell) continue;
            for (int x = 0; x < w && left + x < kCell; ++x) {
                const unsigned a = coverage[static_cast<std::size_t>(y) * w + x];
                texels[static_cast<std::size_t>(ty) * kTextureWidth + cellX + left + x] = plat::ColorArgb(a, 255, 255, 255);
            }
        }
        const int width = std::min(kCell - 2, static_cast<int>(std::lround(advance * scale)));
        metrics += (ch == ' ' ? std::string("space") : std::string(1, static_cast<char>(ch))) + "\t" +
                   std::to_string(width) + "\n";
    }
    bool ok = WriteAsset(dataFolder + "/Textures/" + name + ".tga",
                         plat::EncodeTga(kTextureWidth, kTextureHeight, texels.data()));
    ok &= WriteText(dataFolder + "/Fonts/" + name + ".fnt", metrics);
    return ok;
}

// The menu's interface texture, 256 × 256: the button in its three looks
// (256 × 48 each, from rows 64, 112 and 160), a panel for the backdrop
// (rows 208 to 255) and the title bar (rows 0 to 63).
bool WriteMenuTexture(const std::string& dataFolder)
{
    constexpr std::uint32_t size = 256;
    std::vector<Color> texels(static_cast<std::size_t>(size) * size, 0);
    auto fill = [&](std::uint32_t top, std::uint32_t height, Color inside, Color border) {
        for (std::uint32_t y = top; y < top + height; ++y)
            for (std::uint32_t x = 0; x < size; ++x) {
                const bool edge = x < 3 || x >= size - 3 || y < top + 3 || y >= top + height - 3;
                texels[static_cast<std::size_t>(y) * size + x] = edge ? border : inside;
            }
    };
    fill(0, 64, plat::ColorArgb(230, 40, 30, 20), plat::ColorArgb(255, 230, 160, 40));
    fill(64, 48, plat::ColorArgb(230, 30, 45, 70), plat::ColorArgb(255, 150, 170, 200));     // normal
    fill(112, 48, plat::ColorArgb(240, 200, 120, 20), plat::ColorArgb(255, 255, 230, 120));  // hover
    fill(160, 48, plat::ColorArgb(250, 120, 60, 10), plat::ColorArgb(255, 255, 255, 255));   // pressed
    fill(208, 48, plat::ColorArgb(255, 12, 16, 28), plat::ColorArgb(255, 12, 16, 28));
    return WriteAsset(dataFolder + "/Textures/mainmenu.tga", plat::EncodeTga(size, size, texels.data()));
}

// An arrow in screen pixels, its tip at the model's origin (y grows down).
bool WriteCursor(const std::string& dataFolder)
{
    meshgen::Node arrow;
    arrow.name = "cursor";
    meshgen::AddQuad(arrow, {0, 0, 0}, {0, 24, 0}, {7, 18, 0}, {17, 17, 0});
    meshgen::AddQuad(arrow, {5, 17, 0}, {9, 16, 0}, {14, 27, 0}, {10, 28, 0});
    arrow.boxes.push_back({{8, 14, 0, 0}, {9, 14, 1, 0}});
    std::vector<Color> white(16 * 16, plat::ColorArgb(255, 255, 250, 220));
    bool ok = WriteAsset(dataFolder + "/Meshes/cursor.msh", meshgen::EncodeMesh({arrow}));
    ok &= WriteAsset(dataFolder + "/Textures/cursor.tga", plat::EncodeTga(16, 16, white.data()));
    return ok;
}

}  // namespace

bool WriteMenuAssets(const std::string& dataFolder)
{
    std::error_code ec;
    for (const char* folder : {"/Fonts", "/Textures", "/Meshes"}) std::filesystem::create_directories(dataFolder + folder, ec);
    // "menu" for titles and buttons, "small" for the shop's lists and the
    // score table.
    bool ok = WriteFont(dataFolder, "menu", 26.0f);
    ok &= WriteFont(dataFolder, "small", 18.0f);
    ok &= WriteMenuTexture(dataFolder);
    ok &= WriteCursor(dataFolder);
    return ok;
}
