#pragma once
#include <string>
#include <vector>

#include "game/LevelFile.h"
#include "support/ScratchDir.h"

// Small models for level tests, written into a scratch Data folder: plain
// boxes of any name, "wall" with a child "glass", and "box" with a
// physics body of mass 1.
void WriteLevelModels(const ScratchDir& dir, const std::vector<std::string>& plainNames);
// A record turned by a heading in degrees as stored (not conjugated).
LevelRecord Record(const std::string& name, float x, float y, float z = 0, float qz = 0, float qw = 1);
// Data/Levels/<name>.lvl from the level.
void WriteLevel(const ScratchDir& dir, const std::string& name, const LevelFile& level);
