#pragma once
#include <cstddef>
#include <string>

// Cuts a text into meaningful lines: a line holding "//" is dropped whole,
// so is everything from a line holding "/*" to one holding "*/"; lines are
// trimmed and empty ones skipped; "[name]" is a section line.
class CPLineReader {
public:
    // The bytes are not copied; they must outlive the reader.
    CPLineReader(const void* bytes, std::size_t count);
    virtual ~CPLineReader() = default;

    // The next meaningful line; false when there is none (line empty).
    bool ReadLine(std::string& line);
    bool ReadNextLine();
    const std::string& GetLine() const { return m_line; }
    // 0 when the last line was a section line (brackets removed), else 1.
    int IsPlainLine() const { return m_plainLine ? 1 : 0; }

private:
    const char* m_text;
    std::size_t m_size;
    std::size_t m_position = 0;
    std::string m_line;
    bool m_inBlockComment = false;
    bool m_plainLine = true;
};
