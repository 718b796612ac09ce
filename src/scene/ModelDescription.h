#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/CPStringMap.h"

class RecordFaults;

// One section of a model description: key → value, both lower case.
using SectionKeys = CPStringMap<std::string>;
// Section name → its keys, for one load.
using SectionTable = CPStringMap<SectionKeys>;

// The parsed text of a .rdf file: the mesh reference of its first line (in
// its case), the sections named after mesh nodes and sprites, the sprite,
// light and particle-system entries as their comma-separated fields, and
// the scale and speed of an animated hierarchy.
struct ModelDescription {
    std::string meshReference;
    SectionTable sections{100};
    std::vector<std::vector<std::string>> sprites;
    std::vector<std::vector<std::string>> lights;
    std::vector<std::vector<std::string>> particleSystems;
    float scale = 1.0f;
    float speed = 1.0f;
};

// Fills an empty description from the text of a .rdf file. Each line after
// the first that does not read as a section or as a known key with a value
// of its kind is counted in faults, when given.
void ParseModelDescription(std::string_view text, ModelDescription& description, RecordFaults* faults = nullptr);

// An "animation" value: "name,file" items separated by ';', each trimmed.
struct AnimationItem {
    std::string name;
    std::string file;
};
std::vector<AnimationItem> SplitAnimationList(const std::string& list);

// The entry field at index, "" when the entry has fewer.
const std::string& EntryField(const std::vector<std::string>& entry, std::size_t index);
