/*
 * Splits the line into fields once, at construction, and answers every later query from that copy.
 * Int, Float and Name all read through Text, so a field past the end reads as the shared empty
 * string.
 */
#include "game/DataFields.h"

#include "files/CPTokenizer.h"
#include "files/RecordFaults.h"
#include "files/StringUtils.h"

DataFields::DataFields(std::string_view line, std::string_view delimiter)
{
    CPTokenizer tokenizer(line, delimiter, true);
    std::string field;
    while (tokenizer.NextToken(field)) m_fields.push_back(field);
}

const std::string& DataFields::Text(std::size_t i) const
{
    // Static, so the reference returned for a missing field outlives the call.
    static const std::string empty;
    return i < m_fields.size() ? m_fields[i] : empty;
}

std::int32_t DataFields::Int(std::size_t i) const
{
    return ParseInt(Text(i));
}

float DataFields::Float(std::size_t i) const
{
    return ParseFloat(Text(i));
}

std::string DataFields::Name(std::size_t i) const
{
    const std::string& name = Text(i);
    return name == "none" ? std::string() : name;
}

bool DataFields::Reads(std::size_t count, std::initializer_list<std::size_t> numbers) const
{
    if (m_fields.size() < count) return false;
    for (std::size_t i : numbers)
        if (!RecordFaults::IsNumberField(Text(i))) return false;
    return true;
}
