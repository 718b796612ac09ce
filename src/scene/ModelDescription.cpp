#include "scene/ModelDescription.h"

#include "files/CPLineReader.h"
#include "files/CPTokenizer.h"
#include "files/StringUtils.h"

namespace {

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

}  // namespace

const std::string& EntryField(const std::vector<std::string>& entry, std::size_t index)
{
    static const std::string empty;
    return index < entry.size() ? entry[index] : empty;
}

void ParseModelDescription(std::string_view text, ModelDescription& description)
{
    CPLineReader lines(text.data(), text.size());
    std::string line;

    // The first line names the mesh, whatever it looks like.
    if (!lines.ReadLine(line)) return;
    {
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
            section = &description.sections[ToLowerCopy(line)];
            continue;
        }
        CPTokenizer tokens(line, "=", true);
        std::string key, value;
        tokens.NextToken(key);
        tokens.NextToken(value);
        Trim(key);
        Trim(value);
        ToLower(key);
        ToLower(value);

        if (key == "scale") description.scale = ParseFloat(value);
        else if (key == "speed") description.speed = ParseFloat(value);
        else if (key == "sprite") description.sprites.push_back(SplitEntry(value));
        else if (key == "light") description.lights.push_back(SplitEntry(value));
        else if (key == "psystem") description.particleSystems.push_back(SplitEntry(value));
        else if (section) (*section)[key] = value;
    }
}
