#include "LevelAssets.h"
#include "AssetFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "LevelWriter.h"
#include "MeshWriter.h"
#include "platform/codec/ImageWriter.h"
#include "platform/system/FileSystem.h"

namespace {

using meshgen::Node;
using meshgen::BoxShape;

// How a level's ground is painted, from the paint lines of its source:
//   ground <0xRRGGBB>                               the bare ground
//   road <0xRRGGBB> <width> <x> <y> <x> <y> ...     a road along the points
//   crater <x> <y> <radius>                         a dark ring with a pale floor
struct Road {
    unsigned colour = 0;
    float width = 8;
    std::vector<plat::Vec2> points;
};

struct Crater {
    float x = 0, y = 0, radius = 0;
};

struct GroundPaint {
    float halfWidth = 100, halfHeight = 100;
    unsigned ground = 0x3C7832;
    std::vector<Road> roads;
    std::vector<Crater> craters;
};

// Takes the paint lines out of a level's source (each left as an empty
// line, so that the level's own errors keep their line numbers).
bool TakePaint(std::string& text, GroundPaint& paint, std::string& error)
{
    std::istringstream lines(text);
    std::string line, rest;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::string words = line.substr(0, line.find('#'));
        std::istringstream in(words);
        std::string name;
        in >> name;
        auto fail = [&](const char* what) {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        if (name == "ground") {
            std::string colour;
            if (!(in >> colour)) return fail("ground needs a colour");
            paint.ground = static_cast<unsigned>(std::stoul(colour, nullptr, 16));
            line.clear();
        } else if (name == "road") {
            Road road;
            std::string colour;
            if (!(in >> colour >> road.width)) return fail("road needs a colour and a width");
            road.colour = static_cast<unsigned>(std::stoul(colour, nullptr, 16));
            plat::Vec2 p;
            while (in >> p.x >> p.y) road.points.push_back(p);
            if (road.points.size() < 2) return fail("road needs two points or more");
            paint.roads.push_back(road);
            line.clear();
        } else if (name == "crater") {
            Crater crater;
            if (!(in >> crater.x >> crater.y >> crater.radius)) return fail("crater needs x y radius");
            paint.craters.push_back(crater);
            line.clear();
        } else if (name == "half") {
            in >> paint.halfWidth >> paint.halfHeight;
        }
        rest += line + "\n";
    }
    text = rest;
    return true;
}

float SegmentDistance(plat::Vec2 p, plat::Vec2 a, plat::Vec2 b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = dx * dx + dy * dy;
    float t = length > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

unsigned Channel(unsigned colour, int shift) { return (colour >> shift) & 0xFF; }

unsigned Mix(unsigned a, unsigned b, float t)
{
    unsigned out = 0xFF000000;
    for (int shift : {0, 8, 16}) {
        const float v = static_cast<float>(Channel(a, shift)) * (1 - t) + static_cast<float>(Channel(b, shift)) * t;
        out |= static_cast<unsigned>(std::clamp(v, 0.0f, 255.0f)) << shift;
    }
    return out;
}

unsigned Shade(unsigned colour, int by)
{
    unsigned out = 0xFF000000;
    for (int shift : {0, 8, 16})
        out |= static_cast<unsigned>(std::clamp(static_cast<int>(Channel(colour, shift)) + by, 0, 255)) << shift;
    return out;
}

// The colour of the ground at a point of the field: x to the east, y to the
// south, as the level lays its colour map (v runs against y).
unsigned GroundAt(const GroundPaint& paint, float x, float y, unsigned noise)
{
    unsigned colour = Shade(paint.ground, static_cast<int>(noise / 16) - 8);
    for (const Crater& c : paint.craters) {
        const float d = std::hypot(x - c.x, y - c.y) / c.radius;
        if (d < 0.8f)
            colour = Shade(colour, 18);
        else if (d < 1.0f)
            colour = Shade(colour, -40);
    }
    for (const Road& road : paint.roads) {
        float d = 1e9f;
        for (std::size_t i = 0; i + 1 < road.points.size(); ++i)
            d = std::min(d, SegmentDistance({x, y}, road.points[i], road.points[i + 1]));
        // A soft edge over the last unit of the half width.
        const float inside = std::clamp(road.width / 2 - d + 0.5f, 0.0f, 1.0f);
        if (inside > 0) colour = Mix(colour, Shade(road.colour, static_cast<int>(noise / 16) - 8), inside);
    }
    return colour;
}

// size × size texels, the first row the south edge (+y), in bytes B, G, R, A.
std::vector<plat::Color> Paintwork(const GroundPaint& paint, unsigned size)
{
    std::vector<plat::Color> texels;
    texels.reserve(static_cast<std::size_t>(size) * size);
    const float w = paint.halfWidth * 2, h = paint.halfHeight * 2;
    for (unsigned row = 0; row < size; ++row)
        for (unsigned column = 0; column < size; ++column) {
            const float x = (static_cast<float>(column) + 0.5f) / static_cast<float>(size) * w - paint.halfWidth;
            const float y = paint.halfHeight - (static_cast<float>(row) + 0.5f) / static_cast<float>(size) * h;
            texels.push_back(GroundAt(paint, x, y, NoiseByte(column, row)));
        }
    return texels;
}

std::vector<std::uint8_t> Bytes(const std::vector<plat::Color>& texels)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(texels.size() * 4);
    for (plat::Color c : texels)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(c >> (8 * i)));
    return bytes;
}

