/*
 * Checks the file layer from end to end. CPFileWriter builds bytes or saves them, and CPFileReader
 * loads them back from loose files or from game*.dat archives that CPFileSystem mounts. Typed
 * reads move a cursor that stops at the end of the data. Archives come from CPPackBuilder, or from
 * RawArchive when a test needs a damaged directory written by hand. Paths match in any case and
 * with either slash, a loose file beats every archive, and among archives the greatest number
 * wins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "files/CPFileReader.h"
#include "files/CPFileSystem.h"
#include "files/CPFileWriter.h"
#include "files/CPPackBuilder.h"
#include "files/CPScramble.h"
#include "support/ScratchDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads with scrambling off and returns "<failed>" when Load fails, so an empty file and a missing
// one give different results; the HRESULT goes to result when one is asked for.
std::string Load(const std::string& name, HRESULT* result = nullptr)
{
    CPFileReader reader(name, false);
    const HRESULT hr = reader.Load();
    if (result) *result = hr;
    return FAILED(hr) ? "<failed>" : std::string(reader.GetText());
}

// Entries go into the builder in list order, so a test can control which entry's data comes last.
Bytes Pack(std::initializer_list<std::pair<const char*, const char*>> files)
{
    CPPackBuilder builder;
    for (const auto& [path, text] : files) builder.AddFile(path, std::string_view(text));
    return builder.Build();
}

// An archive around a hand-made directory, for damaged ones.
Bytes RawArchive(Bytes directory, const std::string& data = "")
{
    // The empty name means this writer only gathers bytes for GetBytes. The header is the magic
    // and the directory size, written plain, then the directory, then the data.
    CPFileWriter writer("", false);
    writer.WriteInt(static_cast<std::int32_t>(CPFileSystem::kMagic));
    writer.WriteInt(static_cast<std::int32_t>(directory.size()));
    // Only the directory passes through Scramble, starting at offset 0; the data after it is
    // written as given.
    Scramble(directory.data(), directory.size());
    writer.Write(directory.data(), directory.size());
    writer.Write(data.data(), data.size());
    return writer.GetBytes();
}

// Field order of one directory record as these tests hand-craft it: name, offset, size, child
// count.
void Entry(CPFileWriter& w, const std::string& name, std::int32_t offset, std::int32_t size, std::int32_t children)
{
    w.WriteString(name);
    w.WriteInt(offset);
    w.WriteInt(size);
    w.WriteInt(children);
}

class FileReaderTest : public ::testing::Test {
protected:
    // The destructor body runs before dir is destroyed, so the global mount is dropped while its
    // files still exist and never serves the next test.
    ~FileReaderTest() override { CPFileSystem::Unmount(); }
    ScratchDir dir;
};

TEST_F(FileReaderTest, TypedReadsReadBackWhatWasWritten)
{
    CPFileWriter writer("Data\\typed.bin", false);
    writer.WriteInt(7);
    writer.WriteInt(-2);
    const float f = 0.25f;
    writer.Write(&f, 4);
    writer.WriteString("abc");
    writer.WriteString("");
    writer.WriteString(std::string("ab\0cd", 5));
    writer.Write("zz", 0);
    // The writer keeps its bytes in memory until Save, so the folder only has to exist by then;
    // Save does not create folders (see SaveFailureIsReported).
    dir.Write("Data/.keep", "");
    ASSERT_EQ(writer.Save(), S_OK);

    CPFileReader reader("DATA\\TYPED.BIN", false);
    ASSERT_EQ(reader.Load(), S_OK);
    // Ints 4+4, float 4, "abc" as a 4-byte length plus 3, "" as a length alone (4), the 5-byte
    // string 4+5; writing 0 bytes adds nothing: 36 in all.
    EXPECT_EQ(reader.GetDataSize(), 4u + 4 + 4 + 7 + 4 + 9);
    EXPECT_EQ(reader.ReadInt(), 7);
    EXPECT_EQ(reader.ReadInt(), -2);
    EXPECT_EQ(reader.ReadFloat(), 0.25f);
    EXPECT_EQ(reader.ReadString(), "abc");
    const std::size_t before = reader.GetPosition();
    EXPECT_EQ(reader.ReadString(), "");
    // An empty string costs only its length prefix.
    EXPECT_EQ(reader.GetPosition(), before + 4);
    EXPECT_EQ(reader.ReadString(), "ab");  // ends at the zero byte, skips all 5
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_FALSE(reader.IsOverrun());
}

TEST_F(FileReaderTest, ReadsPastTheEndYieldNothing)
{
    dir.Write("short.bin", std::string("\x05\x00\x00\x00" "ab" "\x01", 7));
    CPFileReader reader("short.bin", false);
    ASSERT_EQ(reader.Load(), S_OK);
    EXPECT_EQ(reader.ReadString(), "");  // length 5, only 3 bytes left
    EXPECT_TRUE(reader.IsOverrun());
    // The failed read leaves the cursor at the end (7), not past it.
    EXPECT_EQ(reader.GetPosition(), 7u);
    // Once the reader has overrun, typed reads give zero values.
    EXPECT_EQ(reader.ReadInt(), 0);
    EXPECT_EQ(reader.ReadFloat(), 0.0f);
    char buffer[4] = {1, 1, 1, 1};
    // A short Read fails and zero-fills the buffer instead of leaving its old bytes.
    EXPECT_EQ(reader.Read(buffer, 4), E_FAIL);
    EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));

    // A length near 4 GiB, and a reload onto shorter data under the cursor.
    dir.Write("short.bin", std::string("\xff\xff\xff\xff", 4));
    ASSERT_EQ(reader.Load(), S_OK);
    EXPECT_EQ(reader.ReadInt(), 0);
    EXPECT_TRUE(reader.IsOverrun());
    // A fresh reader starts at 0, so this checks the huge length by itself: it must read as an
    // overrun, not as a string.
    CPFileReader fresh("short.bin", false);
    ASSERT_EQ(fresh.Load(), S_OK);
    EXPECT_EQ(fresh.ReadString(), "");
    EXPECT_TRUE(fresh.IsOverrun());
}

TEST_F(FileReaderTest, ScrambledRoundTrip)
{
    dir.Write("Data/Saves/.keep", "");
    // The true argument turns scrambling on; the lower-case path still lands in the existing
    // Data/Saves folder.
    CPFileWriter writer("data\\saves\\save1.sav", true);
    std::string text(5000, 'q');
    writer.WriteString(text);
    ASSERT_EQ(writer.Save(), S_OK);
    const std::string onDisk = dir.Read("Data/Saves/save1.sav");
    // Both saves give equal bytes, so scrambling carries no state from one save to the next.
    ASSERT_EQ(writer.Save(), S_OK);  // a second save writes the same file
    EXPECT_EQ(dir.Read("Data/Saves/save1.sav"), onDisk);
    // No run of plain 'q' is left on disk, so the text really was scrambled.
    EXPECT_EQ(onDisk.find("qqqq"), std::string::npos);

    CPFileReader scrambled("Data\\Saves\\Save1.sav", true);
    ASSERT_EQ(scrambled.Load(), S_OK);
    EXPECT_EQ(scrambled.ReadString(), text);
    CPFileReader plain("Data\\Saves\\Save1.sav", false);
    ASSERT_EQ(plain.Load(), S_OK);
    // Writer and reader must agree on the flag: read plain, the same file gives other text.
    EXPECT_NE(plain.ReadString(), text);
}

TEST(ScrambleTest, PiecesUnscrambleAsTheWholeDoes)
{
    // The key is 1933 bytes and the fast loop takes fixed pieces: cut the
    // block at every kind of boundary and compare with a byte-wise oracle.
    std::vector<std::uint8_t> plain(3 * 1933 + 777);
    // Since 131 is odd, i*131+7 takes all 256 values in each 256 bytes (7, 138, 13, ...), so a
    // byte undone at the wrong key position shows up.
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 131 + 7);
    std::vector<std::uint8_t> scrambled = plain;
    Scramble(scrambled.data(), scrambled.size());
    std::vector<std::uint8_t> one(1);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // Byte i alone, as a piece starting at i.
        one[0] = scrambled[i];
        // The last argument is the piece's offset in the whole block; unscrambling one byte at its
        // offset is the oracle the pieced runs must match.
        Unscramble(one.data(), 1, i);
        ASSERT_EQ(one[0], plain[i]) << i;
    }
    // The block is 3*1933+777 = 6576 bytes; a cut of 4000 gives one piece that runs past two key
    // lengths and a ragged piece of 2576.
    for (std::size_t cut : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{255}, std::size_t{256},
                            std::size_t{257}, std::size_t{1932}, std::size_t{1933}, std::size_t{4000}}) {
        std::vector<std::uint8_t> bytes = scrambled;
        std::vector<std::uint8_t> copied(bytes.size());
        for (std::size_t at = 0; at < bytes.size(); at += cut) {
            const std::size_t n = std::min(cut, bytes.size() - at);
            Unscramble(bytes.data() + at, n, at);
            // The copy reads scrambled without changing it, which the later cuts and the
            // whole-block check rely on.
            UnscrambleCopy(copied.data() + at, scrambled.data() + at, n, at);
        }
        EXPECT_EQ(bytes, plain) << cut;
        EXPECT_EQ(copied, plain) << cut;
    }
    std::vector<std::uint8_t> whole = scrambled;
    // With no offset, the block counts as starting at 0.
    Unscramble(whole.data(), whole.size());
    EXPECT_EQ(whole, plain);
}

TEST_F(FileReaderTest, SaveFailureIsReported)
{
    dir.Write("Data/Saves/keep", "k");
    CPFileWriter intoMissingFolder("Data\\Missing\\x.dat", false);
    // Data\Missing does not exist, and Save does not create it.
    EXPECT_EQ(intoMissingFolder.Save(), E_FAIL);
    CPFileWriter overFolder("Data\\Saves", false);
    overFolder.WriteInt(1);
    // A path that names an existing folder cannot be saved as a file, and the folder's contents
    // stay as they were.
    EXPECT_EQ(overFolder.Save(), E_FAIL);
    EXPECT_EQ(dir.Read("Data/Saves/keep"), "k");
}

TEST_F(FileReaderTest, LooseFileThenGreatestArchive)
{
    dir.Write("Data/game1.dat", Pack({{"Scripts\\list.dat", "one"}, {"only1.txt", "from 1"}}));
    // Different case and slash from game1's entry, yet the same key; game2 outranks game1.
    dir.Write("Data/game2.dat", Pack({{"Scripts/List.dat", "two"}}));
    // game10 outranks game9 by number, though "game9" sorts after "game10" as text.
    dir.Write("Data/game10.dat", Pack({{"Levels\\a.lvl", "ten"}}));
    dir.Write("Data/game9.dat", Pack({{"Levels\\a.lvl", "nine"}}));
    EXPECT_EQ(CPFileSystem::Mount(), S_OK);

    EXPECT_EQ(Load("Data\\Scripts\\list.dat"), "two");
    EXPECT_EQ(Load("data/SCRIPTS\\LIST.DAT"), "two");
    // A file that only the lower archive holds still serves, so archives merge entry by entry.
    EXPECT_EQ(Load("DATA\\ONLY1.TXT"), "from 1");
    EXPECT_EQ(Load("Data\\Levels\\a.lvl"), "ten");
    HRESULT hr = S_OK;
    EXPECT_EQ(Load("Data\\nowhere.txt", &hr), "<failed>");
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(Load("Data\\Scripts"), "<failed>");  // folders are not files

    // Written after the mount and in other case, the loose file still wins, so lookups check loose
    // files on each load.
    dir.Write("Data/scripts/LIST.dat", "loose");
    EXPECT_EQ(Load("Data\\Scripts\\list.dat"), "loose");
}

TEST_F(FileReaderTest, ArchiveNames)
{
    struct Case {
        const char* name;
        bool isArchive;
        int number;
    };
    // A name counts only with lower-case "game" in front and "dat" at the end; a number that does
    // not read gives 0 ("game.dat", "gamexdat"), and a sign is kept ("game-3.dat").
    const Case cases[] = {
        {"game1.dat", true, 1}, {"game12.dat", true, 12}, {"game.dat", true, 0}, {"gamedat", true, 0},
        {"gamexdat", true, 0},  {"Game5.dat", false, 0},  {"game5.DAT", false, 0}, {"game5.dat.bak", false, 0},
        {"gam.dat", false, 0},  {"game-3.dat", true, -3},
    };
    for (const Case& c : cases) {
        int number = 0;
        EXPECT_EQ(CPFileSystem::ArchiveNumber(c.name, number), c.isArchive) << c.name;
        if (c.isArchive) {
            EXPECT_EQ(number, c.number) << c.name;
        }
    }

    dir.Write("Data/gamedat", Pack({{"a.txt", "zero"}}));
    // Game5.dat is skipped for its capital letter, so gamedat (number 0) is the only archive that
    // serves.
    dir.Write("Data/Game5.dat", Pack({{"a.txt", "upper"}}));
    EXPECT_EQ(CPFileSystem::Mount(), S_OK);
    EXPECT_EQ(Load("Data\\a.txt"), "zero");
}

TEST_F(FileReaderTest, DamagedArchivesFailCleanlyAndOthersServe)
{
    const Bytes good = Pack({{"Sub\\deep.txt", "deep text"}, {"b.txt", "bee"}});

    Bytes wrongMagic = good;
    // Flipping one bit of the first byte breaks the magic.
    wrongMagic[0] ^= 1;
    // 20 bytes keep the header but cut the directory short.
    Bytes truncatedDirectory(good.begin(), good.begin() + 20);
    Bytes hugeDirectory = good;
    // The size is stored little-endian in bytes 4..7, so a high byte of 0x7f claims a directory of
    // at least 0x7f000000 bytes.
    hugeDirectory[7] = 0x7f;

    CPFileWriter nested("", false);
    // 200 records, each claiming one child, nest 200 levels deep.
    for (int i = 0; i < 200; ++i) Entry(nested, "d", -1, 0, 1);
    CPFileWriter manyChildren("", false);
    // A root claims 0x7fffffff children, but only one record follows it.
    Entry(manyChildren, "Data", -1, 0, 0x7fffffff);
    Entry(manyChildren, "x", 0, 1, 0);
    CPFileWriter nameTooLong("", false);
    Entry(nameTooLong, "Data", -1, 0, 1);
    // A name length near 2 GiB, with no name bytes after it.
    nameTooLong.WriteInt(0x7ffffff0);

    const Bytes damaged[] = {wrongMagic,
                             truncatedDirectory,
                             hugeDirectory,
                             RawArchive(nested.GetBytes()),
                             RawArchive(manyChildren.GetBytes(), "x"),
                             RawArchive(nameTooLong.GetBytes()),
                             Bytes{0xC4, 0x27},
                             Bytes{}};
    for (std::size_t i = 0; i < std::size(damaged); ++i) {
        ScratchDir scratch;
        scratch.Write("Data/game1.dat", good);
        scratch.Write("Data/game2.dat", damaged[i]);
        // A damaged game2 makes Mount report E_FAIL, yet the good game1 still serves its files.
        EXPECT_EQ(CPFileSystem::Mount(), E_FAIL) << i;
        EXPECT_EQ(Load("Data\\sub\\deep.txt"), "deep text") << i;
        // Unmounting between cases gives each mount an empty start.
        CPFileSystem::Unmount();
    }
}

TEST_F(FileReaderTest, TruncatedDataDropsOnlyTheEntriesPastTheEnd)
{
    CPPackBuilder builder;
    builder.AddFile("a.txt", std::string_view("first"));
    builder.AddFile("b.txt", std::string(1000, 'b'));
    Bytes archive = builder.Build();
    // b.txt was added last, so cutting 10 bytes leaves a.txt whole and b.txt short.
    archive.resize(archive.size() - 10);
    dir.Write("Data/game1.dat", archive);
    // Named as damaged, with what it lacks.
    testing::internal::CaptureStderr();
    EXPECT_EQ(CPFileSystem::Mount(), E_FAIL);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("The archive Data\\game1.dat is damaged: it is cut short by 10 bytes, and 1 of its files "
                       "are not used"),
              std::string::npos)
        << log;
    EXPECT_EQ(Load("Data\\a.txt"), "first");
    // Only the entry whose data runs past the end is dropped.
    EXPECT_EQ(Load("Data\\b.txt"), "<failed>");
}

TEST_F(FileReaderTest, ArchiveEntriesReadExactly)
{
    // Larger than two of the reader's pieces, with a ragged end.
    std::string binary;
    // i*7 alone repeats every 256 bytes; adding i>>9 shifts the pattern every 512 bytes, so a
    // misplaced piece cannot match by chance.
    for (int i = 0; i < 600001; ++i) binary += static_cast<char>(i * 7 + (i >> 9));
    CPPackBuilder builder;
    builder.AddFile("Meshes/Car/Body.bin", Bytes(binary.begin(), binary.end()));
    builder.AddFile("empty.txt", std::string_view());
    builder.AddFile("small.txt", std::string_view("small"));
    // Save writes outside Data, so the archive is copied in before mounting.
    ASSERT_EQ(builder.Save("game3.dat"), S_OK);
    dir.Write("Data/game3.dat", dir.Read("game3.dat"));
    EXPECT_EQ(CPFileSystem::Mount(), S_OK);
    // In turn, twice: the archive stays open between reads.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Load("data\\meshes\\car\\body.bin"), binary);
        // An empty entry loads as empty text, not as a failure.
        EXPECT_EQ(Load("Data\\empty.txt"), "");
        EXPECT_EQ(Load("Data\\Small.txt"), "small");
    }

    std::vector<std::string> keys;
    CPFileSystem::ForEachEntry([&](const std::string& key) { keys.push_back(key); });
    std::sort(keys.begin(), keys.end());
    // Keys are lower-case, use backslashes and carry the data prefix, even for a name added with
    // forward slashes; folders have no keys. They are sorted because the order is not checked.
    EXPECT_EQ(keys, (std::vector<std::string>{"data\\empty.txt", "data\\meshes\\car\\body.bin", "data\\small.txt"}));
}

}  // namespace
