/*
 * Splits a line into fields one call at a time. The constructor trims the text and finds its first
 * quote. Each NextToken call resumes at m_position: it appends runs of ordinary characters in one
 * go and handles quotes and the delimiter between runs. QuoteToken works the other way: it writes
 * a field so that this reader gives it back whole.
 */
#include "files/CPTokenizer.h"

#include <algorithm>

#include "files/StringUtils.h"

CPTokenizer::CPTokenizer(std::string_view text, std::string_view delimiter, bool quotes)
    : m_text(text), m_delimiter(delimiter), m_quotes(quotes)
{
    Trim(m_text);
    m_nextQuote = m_text.find('"');
}

bool CPTokenizer::NextToken(std::string& field)
{
    field.clear();
    const std::size_t size = m_text.size();
    if (m_position >= size) return false;
    bool inQuote = false;
    while (m_position < size) {
        // The run of ordinary characters up to the next quote or delimiter
        // goes in at once.
        if (m_quotes && m_nextQuote < m_position) m_nextQuote = m_text.find('"', m_position);
        std::size_t stop = m_quotes ? m_nextQuote : std::string::npos;
        // Inside quotes the delimiter is ordinary text, so only the next quote can stop the run.
        if (!inQuote && !m_delimiter.empty()) stop = std::min(stop, m_text.find(m_delimiter, m_position));
        if (stop == std::string::npos) stop = size;
        field.append(m_text, m_position, stop - m_position);
        m_position = stop;
        if (m_position >= size) break;

        if (m_quotes && m_text[m_position] == '"') {
            ++m_position;
            if (!inQuote) {
                inQuote = true;
            } else if (m_position < size && m_text[m_position] == '"') {
                field += '"';  // a doubled quote inside quotes is one quote
                ++m_position;
            } else {
                inQuote = false;
            }
            continue;
        }
        // With delimiter "," the text a,,b gives "a", then an empty field, then "b". After the
        // trailing comma of "a," the position equals the size, so no empty final field follows.
        m_position += m_delimiter.size();  // the delimiter ends the field
        break;
    }
    // A field of exactly one space survives as a value; any other field loses its outer blanks,
    // even blanks that were quoted.
    if (field != " ") Trim(field);
    return true;
}

std::string NextField(CPTokenizer& tokens)
{
    std::string field;
    tokens.NextToken(field);
    return field;
}

std::string QuoteToken(std::string_view field, char delimiter)
{
    const bool plain = field.find_first_of(std::string{delimiter, '"'}) == std::string_view::npos &&
                       field != " " && field.find("//") == std::string_view::npos &&
                       field.find("/*") == std::string_view::npos && field.find("*/") == std::string_view::npos &&
                       !field.starts_with('[') && !field.ends_with(']');
    if (plain) return std::string(field);
    std::string quoted;
    bool open = false;
    char last = 0;
    for (char c : field) {
        // A "/" always goes outside quotes, closing any open quote first. Example: a//b becomes
        // "a"/""/"b", so "//" never appears.
        if (c == '/') {
            if (open) quoted += '"';
            else if (last == '/') quoted += "\"\"";  // an empty quote keeps two "/" apart
            open = false;
            quoted += c;
        } else {
            if (!open) quoted += '"';
            open = true;
            if (c == '"') quoted += '"';
            quoted += c;
        }
        last = c;
    }
    if (open) quoted += '"';
    return quoted;
}
