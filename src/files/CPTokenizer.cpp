#include "files/CPTokenizer.h"

#include "files/StringUtils.h"

CPTokenizer::CPTokenizer(std::string_view text, std::string_view delimiter, bool quotes)
    : m_text(text), m_delimiter(delimiter), m_quotes(quotes)
{
    Trim(m_text);
}

bool CPTokenizer::NextToken(std::string& field)
{
    field.clear();
    if (m_position >= m_text.size()) return false;
    bool inQuote = false;
    while (m_position < m_text.size()) {
        const char c = m_text[m_position];
        if (c == '"' && m_quotes) {
            ++m_position;
            if (!inQuote) {
                inQuote = true;
            } else if (m_position < m_text.size() && m_text[m_position] == '"') {
                field += '"';
                ++m_position;
            } else {
                inQuote = false;
            }
        } else if (!inQuote && !m_delimiter.empty() &&
                   m_text.compare(m_position, m_delimiter.size(), m_delimiter) == 0) {
            m_position += m_delimiter.size();
            break;
        } else {
            field += c;
            ++m_position;
        }
    }
    if (field != " ") Trim(field);
    return true;
}
