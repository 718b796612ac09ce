#include "game/DataFields.h"

#include "files/CPTokenizer.h"
#include "files/StringUtils.h"

DataFields::DataFields(std::string_view line, std::string_view delimiter)
{
    CPTokenizer tokenizer(line, delimiter, true);
    std::string field;
    while (tokenizer.NextToken(field)) m_fields.push_back(field);
}

const std::string& DataFields::Text(std::size_t i) const
{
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
