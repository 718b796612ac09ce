/*
 * Checks QuoteToken against the reading side. A quoted field placed in a ';'-separated line must
 * pass through CPLineReader and CPTokenizer, with quotes on, and come back whole. Fields that need
 * no quoting stay bare.
 */
#include <gtest/gtest.h>

#include <string>

#include "files/CPLineReader.h"
#include "files/CPTokenizer.h"

namespace {

// What a line of three fields written with QuoteToken reads back as.
std::string ReadBackMiddle(const std::string& field)
{
    // The CRLF ending checks that the line reader drops the carriage return.
    const std::string text = "a;" + QuoteToken(field, ';') + ";b\r\n";
    CPLineReader lines(text.data(), text.size());
    std::string line, a, f, b;
    if (!lines.ReadLine(line)) return "<no line>";
    CPTokenizer fields(line, ";", true);
    fields.NextToken(a);
    fields.NextToken(f);
    fields.NextToken(b);
    // "<split>" means the quoting let the field leak into its neighbours.
    return a == "a" && b == "b" ? f : "<split>";
}

TEST(QuoteTokenTest, PlainFieldsStayAsTheyAre)
{
    for (const char* field : {"Space", "NumPad 7", "/", "*", "", "a/b", "x,y", "a[b]c"})
        EXPECT_EQ(QuoteToken(field, ';'), field);
    EXPECT_EQ(QuoteToken(";", ';'), "\";\"");
    // Quoting wraps the field in double quotes and doubles each quote inside.
    EXPECT_EQ(QuoteToken("say \"hi\"", ';'), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(QuoteToken(",", ','), "\",\"");
}

TEST(QuoteTokenTest, AwkwardFieldsReadBackWhole)
{
    // The line reader drops any line holding "//" or opening a block comment, and reads bracketed
    // lines as sections; the quoted forms of these fields have to get past those rules.
    for (const char* field : {";", "\"", ";;", "a;b", " ", "\"\"", "//", "a//b", "/*", "*/", "/**/",
                              "///", "[", "]", "[x", "x]", "[x]", "/;/", "\";\"", "a \"b\" c"}) {
        EXPECT_EQ(ReadBackMiddle(field), field) << QuoteToken(field, ';');
        // At either end of the line too.
        const std::string text = QuoteToken(field, ';') + ";" + QuoteToken(field, ';') + "\n";
        CPLineReader lines(text.data(), text.size());
        std::string line, first, second;
        ASSERT_TRUE(lines.ReadLine(line)) << text;
        CPTokenizer fields(line, ";", true);
        fields.NextToken(first);
        fields.NextToken(second);
        EXPECT_EQ(first, field) << text;
        EXPECT_EQ(second, field) << text;
    }
}

}  // namespace
