/*
 * Reads and checks the binary .lvl layout and splits record names into kinds. ReadLevelFile goes
 * front to back through CPFileReader. It reads a header with two half sizes, then a light count
 * with only the first light kept, then length-prefixed object records. Each count is checked
 * against the bytes remaining before anything is reserved or read. The name helpers use
 * ParseNumber to turn runs of digits into 32-bit numbers without overflow.
 */
#include "game/LevelFile.h"

#include <cmath>
#include <limits>

#include "files/CPFileReader.h"

namespace {

// The first light is a 4-byte colour and twelve floats, 52 bytes; each further light takes 28
// bytes and is skipped.
constexpr std::size_t kLightRecordSize = 4 + 12 * 4;
constexpr std::size_t kFurtherLightSize = 28;
// A name's length field and the ten floats; the name itself comes on top.
constexpr std::size_t kMinObjectRecordSize = 4 + 10 * 4;

bool Finite(std::initializer_list<float> values)
{
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Leading decimal digits as a 32-bit number; false on overflow. No digits
// give 0, as the game's number conversion does.
bool ParseNumber(const std::string& text, std::int32_t& out)
{
    std::int64_t value = 0;
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Stops once the value passes 2^31, one above the int32 maximum, so the int64 cannot
        // overflow and "-2147483648" still fits.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return false;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace

bool ReadLevelFile(CPFileReader& reader, LevelFile& out)
{
    out = LevelFile{};
    // Five 4-byte values: the two unused floats, the two half sizes and the light count.
    if (reader.GetRemaining() < 5 * 4) return false;
    out.unused[0] = reader.ReadFloat();
    out.unused[1] = reader.ReadFloat();
    out.halfWidth = reader.ReadFloat();
    out.halfHeight = reader.ReadFloat();
    // Written as !(a > 0 && a <= max) so that NaN is refused too.
    for (float half : {out.halfWidth, out.halfHeight})
        if (!(half > 0 && half <= kMaxLevelHalfSize)) return false;

    out.lightCount = reader.ReadInt();
    if (out.lightCount < 0) return false;
    if (out.lightCount > 0) {
        // For example, 3 lights need 52 + 2 × 28 = 108 bytes. The 64-bit product keeps a huge
        // count from wrapping.
        const std::uint64_t lightBytes =
            kLightRecordSize + std::uint64_t(out.lightCount - 1) * kFurtherLightSize;
        if (lightBytes > reader.GetRemaining()) return false;
        reader.Read(&out.lightColour, 4);
        for (float& v : out.lightTransform) {
            v = reader.ReadFloat();
            if (!std::isfinite(v)) return false;
        }
        for (std::int32_t i = 1; i < out.lightCount; ++i) {
            std::uint8_t skipped[kFurtherLightSize];
            reader.Read(skipped, sizeof skipped);
        }
    }

    if (reader.GetRemaining() < 4) return false;
    const std::int32_t count = reader.ReadInt();
    // Every record needs at least 44 bytes, so a count too large for the data left fails here,
    // before reserve allocates for it.
    if (count < 0 || std::uint64_t(count) * kMinObjectRecordSize > reader.GetRemaining()) return false;
    out.records.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        if (reader.GetRemaining() < 4) return false;
        std::uint32_t length = 0;
        reader.Read(&length, 4);
        // The name and the ten floats after it must all remain; a length of 0 gives an empty name.
        if (std::uint64_t(length) + 10 * 4 > reader.GetRemaining()) return false;
        LevelRecord record;
        record.name.resize(length);
        reader.Read(record.name.data(), length);
        // The game's strings end at their first zero byte.
        if (const std::size_t zero = record.name.find('\0'); zero != std::string::npos) record.name.resize(zero);
        record.x = reader.ReadFloat();
        record.y = reader.ReadFloat();
        record.z = reader.ReadFloat();
        record.qx = reader.ReadFloat();
        record.qy = reader.ReadFloat();
        record.qz = reader.ReadFloat();
        record.qw = reader.ReadFloat();
        for (float& v : record.unused) v = reader.ReadFloat();
        // Only position and rotation are checked; the three unused floats may hold anything.
        if (!Finite({record.x, record.y, record.z, record.qx, record.qy, record.qz, record.qw})) return false;
        out.records.push_back(std::move(record));
    }
    return !reader.IsOverrun();
}

std::string LevelKind(const std::string& name)
{
    std::size_t end = name.size();
    while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
    return name.substr(0, end);
}

bool ParseCheckpointKind(const std::string& kind, CheckpointName& out)
{
    if (kind.compare(0, 3, "chk") != 0) return false;
    std::size_t i = 3;
    while (i < kind.size() && kind[i] >= '0' && kind[i] <= '9') ++i;
    out.numberText = kind.substr(3, i - 3);
    // The separator and at least one character of the model name.
    if (i + 1 >= kind.size()) return false;
    out.model = kind.substr(i + 1);
    return ParseNumber(out.numberText, out.number);
}

bool ParseSourceKind(const std::string& kind, std::string& key)
{
    // A size above 4 leaves at least one key character. Index 3 is taken as the separator whatever
    // it holds.
    if (kind.size() <= 4 || kind.compare(0, 3, "src") != 0) return false;
    key = kind.substr(4);
    return true;
}

GroupedKind ParseGroupedKind(const std::string& kind)
{
    static const struct {
        const char* prefix;
        LevelGroup group;
        std::int32_t offset;  // added to n to give the list index
    } prefixes[] = {
        {"fw_", GroupTargetBarriers, -1}, {"sfw_", GroupTargetGroups, -1},  {"cfw_", GroupStageBarriers, -1},
        {"csfw_", GroupStageObjects, 0},  {"sfw2_", GroupStageTargets, 0}, {"fw2_", GroupCheckpointGates, -1},
    };
    GroupedKind result;
    result.model = kind;
    // Each prefix is tried against what earlier ones left. For example, "fw_3_sfw2_1_car" strips
    // "fw_3_" and then "sfw2_1_", giving model "car", group GroupTargetBarriers, number 3 and
    // index 2.
    for (const auto& p : prefixes) {
        const std::string prefix = p.prefix;
        if (result.model.compare(0, prefix.size(), prefix) != 0) continue;
        const std::size_t underscore = result.model.find('_', prefix.size());
        if (underscore == std::string::npos) continue;
        std::int32_t n = 0;
        const bool fits = ParseNumber(result.model.substr(prefix.size(), underscore - prefix.size()), n);
        result.model = result.model.substr(underscore + 1);
        // Later matches still strip their prefix but do not replace the first group.
        if (result.group != GroupNone) continue;
        result.group = p.group;
        result.number = fits ? n : 0;
        const std::int64_t index = std::int64_t{n} + p.offset;
        // With offset −1, n = 1 gives index 0, while n = 0 or n = 21 gives −1.
        result.index = fits && index >= 0 && index < kGroupsPerArray ? static_cast<std::int32_t>(index) : -1;
    }
    return result;
}
