/*
 * Walks RIFF data held in memory with plat::RiffFile. Descend with FindRiff locates the top RIFF
 * chunk of a given form type, and Descend with FindChunk then searches its subchunks by id. Read
 * takes bytes from the current chunk, and Ascend leaves it before the next search. The tests check
 * that an odd-sized chunk is stepped past with its pad byte, that reads stop at the end of the
 * data, and that foreign, truncated, empty or missing input is not found.
 */
#include <gtest/gtest.h>

#include "platform/codec/RiffFile.h"

namespace {

using plat::MakeFourCC;
using plat::RiffChunk;
using plat::RiffFile;

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// RIFF/WAVE holding an odd-sized "junk" chunk (with its pad byte), "fmt "
// and a "data" chunk that claims 100 bytes but holds 4.
const std::string kFile = std::string("RIFF\x30\0\0\0WAVE", 12) + std::string("junk\x03\0\0\0abc\0", 12) +
                          std::string("fmt \x04\0\0\0FFFF", 12) + std::string("data\x64\0\0\0wxyz", 12);

TEST(RiffFileTest, FindsChunksPastOthersAndTheirPadding)
{
    RiffFile file;
    ASSERT_TRUE(file.OpenMemory(Bytes(kFile)));
    RiffChunk riff;
    riff.formType = MakeFourCC('W', 'A', 'V', 'E');
    ASSERT_TRUE(file.Descend(riff, nullptr, RiffFile::FindRiff));
    // The RIFF chunk's data begins at 8, just past its id and size fields.
    EXPECT_EQ(riff.dataOffset, 8u);
    RiffChunk fmt;
    fmt.id = MakeFourCC('f', 'm', 't', ' ');
    ASSERT_TRUE(file.Descend(fmt, &riff, RiffFile::FindChunk));
    EXPECT_EQ(fmt.size, 4u);
    // The array is zero-filled and larger than the 4 bytes read, so the text is terminated for
    // EXPECT_STREQ.
    char text[8] = {};
    EXPECT_EQ(file.Read(text, 4), 4u);
    EXPECT_STREQ(text, "FFFF");
    ASSERT_TRUE(file.Ascend(fmt));
    RiffChunk data;
    data.id = MakeFourCC('d', 'a', 't', 'a');
    ASSERT_TRUE(file.Descend(data, &riff, RiffFile::FindChunk));
    EXPECT_EQ(data.size, 100u);
    // The chunk claims more than the file holds: the read stops at the end.
    char buffer[100];
    EXPECT_EQ(file.Read(buffer, 100), 4u);
    EXPECT_EQ(file.Read(buffer, 100), 0u);
}

TEST(RiffFileTest, MissingOrForeignChunksAreNotFound)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::uint32_t form;
    };
    // Each case breaks one requirement of the top chunk: the wrong form type, a different leading
    // id, fewer bytes than a whole header, or no bytes at all.
    const Case cases[] = {
        {"other form", kFile, MakeFourCC('A', 'V', 'I', ' ')},
        {"not RIFF", "RIFX" + kFile.substr(4), MakeFourCC('W', 'A', 'V', 'E')},
        {"truncated header", kFile.substr(0, 10), MakeFourCC('W', 'A', 'V', 'E')},
        {"empty", "", MakeFourCC('W', 'A', 'V', 'E')},
    };
    for (const Case& c : cases) {
        RiffFile file;
        // The result of OpenMemory is left unchecked, because only Descend's failure is under
        // test.
        file.OpenMemory(Bytes(c.bytes));
        RiffChunk riff;
        riff.formType = c.form;
        EXPECT_FALSE(file.Descend(riff, nullptr, RiffFile::FindRiff)) << c.what;
    }
    RiffFile file;
    file.OpenMemory(Bytes(kFile));
    RiffChunk riff;
    riff.formType = MakeFourCC('W', 'A', 'V', 'E');
    ASSERT_TRUE(file.Descend(riff, nullptr, RiffFile::FindRiff));
    RiffChunk cue;
    cue.id = MakeFourCC('c', 'u', 'e', ' ');
    // Inside a valid WAVE form, an id that no subchunk carries is not found.
    EXPECT_FALSE(file.Descend(cue, &riff, RiffFile::FindChunk));
}

TEST(RiffFileTest, HugeChunkSizesEndTheWalk)
{
    const std::string bytes = std::string("RIFF\xff\xff\xff\xffWAVE", 12) + std::string("junk\xf0\xff\xff\xff", 8) +
                              std::string("data\x04\0\0\0abcd", 12);
    RiffFile file;
    file.OpenMemory(Bytes(bytes));
    RiffChunk riff;
    riff.formType = MakeFourCC('W', 'A', 'V', 'E');
    ASSERT_TRUE(file.Descend(riff, nullptr, RiffFile::FindRiff));
    RiffChunk data;
    data.id = MakeFourCC('d', 'a', 't', 'a');
    EXPECT_FALSE(file.Descend(data, &riff, RiffFile::FindChunk));
}

TEST(RiffFileTest, AMissingFileDoesNotOpen)
{
    RiffFile file;
    // After a failed Open, the file reports itself closed, and a read yields 0 bytes.
    EXPECT_FALSE(file.Open("/nonexistent/none.wav"));
    EXPECT_FALSE(file.IsOpen());
    char c;
    EXPECT_EQ(file.Read(&c, 1), 0u);
}

}  // namespace
