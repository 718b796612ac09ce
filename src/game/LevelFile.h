#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CPFileReader;

// One object record of a .lvl file: a name, a position, a rotation and
// three floats the game does not use.
struct LevelRecord {
    std::string name;
    float x = 0, y = 0, z = 0;
    float qx = 0, qy = 0, qz = 0, qw = 1;
    float unused[3] = {0, 0, 0};
};

// A whole .lvl file as read: everything is read and checked before the
// level places anything, so a refused file places nothing.
struct LevelFile {
    float unused[2] = {0, 0};
    float halfWidth = 5, halfHeight = 5;
    std::int32_t lightCount = 0;
    // The first light record: colour 0x00RRGGBB and the transform's first
    // three columns, column by column (_11 _21 _31 _41, _12 ...).
    std::uint32_t lightColour = 0;
    float lightTransform[12] = {};
    std::vector<LevelRecord> records;
};

// Larger half sizes are refused: nothing in the game is that large, and
// the grids built from them would be enormous.
constexpr float kMaxLevelHalfSize = 500.0f;

// Reads and checks a .lvl file front to back. False when it is truncated,
// a count is negative or runs past the data, a number the level uses is
// not finite, or a half size lies outside (0, kMaxLevelHalfSize].
bool ReadLevelFile(CPFileReader& reader, LevelFile& out);

// The kind of a record: its name without the trailing decimal digits.
std::string LevelKind(const std::string& name);

// A checkpoint kind "chk<digits><separator><model>"; false when the number
// is missing its separator or model, or does not fit 32 bits.
struct CheckpointName {
    std::string numberText;
    std::int32_t number = 0;
    std::string model;
};
bool ParseCheckpointKind(const std::string& kind, CheckpointName& out);

// A source-point kind "src<separator><key>"; false when no key is left.
bool ParseSourceKind(const std::string& kind, std::string& key);

// The six group arrays of a level, in the order their prefixes are tested.
enum LevelGroup : std::int32_t {
    GroupNone = -1,
    GroupTargetBarriers = 0,  // "fw_", n − 1
    GroupTargetGroups,        // "sfw_", n − 1
    GroupStageBarriers,       // "cfw_", n − 1
    GroupStageObjects,        // "csfw_", n
    GroupStageTargets,        // "sfw2_", n
    GroupCheckpointGates,     // "fw2_", n − 1
    GroupCount
};
constexpr std::int32_t kGroupsPerArray = 20;

// Strips the group prefixes from a model kind, in their order, each from
// what the earlier ones left. group is the first that matched (GroupNone
// when none did); index is its list index, −1 when it names no list (out
// of 0..19, or a number beyond 32 bits); number is its n.
struct GroupedKind {
    std::string model;
    LevelGroup group = GroupNone;
    std::int32_t index = -1;
    std::int32_t number = 0;
};
GroupedKind ParseGroupedKind(const std::string& kind);
