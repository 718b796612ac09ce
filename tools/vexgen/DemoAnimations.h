#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The animated demo scenery: a door frame whose door swings on a part
// animation (Data/Animations/door.anm) and a camp fire's log pile. Their
// .rdf descriptions are text under data/Meshes. The enemies, animated in
// vertex frames, are in EnemyModels.
bool WriteDemoAnimations(const std::string& dataFolder);

namespace demoanim {

// One key of a part animation: how long its segment lasts, then the first
// three columns of its matrix (m00, m10, m20, m30, m01, ...).
struct PartKey {
    float duration;
    float columns[12];
};
struct PartTrack {
    std::string name;
    std::vector<PartKey> keys;
};
// A turn of angle radians about the z axis, then a move by (x, y, z).
PartKey TurnKey(float duration, float angle, float x, float y, float z);
// The part-animation file layout.
std::vector<std::uint8_t> EncodePartAnimations(const std::vector<PartTrack>& parts);

}  // namespace demoanim
