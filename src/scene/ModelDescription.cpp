/*
 * Parses the text of a .rdf model description into a ModelDescription, one line at a time. The
 * first line gives only the mesh reference. After it, each line that is not plain opens a section
 * named by its lower-cased text. Each plain line is split at '=' into a key and a value, both
 * trimmed and lower-cased. The five top-level keys fill the description's own fields wherever they
 * appear, and every other key goes into the section last opened. When a fault list is given, every
 * line after the first is recorded in it together with KeyLineReads' verdict.
 */
#include "scene/ModelDescription.h"

#include "files/CPLineReader.h"
#include "files/CPTokenizer.h"
#include "files/RecordFaults.h"
#include "files/StringUtils.h"
#include "Render/CPTextureManager.h"

namespace {

// Splits a value at commas and trims each field. The fields come back in the order they appear in
// the line.
std::vector<std::string> SplitEntry(const std::string& value)
{
    std::vector<std::string> fields;
    CPTokenizer tokens(value, ",", true);
    std::string field;
    while (tokens.NextToken(field)) {
        Trim(field);
        fields.push_back(field);
    }
    return fields;
}

// True only when every index in [first, end) exists and holds a number. An empty range is true.
// For example, four fields checked with first 1 and end 5 fail, because index 4 is missing.
bool NumberFields(const std::vector<std::string>& entry, std::size_t first, std::size_t end)
{
    for (std::size_t i = first; i < end; ++i)
        if (i >= entry.size() || !RecordFaults::IsNumberField(entry[i])) return false;
    return true;
}

// Whether a key line of a description reads as one of the keys the loader
// knows, with a value of its kind. A cut line ("texturefile1 = bo", "shad")
// does not: its texture or key would be missed without a word.
bool KeyLineReads(const std::string& key, const std::string& value, bool hasValue, bool inSection)
{
    // A line without '=' never reads, even when its key is known.
    if (!hasValue) return false;
    if (key == "scale" || key == "speed") return RecordFaults::IsNumberField(value);
    if (key == "sprite") {
        const std::vector<std::string> entry = SplitEntry(value);
        // A trailing comma leaves the parent (the root) out.
        return (entry.size() == 5 || entry.size() == 6) && !entry[0].empty() && NumberFields(entry, 1, 5);
    }
    if (key == "light") {
        const std::vector<std::string> entry = SplitEntry(value);
        // A light has exactly eleven fields: a non-empty name, two fields that are not checked,
        // then eight numbers at indices 3 to 10.
        return entry.size() == 11 && !entry[0].empty() && NumberFields(entry, 3, 11);
    }
    if (key == "psystem") {
        const std::vector<std::string> entry = SplitEntry(value);
        // A particle system needs at least six fields. Fields 2 to 5 must be numbers, and fields 1
        // and 6 onward are not checked.
        return entry.size() >= 6 && !entry[0].empty() && NumberFields(entry, 2, 6);
    }
    // The rest are a section's keys.
    if (!inSection) return false;
    // Before the first section header, every key from here on fails.
    if (key == "type" || key == "visible" || key == "shadow" || key == "collision" || key == "flametype")
        return RecordFaults::IsNumberField(value);
    // The caller has already lower-cased the value, so a file name written with ".FX" passes as
    // well.
    if (key == "effectfile") return RecordFaults::IsFileNameField(value) && value.ends_with(".fx");
    if (key == "texturefile1" || key == "texturefile2" || key == "texturefile3" || key == "texturefile4")
        return CPTextureManager::IsTextureName(value);
    if (key == "script" || key == "vertexeffect") return !value.empty();
    // A param reads once its line has an '=', even with an empty value.
    if (key == "param") return true;
    if (key == "animation") {
        // Each item needs a name and a file name, and an empty list fails.
        const std::vector<AnimationItem> items = SplitAnimationList(value);
        for (const AnimationItem& item : items)
            if (item.name.empty() || !RecordFaults::IsFileNameField(item.file)) return false;
        return !items.empty();
    }
    return false;
}

}  // namespace

// Each ';' item yields its first two comma fields as name and file, trimmed. For example, "walk,
// walk.ani; run,run.ani" gives two items. Any text after a second comma is dropped.
std::vector<AnimationItem> SplitAnimationList(const std::string& list)
{
    std::vector<AnimationItem> items;
    CPTokenizer tokens(list, ";", false);
    std::string item;
    while (tokens.NextToken(item)) {
        CPTokenizer pair(item, ",", false);
        // The item is added before its fields are read, so every ';' item counts, including one
        // whose fields are blank.
        AnimationItem& added = items.emplace_back();
        pair.NextToken(added.name);
        pair.NextToken(added.file);
        Trim(added.name);
        Trim(added.file);
    }
    return items;
}

const std::string& EntryField(const std::vector<std::string>& entry, std::size_t index)
{
    static const std::string empty;
    // The static empty string lets the returned reference stay valid when the index is out of
    // range.
    return index < entry.size() ? entry[index] : empty;
}

void ParseModelDescription(std::string_view text, ModelDescription& description, RecordFaults* faults)
{
    CPLineReader lines(text.data(), text.size());
    std::string line;

    // The first line names the mesh, whatever it looks like.
    if (!lines.ReadLine(line)) return;
    {
        // The mesh reference is the text after the first '=', and its case is kept. A first line
        // without '=' leaves meshReference as it was.
        CPTokenizer tokens(line, "=", true);
        std::string first, reference;
        tokens.NextToken(first);
        if (tokens.NextToken(reference)) {
            Trim(reference);
            description.meshReference = reference;
        }
    }

    SectionKeys* section = nullptr;
    while (lines.ReadLine(line)) {
        if (!lines.IsPlainLine()) {
            // A repeated header gives the same name, so its keys merge into the earlier section
            // and later values win.
            section = &description.sections[ToLowerCopy(line)];
            // A section header always counts as a line that reads.
            if (faults) faults->Add(true, line);
            continue;
        }
        CPTokenizer tokens(line, "=", true);
        std::string key, value;
        tokens.NextToken(key);
        tokens.NextToken(value);
        Trim(key);
        Trim(value);
        ToLower(key);
        // Values are lower-cased too, so texture, script and effect names lose their case.
        ToLower(value);
        if (faults) faults->Add(KeyLineReads(key, value, line.find('=') != std::string::npos, section != nullptr), line);

        // Lines are stored whether or not they read. A malformed sprite, light or psystem entry is
        // still kept, in file order.
        if (key == "scale") description.scale = ParseFloat(value);
        else if (key == "speed") description.speed = ParseFloat(value);
        else if (key == "sprite") description.sprites.push_back(SplitEntry(value));
        else if (key == "light") description.lights.push_back(SplitEntry(value));
        else if (key == "psystem") description.particleSystems.push_back(SplitEntry(value));
        else if (section) (*section)[key] = value;
    }
}
