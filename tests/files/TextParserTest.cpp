/*
 * Tests the text layer: CPLineReader's comment, blank and section rules; CPTokenizer's splitting
 * and quotes; the StringUtils helpers for trimming, case, number classes and lenient parsing;
 * NameForMessage; and RecordFaults' checks and its one-line report.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/CPLineReader.h"
#include "files/CPTokenizer.h"
#include "files/RecordFaults.h"
#include "files/StringUtils.h"

namespace {

// When plain is given, one "1" or "0" is added per line from IsPlainLine, so a string like "0101"
// records the kind of each line.
std::vector<std::string> Lines(const std::string& text, std::string* plain = nullptr)
{
    CPLineReader reader(text.data(), text.size());
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line)) {
        lines.push_back(line);
        if (plain) *plain += std::to_string(reader.IsPlainLine());
    }
    return lines;
}

using Strings = std::vector<std::string>;

TEST(LineReaderTest, CommentRules)
{
    struct Case {
        std::string text;
        Strings lines;
    };
    // A zero byte ends a line just as a line feed does, and a block comment that never closes
    // swallows the rest.
    const Case cases[] = {
        // A line holding "//" is dropped whole, not cut.
        {"a\nkey = 1 // note\nb", {"a", "b"}},
        {"a\n/* x\ny\nz */ w\nb", {"a", "b"}},
        // Both on one line: dropped, and no block stays open.
        {"a /* x */\nb", {"b"}},
        // "//" never opens a block.
        {"// /*\nb", {"b"}},
        // A "//" line is dropped before it is looked at for "*/".
        {"/*\n// */\nb", {}},
        // Blank lines, blanks and tabs, Windows line ends, no final line feed.
        {"\n  \t \r\n  a \r\nb\t", {"a", "b"}},
        {std::string("a\0b\n", 4), {"a", "b"}},
        {"", {}},
        {"/* never closed\na\nb", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Lines(c.text), c.lines) << c.text;
}

TEST(LineReaderTest, SectionLines)
{
    std::string plain;
    // Lines are trimmed before the brackets are taken off, so " [a b] " becomes the section "a b";
    // a lone "[" stays plain text.
    EXPECT_EQ(Lines("[Weapons]\nname = x\n [a b] \n[\n", &plain), (Strings{"Weapons", "name = x", "a b", "["}));
    EXPECT_EQ(plain, "0101");
    // "[]" becomes empty: the reading stops there.
    EXPECT_EQ(Lines("a\n[]\nb"), Strings{"a"});
}

Strings Fields(const std::string& text, const std::string& delimiter, bool quotes)
{
    CPTokenizer tokenizer(text, delimiter, quotes);
    Strings fields;
    std::string field;
    while (tokenizer.NextToken(field)) fields.push_back(field);
    // The last, failed NextToken leaves field empty.
    EXPECT_TRUE(field.empty());
    return fields;
}

