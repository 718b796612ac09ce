#include "HudAssets.h"
#include "AssetFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "MeshWriter.h"
#include "platform/codec/ImageWriter.h"
#include "platform/graphics/GraphicsTypes.h"

namespace {

using plat::Color;

constexpr int kSize = 256;

// The texture's places, in texels; data/Interface/gamemenu1024.int reads
// the same numbers.
//   weapon icons 64 x 32, four a row from the top, in the order of kWeapons;
//   row 160: 32 x 32 marks: super weapon, no mines, mine1 to mine3, engine
//            heat, checkpoint arrow, target arrow;
//   row 192: 16 x 16 lamps: upgrade point, grade, contact;
//   row 208: the panel, 256 x 48.
struct WeaponIcon {
    const char* name;
    Color colour;
    int barrels;
    int grade;  // 1 to 3: the upgraded models carry stripes
};
const WeaponIcon kWeapons[] = {
    {"lgun", 0xff8fa3b8, 1, 1},         {"mgun", 0xff9fb7cf, 2, 1},        {"shotgun", 0xffb89870, 1, 1},
    {"mgun2x", 0xff9fb7cf, 4, 1},       {"lgun2x", 0xff8fa3b8, 3, 1},      {"hmgun", 0xffd0d070, 3, 1},
    {"autoshotgun", 0xffc8a070, 2, 1},  {"firethrower", 0xffe07030, 1, 1}, {"rlauncher", 0xff70b070, 1, 1},
    {"ssrlauncher", 0xff60c080, 2, 1},  {"gauss", 0xff70a0f0, 1, 1},       {"plasma", 0xffa070f0, 1, 1},
    {"hmgun2", 0xffd0d070, 3, 2},       {"hmgun3", 0xffd0d070, 3, 3},      {"firethrower2", 0xffe07030, 1, 2},
    {"firethrower3", 0xffe07030, 1, 3}, {"ssrlauncher2", 0xff60c080, 2, 2}, {"ssrlauncher3", 0xff60c080, 2, 3},
};

struct IconPicture {
    std::vector<Color> texels = std::vector<Color>(static_cast<std::size_t>(kSize) * kSize, 0);
    void Set(int x, int y, Color c)
    {
        if (x >= 0 && y >= 0 && x < kSize && y < kSize) texels[static_cast<std::size_t>(y) * kSize + x] = c;
    }
    void Fill(int x0, int y0, int w, int h, Color c)
    {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) Set(x, y, c);
    }
    // Every texel of the cell whose centre the test accepts.
    template <class Inside>
    void Shape(int x0, int y0, int w, int h, Color c, Inside inside)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (inside(x + 0.5f, y + 0.5f)) Set(x0 + x, y0 + y, c);
    }
};

Color Darker(Color c)
{
    return (c & 0xff000000) | ((c >> 1) & 0x007f7f7f);
}

// A gun seen from the side: the body, its barrels and the grade stripes.
void DrawWeapon(IconPicture& p, int x0, int y0, const WeaponIcon& w)
{
    p.Fill(x0 + 2, y0 + 2, 60, 28, plat::ColorArgb(150, 10, 14, 20));
    p.Fill(x0 + 6, y0 + 12, 26, 12, w.colour);
    p.Fill(x0 + 10, y0 + 22, 6, 6, Darker(w.colour));
    const int step = 8 / std::max(1, w.barrels);
    for (int b = 0; b < w.barrels; ++b) p.Fill(x0 + 32, y0 + 12 + b * step, 26, std::max(2, step - 1), Darker(w.colour));
    for (int s = 1; s < w.grade; ++s) p.Fill(x0 + 8 + 6 * s, y0 + 6, 4, 4, 0xffffe060);
}

