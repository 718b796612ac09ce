/*
 * Counts the records of one file and those that fail to read. It keeps the first failing line,
 * made fit for a message, and writes one warning the first time Report runs after a fault. The
 * static checks judge single fields for the callers.
 */
#include "files/RecordFaults.h"

#include "core/CPLog.h"
#include "files/StringUtils.h"

void RecordFaults::Add(bool reads, std::string_view line)
{
    ++m_records;
    if (reads && IsText(line)) return;
    // The post-increment lets only the first fault store its line.
    if (m_faults++ == 0) m_first = NameForMessage(line);
}

void RecordFaults::Report()
{
    if (m_reported || m_faults == 0) return;
    m_reported = true;
    GetLog()->Write(kLogWarning,
                    "%s: %zu of its %zu records do not read (the first: \"%s\"); the game takes what it can of "
                    "them\n",
                    m_fileName.c_str(), m_faults, m_records, m_first.c_str());
}

bool RecordFaults::IsText(std::string_view line)
{
    for (char c : line)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) return false;
    return true;
}

bool RecordFaults::IsNumberField(std::string_view field)
{
    // After an optional sign: "-3.5" passes, "+." fails for want of a digit, and "1.2.3" fails at
    // the second point.
    if (!field.empty() && (field[0] == '-' || field[0] == '+')) field.remove_prefix(1);
    bool digit = false, point = false;
    for (char c : field) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c == '.' && !point) point = true;
        else return false;
    }
    return digit;
}

bool RecordFaults::IsFileNameField(std::string_view field, std::size_t extensionLength)
{
    const std::size_t point = field.rfind('.');
    // A point at either end leaves no name or no extension, so ".txt" and "a." both fail.
    if (point == std::string_view::npos || point == 0 || point + 1 >= field.size()) return false;
    return extensionLength == 0 || field.size() - point - 1 == extensionLength;
}
