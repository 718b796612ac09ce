#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Splits one line into fields at a delimiter, optionally honouring double
// quotes ("" inside quotes is one quote). Consecutive delimiters give empty
// fields; a delimiter at the very end gives no final empty field; fields
// are trimmed unless they are exactly one space.
class CPTokenizer {
public:
    // A delimiter of several characters matches as a whole sequence; an
    // empty one never splits.
    CPTokenizer(std::string_view text, std::string_view delimiter, bool quotes);
    virtual ~CPTokenizer() = default;

    // The next field; false when no text is left (field empty).
    bool NextToken(std::string& field);

private:
    std::string m_text;
    std::string m_delimiter;
    std::size_t m_position = 0;
    std::size_t m_nextQuote = 0;  // where the next quote is, once looked up
    bool m_quotes;
};

// The next field of tokens, empty when no text is left.
std::string NextField(CPTokenizer& tokens);

// A field written so that a tokenizer with quotes, after the line reader,
// gives it back whole: as it is when nothing in it needs care, else in
// double quotes (a quote inside doubled) with every "/" left outside them,
// so that no comment marker can form and no line looks like a section.
std::string QuoteToken(std::string_view field, char delimiter);