void DrawMarks(IconPicture& p)
{
    const int y = 160;
    auto disk = [](float r) { return [r](float x, float y) { return (x - 16) * (x - 16) + (y - 16) * (y - 16) < r * r; }; };
    // The super weapon: a four-pointed star.
    p.Shape(0, y, 32, 32, 0xffffd040, [](float x, float y) {
        const float dx = std::fabs(x - 16), dy = std::fabs(y - 16);
        return dx * dy < 12 && dx + dy < 15;
    });
    // The mines: a disk with studs, crossed out for none.
    const Color mineColours[3] = {0xffc0c0c0, 0xffe0a040, 0xffe05050};
    for (int m = 0; m < 4; ++m) {
        const int x0 = 32 + 32 * m;
        const Color c = m == 0 ? 0xff808080 : mineColours[m - 1];
        p.Shape(x0, y, 32, 32, c, disk(10));
        for (int s = 0; s < 4; ++s) p.Fill(x0 + 14 + (s % 2 ? (s == 1 ? 10 : -10) : 0), y + 14 + (s % 2 ? 0 : (s == 0 ? -10 : 10)), 4, 4, c);
        if (m == 0) p.Shape(x0, y, 32, 32, 0xffff3030, [](float x, float yy) { return std::fabs(x - yy) < 2.5f; });
    }
    // Engine heat: a red thermometer.
    p.Shape(160, y, 32, 32, 0xffff4020, [](float x, float yy) {
        return (std::fabs(x - 16) < 3 && yy > 4 && yy < 22) || (x - 16) * (x - 16) + (yy - 24) * (yy - 24) < 36;
    });
    // The arrows point up; the display turns them.
    auto arrow = [](float x, float yy) {
        const float half = (yy - 2) * 0.45f;
        return (yy < 18 && std::fabs(x - 16) < half) || (yy >= 18 && yy < 30 && std::fabs(x - 16) < 4);
    };
    p.Shape(192, y, 32, 32, 0xfff0e040, arrow);
    p.Shape(224, y, 32, 32, 0xffff3030, arrow);
}

void DrawLamps(IconPicture& p)
{
    auto lamp = [](float x, float y) { return (x - 8) * (x - 8) + (y - 8) * (y - 8) < 36; };
    p.Shape(0, 192, 16, 16, 0xffffe060, lamp);
    p.Shape(16, 192, 16, 16, 0xff40ff60, lamp);
    p.Shape(32, 192, 16, 16, 0xffff4040, lamp);
}

bool WriteHudTexture(const std::string& dataFolder)
{
    IconPicture p;
    for (std::size_t i = 0; i < std::size(kWeapons); ++i)
        DrawWeapon(p, static_cast<int>(i % 4) * 64, static_cast<int>(i / 4) * 32, kWeapons[i]);
    DrawMarks(p);
    DrawLamps(p);
    // The panel: translucent dark with a light top edge.
    p.Fill(0, 208, kSize, 48, plat::ColorArgb(160, 12, 18, 28));
    p.Fill(0, 208, kSize, 2, 0xffc8d2dc);
    return WriteAsset(dataFolder + "/Textures/gamemenu.tga", plat::EncodeTga(kSize, kSize, p.texels.data()));
}

// A cross hair of four bars round a gap, centred on the model's origin, in
// screen pixels; one model with a texture of its own colour per cursor.
bool WriteAimCursors(const std::string& dataFolder)
{
    meshgen::Node aim;
    aim.name = "aim";
    auto bar = [&](float x0, float y0, float x1, float y1) {
        meshgen::AddQuad(aim, {x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0});
    };
    bar(-12, -1.5f, -4, 1.5f);
    bar(4, -1.5f, 12, 1.5f);
    bar(-1.5f, -12, 1.5f, -4);
    bar(-1.5f, 4, 1.5f, 12);
    aim.boxes.push_back({{0, 0, 0, 0}, {12, 12, 1, 0}});
    bool ok = WriteAsset(dataFolder + "/Meshes/aim.msh", meshgen::EncodeMesh({aim}));
    const struct {
        const char* name;
        Color colour;
    } kinds[] = {{"fire", 0xffffffff}, {"rocket", 0xffffa040}, {"plazma", 0xff60e0ff}};
    for (const auto& kind : kinds) {
        const std::vector<Color> texels(16 * 16, kind.colour);
        ok &= WriteAsset(dataFolder + "/Textures/aim_" + kind.name + ".tga", plat::EncodeTga(16, 16, texels.data()));
    }
    return ok;
}

}  // namespace

bool WriteHudAssets(const std::string& dataFolder)
{
    std::error_code ec;
    for (const char* folder : {"/Textures", "/Meshes"}) std::filesystem::create_directories(dataFolder + folder, ec);
    bool ok = WriteHudTexture(dataFolder);
    ok &= WriteAimCursors(dataFolder);
    return ok;
}