std::vector<std::uint8_t> Texels(std::uint32_t size, unsigned (*texel)(unsigned x, unsigned y, unsigned size))
{
    std::vector<plat::Color> texels;
    for (unsigned y = 0; y < size; ++y)
        for (unsigned x = 0; x < size; ++x) texels.push_back(texel(x, y, size));
    return Bytes(texels);
}

unsigned Detail(unsigned x, unsigned y, unsigned)
{
    const unsigned v = 96 + NoiseByte(x, y) / 4;
    return plat::ColorArgb(255, v, v, v);
}

unsigned DetailCoarse(unsigned x, unsigned y, unsigned)
{
    const unsigned v = 100 + NoiseByte(x / 4, y / 4) / 5;
    return plat::ColorArgb(255, v, v, v);
}

std::vector<std::uint8_t> Dds(std::uint32_t size, std::vector<std::uint8_t> bytes)
{
    return plat::EncodeDds(size, size, plat::FmtA8R8G8B8, {std::move(bytes)});
}

// A level's own model: it carries the level's script and lies under the ground.
Node LevelModel(const std::string& name)
{
    Node level;
    level.name = name;
    meshgen::AddQuad(level, {-1, -1, -5}, {1, -1, -5}, {1, 1, -5}, {-1, 1, -5});
    level.boxes.push_back({{0, 0, -5, 0}, {1, 1, 0.1f, 0}});
    return level;
}

// One 10 × 10 terrain tile. Its part box lies just under the surface: rays
// from above meet the ground there (an enemy's ground probe), while the
// path grid's rays, which start on the ground and rise, pass it by.
Node Land()
{
    Node land;
    land.name = "land";
    meshgen::AddQuad(land, {-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0});
    land.boxes.push_back({{0, 0, -0.5f, 0}, {5, 5, 0.45f, 0}});
    return land;
}

Node Box()
{
    Node box;
    box.name = "box";
    meshgen::AddBox(box, {-1, -1, -1}, {1, 1, 1});
    box.position = {0, 0, 1};
    box.body.sx = box.body.sy = box.body.sz = 2;
    box.body.mass = 200;
    meshgen::Shape shape;
    shape.sx = shape.sy = shape.sz = 2;
    shape.pz = -1;
    box.shapes.push_back(shape);
    return box;
}

Node Slab(const char* name, float halfLength, float height)
{
    Node node;
    node.name = name;
    meshgen::AddBox(node, {-halfLength, -0.5f, 0}, {halfLength, 0.5f, height});
    node.boxes.push_back({{0, 0, height / 2, 0}, {halfLength, 0.5f, height / 2, 0}});
    return node;
}

// An immovable body (negative mass) of one box standing on the origin, with
// that box its one shape: the car cannot pass it.
void SetSolidBox(Node& node, float width, float length, float height)
{
    node.body = BoxShape({0, 0, 0}, width, length, height, -100);
    node.shapes.push_back(BoxShape({0, 0, 0}, width, length, height));
}

// The face of a force field: 17 long along x, 4 high, on the origin.
void AddFieldPane(Node& node)
{
    meshgen::AddQuad(node, {-8.5f, 0, 0}, {8.5f, 0, 0}, {8.5f, 0, 4}, {-8.5f, 0, 4});
}

