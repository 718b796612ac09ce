/*
 * Turns level source text into a LevelFile and a LevelFile into .lvl bytes. ParseLevelSource fills
 * in the half sizes, at most one light, and one record per object line. EncodeLevel writes them
 * back in a fixed order, each number as four little-endian bytes.
 */
#include "LevelWriter.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <sstream>

namespace levelgen {

namespace {

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // Low byte first on any host: 0x11223344 goes out as 44 33 22 11.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutFloat(std::vector<std::uint8_t>& out, float f)
{
    std::uint32_t v;
    // Takes the float's bit pattern, so 1.0f (0x3F800000) becomes 00 00 80 3F.
    std::memcpy(&v, &f, 4);
    PutU32(out, v);
}

}  // namespace

std::vector<std::uint8_t> EncodeLevel(const LevelFile& level)
{
    std::vector<std::uint8_t> out;
    PutFloat(out, level.unused[0]);
    PutFloat(out, level.unused[1]);
    PutFloat(out, level.halfWidth);
    PutFloat(out, level.halfHeight);
    PutU32(out, static_cast<std::uint32_t>(level.lightCount));
    // With no light, neither the colour nor the transform is written, and the record count follows
    // the light count directly.
    if (level.lightCount > 0) {
        PutU32(out, level.lightColour);
        for (float v : level.lightTransform) PutFloat(out, v);
        out.insert(out.end(), std::size_t(level.lightCount - 1) * 28, 0);
    }
    PutU32(out, static_cast<std::uint32_t>(level.records.size()));
    for (const LevelRecord& r : level.records) {
        PutU32(out, static_cast<std::uint32_t>(r.name.size()));
        // The name has its length first and no terminator, so a record named "box" takes 4 + 3 +
        // 40 bytes.
        out.insert(out.end(), r.name.begin(), r.name.end());
        for (float v : {r.x, r.y, r.z, r.qx, r.qy, r.qz, r.qw, r.unused[0], r.unused[1], r.unused[2]})
            PutFloat(out, v);
    }
    return out;
}

bool ParseLevelSource(std::string_view text, LevelFile& out, std::string& error)
{
    out = LevelFile{};
    std::istringstream lines{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Lines are counted before blanks and comments are skipped, so error numbers match the
        // text's own lines.
        ++number;
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string name;
        if (!(words >> name)) continue;
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        if (name == "half") {
            if (!(words >> out.halfWidth >> out.halfHeight)) return fail("half needs two sizes");
            continue;
        }
        if (name == "light") {
            std::string colour;
            float d[3];
            if (!(words >> colour >> d[0] >> d[1] >> d[2])) return fail("light needs a colour and a direction");
            out.lightCount = 1;
            // Base-16 stoul takes the colour with or without 0x, and a later light line replaces
            // an earlier one.
            out.lightColour = static_cast<std::uint32_t>(std::stoul(colour, nullptr, 16));
            // Rows (1 0 0) (0 1 0) (−d) (0 0 0): the level takes minus the
            // third row as the direction. Stored column by column.
            const float m[4][3] = {{1, 0, 0}, {0, 1, 0}, {-d[0], -d[1], -d[2]}, {0, 0, 0}};
            // For d = (1, 2, 3) the twelve entries run 1 0 -1 0, 0 1 -2 0, 0 0 -3 0.
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 4; ++row) out.lightTransform[column * 4 + row] = m[row][column];
            continue;
        }
        LevelRecord r;
        float heading = 0;
        if (!(words >> r.x >> r.y >> r.z >> heading)) return fail(name + " needs x y z heading");
        if (std::isdigit(static_cast<unsigned char>(name.back())))
            return fail(name + ": a name ending in digits loses them when the level reads it");
        // This is half the heading in radians: 90 gives 0.785, so qz = ±0.707 and qw = 0.707, and
        // every record but the player gets the negated sine.
        const float half = heading * 3.14159265f / 360.0f;
        const bool player = LevelKind(name) == "player";
        r.name = name;
        r.qz = player ? std::sin(half) : -std::sin(half);
        r.qw = std::cos(half);
        out.records.push_back(r);
    }
    return true;
}

}  // namespace levelgen
