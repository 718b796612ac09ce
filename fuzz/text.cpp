// The line reader and the tokenizer over arbitrary text; the first byte
// picks the delimiter and whether quotes count.
#include <cstdint>
#include <string>

#include "files/CPLineReader.h"
#include "files/CPTokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    static const char* const delimiters[] = {",", ";", " ", "\t", ":", "=", "~", "_", "^", "::"};
    const char* delimiter = delimiters[(data[0] >> 1) % (sizeof delimiters / sizeof delimiters[0])];
    const bool quotes = data[0] & 1;
    CPLineReader lines(data + 1, size - 1);
    std::string line, field;
    while (lines.ReadLine(line)) {
        CPTokenizer tokenizer(line, delimiter, quotes);
        while (tokenizer.NextToken(field)) {
        }
    }
    return 0;
}