// A pane of force field 17 long (along x) and 4 high: four of them, 8 from a
// point, close a square around it. Its body (negative mass: it does not
// move) stops the car; the level makes it glass that the car alone meets.
// Named "glass", it goes out of sight whole when its group is removed.
Node ForceField()
{
    Node pane;
    pane.name = "glass";
    AddFieldPane(pane);
    SetSolidBox(pane, 17, 1, 4);
    return pane;
}

// A gate of force field: two posts 18 apart, the pane of a cage between
// them as its child "glass", and a body over the pane's span that stops
// the car. When the level takes the field down (or has not yet raised it)
// the glass goes out of sight and the posts stay standing.
Node FieldGate()
{
    Node gate;
    gate.name = "fieldgate";
    for (float x : {-8.9f, 8.9f}) {
        meshgen::AddBox(gate, {x - 0.4f, -0.4f, 0}, {x + 0.4f, 0.4f, 4.6f});
        meshgen::AddBox(gate, {x - 0.6f, -0.6f, 4.6f}, {x + 0.6f, 0.6f, 5.0f});
    }
    SetSolidBox(gate, 17, 1, 4);
    Node pane;
    pane.name = "glass";
    AddFieldPane(pane);
    gate.children.push_back(pane);
    return gate;
}

// A field generator: a squat metal drum on a plinth under a coil of the
// field's light. Its body stops the car; its one part box (from its shape)
// takes the shots, so that the whole generator is the target.
Node Generator()
{
    Node generator;
    generator.name = "generator";
    std::vector<plat::Vec2> plinth;
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * 3.14159265f / 4 + 3.14159265f / 8;
        plinth.push_back({2.4f * std::cos(a), 2.4f * std::sin(a)});
    }
    meshgen::AddExtrusion(generator, plinth, 0, 0.8f);
    meshgen::AddCylinderZ(generator, {0, 0, 0.8f}, 1.6f, 2.6f, 12, 1.3f);
    meshgen::AddCylinderZ(generator, {0, 0, 5.0f}, 0.5f, 0.8f, 8, 0.2f);
    SetSolidBox(generator, 4.4f, 4.4f, 5.8f);
    Node coil;
    coil.name = "coil";
    meshgen::AddCylinderZ(coil, {0, 0, 3.4f}, 1.5f, 1.6f, 12, 1.5f);
    generator.children.push_back(coil);
    return generator;
}

// A depot's floor: a slab of concrete 30 × 31 a hand's breadth thick,
// drawn and met by rays but without a body (the car drives over it). Its
// part box, raised off the ground, meets the path grid's rays from every
// cell under it: the grid counts the floor blocked, so that no enemy is
// placed on it nor looks for its way across it. Laid in a pocket of rock
// closed by a force field, it keeps enemies out of a place they would
// find no way out of while the field stands.
Node Depot()
{
    Node floor;
    floor.name = "depot";
    meshgen::AddBox(floor, {-15, -15.5f, 0.05f}, {15, 15.5f, 0.15f}, 6);
    floor.boxes.push_back({{0, 0, 0.1f, 0}, {15, 15.5f, 0.05f, 0}});
    return floor;
}

// A rock, about 10 across and 5 high, with a body the car cannot pass: rows
// of them 6 apart make ridges.
Node Rock()
{
    Node rock;
    rock.name = "rock";
    std::vector<plat::Vec2> outline;
    for (int i = 0; i < 9; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / 9;
        const float r = 4.2f + static_cast<float>(NoiseByte(static_cast<unsigned>(i), 7) % 9) * 0.1f;
        outline.push_back({r * std::cos(a), r * std::sin(a)});
    }
    meshgen::AddExtrusion(rock, outline, 0, 3.5f);
    std::vector<plat::Vec2> top;
    for (const plat::Vec2& p : outline) top.push_back({p.x * 0.6f, p.y * 0.6f});
    meshgen::AddExtrusion(rock, top, 3.5f, 5.0f);
    SetSolidBox(rock, 7, 7, 5);
    return rock;
}