TEST(TokenizerTest, FieldsAndQuotes)
{
    struct Case {
        std::string text, delimiter;
        bool quotes;
        Strings fields;
    };
    // A trailing delimiter gives no last field, but a doubled one gives an empty field. Fields are
    // trimmed, doubled quotes inside quotes stand for one quote, an unclosed quote runs to the
    // end, a delimiter may be several characters, and an empty delimiter keeps the line whole.
    const Case cases[] = {
        {"a;;b", ";", false, {"a", "", "b"}},
        {"a;b;", ";", false, {"a", "b"}},
        {" a , b ", ",", false, {"a", "b"}},
        {"", ",", false, {}},
        {"   ", ",", false, {}},
        {"main t_system \"a b\" c", " ", true, {"main", "t_system", "a b", "c"}},
        {"main t_system \"a b\" c", " ", false, {"main", "t_system", "\"a", "b\"", "c"}},
        {"\"\"\"word\"\"\"", ";", true, {"\"word\""}},
        {"x;\" \";y", ";", true, {"x", " ", "y"}},
        {"\"a;b\";c", ";", true, {"a;b", "c"}},
        {"\"open;b", ";", true, {"open;b"}},
        {"k=v=w", "=", false, {"k", "v", "w"}},
        {"a::b::", "::", false, {"a", "b"}},
        {"a,b", "", false, {"a,b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Fields(c.text, c.delimiter, c.quotes), c.fields) << c.text;
}

TEST(StringUtilsTest, TrimLowerAndClasses)
{
    std::string s = " \t\r\n a b \n";
    Trim(s);
    EXPECT_EQ(s, "a b");
    s = "\t\r\n ";
    Trim(s);
    EXPECT_EQ(s, "");
    s = "Data\\MESHES\\Zz\xC4.RDF";
    ToLower(s);
    // Only ASCII letters change; a byte above 127 stays as it is.
    EXPECT_EQ(s, "data\\meshes\\zz\xC4.rdf");
    EXPECT_TRUE(IsNumber("-1.5"));
    // The empty string counts as a number, but an exponent does not.
    EXPECT_TRUE(IsNumber(""));
    EXPECT_FALSE(IsNumber("1e5"));
    EXPECT_TRUE(IsInteger("-15"));
    EXPECT_FALSE(IsInteger("1.5"));
    // A vertical tab is not a space for IsSpace.
    EXPECT_FALSE(IsSpace('\v'));
}

TEST(StringUtilsTest, LenientNumbers)
{
    struct Case {
        const char* text;
        int asInt;
        float asFloat;
    };
    // ParseInt skips leading blanks, takes a sign and digits, and clamps to the int range
    // (99999999999 gives 2147483647). ParseFloat also takes exponents, overflow gives the largest
    // float and underflow gives 0. "inf", "nan", hex and a sign cut off by a blank all read as 0.
    const Case cases[] = {
        {"42", 42, 42.0f},           {"  -7xyz", -7, -7.0f},    {"+3.75;", 3, 3.75f},
        {"abc", 0, 0.0f},            {"", 0, 0.0f},             {".5", 0, 0.5f},
        {"1e3", 1, 1000.0f},         {"99999999999", 2147483647, 99999999999.0f},
        {"-99999999999", -2147483647 - 1, -99999999999.0f},
        {"inf", 0, 0.0f},            {"nan", 0, 0.0f},          {"1e999", 1, 3.40282347e38f},
        {"1e-999", 1, 0.0f},         {"- 5", 0, 0.0f},          {"0x10", 0, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseInt(c.text), c.asInt) << c.text;
        EXPECT_EQ(ParseFloat(c.text), c.asFloat) << c.text;
    }
    int untouched = 9;
    // On failure the output is left untouched.
    EXPECT_FALSE(ParseLeadingInt("x1", untouched));
    EXPECT_EQ(untouched, 9);
}

}  // namespace

TEST(StringUtilsTest, NamesInMessagesAreCutAtACharacterAndShowNoUnprintableBytes)
{
    const std::string cyrillic = "\xd0\xb6";  // two bytes
    // Names are cut at 64 bytes and marked with "...". The cut never splits a character: 63 x's
    // plus a 2-byte character would end at byte 65, so the character goes, while 62 x's plus it
    // fill exactly 64. Controls and malformed bytes become "?".
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"walker", "walker"},
        {std::string(64, 'x'), std::string(64, 'x')},
        {std::string(100000, 'x'), std::string(64, 'x') + "..."},
        // The 64th byte begins a character: it goes whole.
        {std::string(63, 'x') + cyrillic + "tail", std::string(63, 'x') + "..."},
        {std::string(62, 'x') + cyrillic + "tail", std::string(62, 'x') + cyrillic + "..."},
        {std::string("a\nb\tc\x7f", 6), "a?b?c?"},
        // Random bytes: each byte of no well-formed character is one "?".
        {"\xff\xfe" + cyrillic + "\x80", "??" + cyrillic + "?"},
        {"\xc0\xaf\xed\xa0\x80", "?????"},   // overlong, surrogate
        {"a\xc2\x85" "b", "a??b"},            // a C1 control
        {"tail\xd0", "tail?"},                 // a character cut short
        {std::string(63, 'x') + "\xff\xff", std::string(63, 'x') + "?..."},
    };
    for (const auto& c : cases) EXPECT_EQ(NameForMessage(c.name), c.shown) << c.name.substr(0, 80);
}

TEST(StringUtilsTest, RecordFaultsNameAFileOnceWithItsFirstBadRecord)
{
    EXPECT_TRUE(RecordFaults::IsNumberField("12"));
    EXPECT_TRUE(RecordFaults::IsNumberField("-0.5"));
    EXPECT_TRUE(RecordFaults::IsNumberField("+3."));
    // An optional sign, digits and at most one dot; no blanks or exponent, and a bare sign or dot
    // fails.
    for (const char* notNumber : {"", "-", ".", "1.2.3", "4x", "1e5", " 1"})
        EXPECT_FALSE(RecordFaults::IsNumberField(notNumber)) << notNumber;
    // File names, cut short or not.
    EXPECT_TRUE(RecordFaults::IsFileNameField("bark.tga", 3));
    EXPECT_TRUE(RecordFaults::IsFileNameField("a.b.fx"));
    for (const char* cut : {"", "bark", "bark.", ".tga", "bark.tg"})
        EXPECT_FALSE(RecordFaults::IsFileNameField(cut, 3)) << cut;

    testing::internal::CaptureStderr();
    RecordFaults clean("Data\\clean.dat");
    clean.Add(true, "a;1");
    clean.Report();
    RecordFaults faults("Data\\faults.dat");
    faults.Add(true, "a;1");
    faults.Add(false, std::string("b\x01;x", 4));
    faults.Add(false, "c;y");
    // Both bad records count, and the first is quoted with its control byte shown as "?".
    faults.Report();
    faults.Report();
    const std::string log = testing::internal::GetCapturedStderr();
    // Only one line appears: the clean file reports nothing, and the second Report adds nothing.
    EXPECT_EQ(log, "Data\\faults.dat: 2 of its 3 records do not read (the first: \"b?;x\"); the game takes what it "
                   "can of them\n");
}
