#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The fields of one line of a game data file, split at a delimiter with
// double quotes honoured. A field the line lacks reads as the empty text
// or 0; numbers are read leniently (0 where no number stands).
class DataFields {
public:
    DataFields(std::string_view line, std::string_view delimiter);

    std::size_t Count() const { return m_fields.size(); }
    const std::string& Text(std::size_t i) const;
    std::int32_t Int(std::size_t i) const;
    float Float(std::size_t i) const;
    // A name field: "none" stands for an empty slot.
    std::string Name(std::size_t i) const;
    // Whether the line reads as a record: at least count fields, and a
    // number in each field of numbers.
    bool Reads(std::size_t count, std::initializer_list<std::size_t> numbers) const;

private:
    std::vector<std::string> m_fields;
};

// Calls f with every meaningful line of a text file's bytes (comments and
// blank lines dropped, lines trimmed).
template <class F>
void ForEachDataLine(std::string_view text, F&& f);

#include "files/CPLineReader.h"

template <class F>
void ForEachDataLine(std::string_view text, F&& f)
{
    CPLineReader lines(text.data(), text.size());
    std::string line;
    while (lines.ReadLine(line)) f(line);
}