std::vector<std::uint8_t> Tga(std::uint32_t size, plat::Color (*texel)(float u, float v))
{
    std::vector<plat::Color> texels;
    for (std::uint32_t y = 0; y < size; ++y)
        for (std::uint32_t x = 0; x < size; ++x)
            texels.push_back(texel((static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                                   (static_cast<float>(y) + 0.5f) / static_cast<float>(size)));
    return plat::EncodeTga(size, size, texels.data(), true);
}

// Bands of cyan light, brightest at the pane's foot and top.
plat::Color Field(float u, float v)
{
    const float band = 0.5f + 0.5f * std::sin((u * 6 + v * 2) * 6.2831853f);
    const float edge = std::max(0.0f, 1 - std::min(v, 1 - v) * 8);
    const float a = std::clamp(0.25f + 0.35f * band + 0.5f * edge, 0.0f, 1.0f);
    return plat::ColorArgb(255, static_cast<unsigned>(60 * a), static_cast<unsigned>(200 * a),
                           static_cast<unsigned>(255 * a));
}

// The generator's drum: brushed grey metal under a band of yellow and
// black warning stripes; burnt, the same drum charred with glowing seams.
plat::Color GeneratorFace(float u, float v)
{
    const unsigned n = NoiseByte(static_cast<unsigned>(u * 32), static_cast<unsigned>(v * 4)) / 12;
    if (v > 0.12f && v < 0.3f)
        return std::fmod(u * 8 + v * 2, 1.0f) < 0.5f ? plat::ColorArgb(255, 230, 190, 30) : plat::ColorArgb(255, 30, 30, 30);
    const unsigned rivet = std::fmod(u * 8, 1.0f) < 0.08f ? 30 : 0;
    return plat::ColorArgb(255, 130 + n - rivet, 138 + n - rivet, 150 + n - rivet);
}

plat::Color GeneratorBurnt(float u, float v)
{
    const unsigned soot = NoiseByte(static_cast<unsigned>(u * 32), static_cast<unsigned>(v * 32)) / 6;
    if (std::fmod(u * 5 + v * 3, 1.0f) < 0.05f) return plat::ColorArgb(255, 200, 80 + soot, 20);
    return plat::ColorArgb(255, 35 + soot, 32 + soot, 30 + soot);
}

// The generator's coil: bands of the field's cyan light; gone out, a dim
// glow that hardly shows.
plat::Color CoilLight(float u, float v)
{
    const float band = 0.5f + 0.5f * std::sin(6.2831853f * (3 * v + 0.25f * std::sin(6.2831853f * u)));
    return plat::ColorArgb(static_cast<unsigned>(120 + 135 * band), static_cast<unsigned>(70 + 60 * band),
                           static_cast<unsigned>(200 + 55 * band), 255);
}

plat::Color CoilOut(float u, float v)
{
    (void)u;
    (void)v;
    return plat::ColorArgb(40, 40, 50, 70);
}

// The depot's concrete in slabs 6 units across, a yellow line along
// every joint.
plat::Color Concrete(float u, float v)
{
    const unsigned n = NoiseByte(static_cast<unsigned>(u * 64), static_cast<unsigned>(v * 64)) / 10;
    if (u < 0.04f || v < 0.04f) return plat::ColorArgb(255, 200, 170, 40);
    return plat::ColorArgb(255, 150 + n, 148 + n, 140 + n);
}

plat::Color RockFace(float u, float v)
{
    const unsigned n = NoiseByte(static_cast<unsigned>(u * 32), static_cast<unsigned>(v * 32)) / 5;
    const unsigned crack = std::fmod(v * 5 + u * 1.3f, 1.0f) < 0.06f ? 40 : 0;
    return plat::ColorArgb(255, 120 + n - crack, 110 + n - crack, 100 + n - crack);
}

// One level from its source text: the .lvl file, the colour map under the
// name's own texture folder with the two detail maps, the minimap's picture
// of the same colours and the level's own model.
bool WriteLevel(const std::string& dataFolder, const std::string& name, const std::string& sourcePath)
{
    std::ifstream source(sourcePath);
    std::stringstream read;
    read << source.rdbuf();
    std::string text = read.str(), error;
    GroundPaint paint;
    LevelFile level;
    if (!source || !TakePaint(text, paint, error) || !levelgen::ParseLevelSource(text, level, error)) {
        std::fprintf(stderr, "vexgen: %s: %s\n", sourcePath.c_str(), source ? error.c_str() : "cannot be read");
        return false;
    }
    const std::string textures = dataFolder + "/Textures/" + name;
    std::error_code ec;
    std::filesystem::create_directories(textures, ec);
    bool ok = WriteAsset(dataFolder + "/Levels/" + name + ".lvl", levelgen::EncodeLevel(level));
    ok &= WriteAsset(textures + "/color.dds", Dds(256, Bytes(Paintwork(paint, 256))));
    ok &= WriteAsset(textures + "/detail1.dds", Dds(64, Texels(64, Detail)));
    ok &= WriteAsset(textures + "/detail2.dds", Dds(64, Texels(64, DetailCoarse)));
    const std::vector<plat::Color> map = Paintwork(paint, 128);
    ok &= WriteAsset(textures + "/map.tga", plat::EncodeTga(128, 128, map.data(), true));
    ok &= WriteAsset(dataFolder + "/Meshes/" + name + ".msh", meshgen::EncodeMesh({LevelModel(name)}));
    return ok;
}

}  // namespace

