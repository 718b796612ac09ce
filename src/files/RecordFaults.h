#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The lines of one data file that do not read as its records (a field
// missing, a number that is none), counted while the file is read and
// named in one warning at the end with the first of them: a damaged file
// is named once, however many of its lines are garbage. A correct file
// says nothing.
class RecordFaults {
public:
    explicit RecordFaults(std::string fileName) : m_fileName(std::move(fileName)) {}

    // One record read; reads: whether its fields read as they should. A
    // line holding control bytes (a tab aside) does not read either.
    void Add(bool reads, std::string_view line);
    // Writes the warning when some record did not read; once.
    void Report();

    // A field that must hold a number: not empty, digits with at most a
    // sign and a point.
    static bool IsNumberField(std::string_view field);
    // A field that must name a file: a name, a point and an extension (of
    // extensionLength characters, when not 0).
    static bool IsFileNameField(std::string_view field, std::size_t extensionLength = 0);
    // No control bytes (a tab aside): random bytes are never text.
    static bool IsText(std::string_view line);

private:
    std::string m_fileName;
    std::size_t m_records = 0;
    std::size_t m_faults = 0;
    std::string m_first;
    bool m_reported = false;
};
