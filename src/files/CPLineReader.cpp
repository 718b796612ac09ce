#include "files/CPLineReader.h"

#include <cstring>

#include "files/StringUtils.h"

CPLineReader::CPLineReader(const void* bytes, std::size_t count)
    : m_text(static_cast<const char*>(bytes)), m_size(bytes ? count : 0)
{
}

bool CPLineReader::ReadLine(std::string& line)
{
    const bool found = ReadNextLine();
    line = m_line;
    return found;
}

bool CPLineReader::ReadNextLine()
{
    m_line.clear();
    while (true) {
        // Up to a line feed or a zero byte, both consumed and not kept.
        const char* start = m_text + m_position;
        std::size_t n = 0;
        while (m_position + n < m_size && start[n] != '\n' && start[n] != '\0') ++n;
        m_line.assign(start, n);
        m_position += n;
        if (m_position < m_size) ++m_position;

        // In this order, so that "//" never opens a block and a line holding
        // both "/*" and "*/" leaves none open.
        if (m_line.find("//") != std::string::npos) m_line.clear();
        if (m_line.find("/*") != std::string::npos) m_inBlockComment = true;
        if (m_line.find("*/") != std::string::npos) {
            m_inBlockComment = false;
            m_line.clear();
        }
        if (m_inBlockComment) m_line.clear();
        Trim(m_line);
        if (!m_line.empty() || m_position >= m_size) break;
    }
    if (m_line.size() >= 2 && m_line.front() == '[' && m_line.back() == ']') {
        m_line = m_line.substr(1, m_line.size() - 2);
        m_plainLine = false;
    } else {
        m_plainLine = true;
    }
    return !m_line.empty();
}