bool WriteLevelAssets(const std::string& dataFolder)
{
    const std::string levels = dataFolder + "/Levels", meshes = dataFolder + "/Meshes",
                      textures = dataFolder + "/Textures";
    std::error_code ec;
    std::filesystem::create_directories(levels, ec);
    std::filesystem::create_directories(meshes, ec);
    std::filesystem::create_directories(textures, ec);

    bool ok = true;
    // Every level source in the folder; a Data folder without any (one
    // being made for the scores alone, say) gets no level.
    std::vector<std::filesystem::path> sources;
    for (const auto& entry : std::filesystem::directory_iterator(levels, ec)) {
        const std::string file = entry.path().filename().string();
        if (file.size() > 8 && file.compare(file.size() - 8, 8, ".lvl.txt") == 0) sources.push_back(entry.path());
    }
    std::sort(sources.begin(), sources.end());
    for (const std::filesystem::path& path : sources) {
        const std::string file = path.filename().string();
        ok &= WriteLevel(dataFolder, file.substr(0, file.size() - 8), path.string());
    }

    // The barriers' glass: a blue field crossed by brighter bands, which
    // its description scrolls upward. It tiles in both directions.
    std::vector<plat::Color> shimmer(64 * 64);
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 64; ++x) {
            const float u = static_cast<float>(x) / 64, v = static_cast<float>(y) / 64;
            const float band = 0.5f + 0.5f * std::sin(6.2831853f * (2 * v + 0.5f * std::sin(6.2831853f * u)));
            const float a = 0.25f + 0.55f * band * band * band + static_cast<float>(NoiseByte(x, y) % 32) / 255.0f;
            shimmer[y * 64 + x] = plat::ColorArgb(static_cast<unsigned>(std::fmin(a, 1.0f) * 255), 90 + static_cast<unsigned>(120 * band),
                                                  170 + static_cast<unsigned>(60 * band), 255);
        }
    ok &= WriteAsset(dataFolder + "/Textures/barrier.tga", plat::EncodeTga(64, 64, shimmer.data()));

    ok &= WriteAsset(meshes + "/land.msh", meshgen::EncodeMesh({Land()}));
    ok &= WriteAsset(meshes + "/box.p3d", meshgen::EncodeP3D({Box()}));
    Node wall = Slab("wall", 6, 4);
    wall.children.push_back(Slab("glass", 4, 3));
    ok &= WriteAsset(meshes + "/wall.msh", meshgen::EncodeMesh({wall}));
    ok &= WriteAsset(meshes + "/gate.msh", meshgen::EncodeMesh({Slab("gate", 5, 5)}));
    ok &= WriteAsset(meshes + "/forcefield.p3d", meshgen::EncodeP3D({ForceField()}));
    ok &= WriteAsset(meshes + "/fieldgate.p3d", meshgen::EncodeP3D({FieldGate()}));
    ok &= WriteAsset(meshes + "/generator.p3d", meshgen::EncodeP3D({Generator()}));
    ok &= WriteAsset(meshes + "/depot.msh", meshgen::EncodeMesh({Depot()}));
    ok &= WriteAsset(meshes + "/rock.p3d", meshgen::EncodeP3D({Rock()}));
    ok &= WriteAsset(textures + "/field.tga", Tga(32, Field));
    ok &= WriteAsset(textures + "/rock.tga", Tga(64, RockFace));
    ok &= WriteAsset(textures + "/depot.tga", Tga(64, Concrete));
    ok &= WriteAsset(textures + "/generator.tga", Tga(32, GeneratorFace));
    ok &= WriteAsset(textures + "/generator_fire.tga", Tga(32, GeneratorBurnt));
    ok &= WriteAsset(textures + "/coil.tga", Tga(32, CoilLight));
    ok &= WriteAsset(textures + "/coil_fire.tga", Tga(8, CoilOut));
    return ok;
}
