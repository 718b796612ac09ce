/*
 * Checks the layer that maps game paths, written with either slash and in any case, onto a
 * case-sensitive file system. Each test works inside a ScratchDir, and relative paths are looked
 * up there, as the expected results show. Path resolution matches every component without regard
 * to case; opening, writing, folder creation and wildcard search resolve their paths that way, a
 * failed write must leave the old file and no temporary, and clean-up removes only leftovers of
 * ended processes.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/system/FileSystem.h"
#include "support/ScratchDir.h"

namespace {

std::string ReadThrough(const std::string& path)
{
    std::FILE* f = plat::OpenFile(path, "rb");
    if (!f) return "<none>";
    std::string text;
    char buffer[256];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

TEST(FileSystemTest, ResolvesEachComponentWithoutRegardToCaseOrSeparator)
{
    ScratchDir dir;
    dir.Write("Data/Scripts/List.dat", "x");
    struct Case {
        const char* asked;
        const char* resolved;
    };
    // Backslash and slash both separate, repeats collapse, and a trailing separator survives as
    // '/'; once a component is not found, it and every one after it keep the asked case, so in
    // data\new\Data\x the second Data is never matched.
    const Case cases[] = {
        {"Data\\Scripts\\List.dat", "Data/Scripts/List.dat"},
        {"data\\scripts\\list.dat", "Data/Scripts/List.dat"},
        {"DATA/SCRIPTS/LIST.DAT", "Data/Scripts/List.dat"},
        {"data\\scripts/", "Data/Scripts/"},
        {"data//scripts\\\\list.dat", "Data/Scripts/List.dat"},
        // A new name keeps the program's case, and so does all after it.
        {"data\\Saves\\Save1.sav", "Data/Saves/Save1.sav"},
        {"data\\new\\Data\\x", "Data/new/Data/x"},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::ResolvePath(c.asked), c.resolved) << c.asked;
    EXPECT_EQ(plat::ResolvePath(dir.Path() + "\\data\\scripts"), dir.Path() + "/Data/Scripts");
}

TEST(FileSystemTest, ExactNameWinsThenByteOrder)
{
    ScratchDir dir;
    dir.Write("abc", "lower");
    dir.Write("ABC", "upper");
    dir.Write("aBC", "mixed");
    // The names differ only in case: an exact match wins, and Abc, matching none exactly, takes
    // the first in byte order, ABC, since 'A' (0x41) sorts before 'a' (0x61).
    EXPECT_EQ(plat::ResolvePath("abc"), "abc");
    EXPECT_EQ(plat::ResolvePath("aBC"), "aBC");
    EXPECT_EQ(plat::ResolvePath("Abc"), "ABC");
}

TEST(FileSystemTest, WrittenNameIsReadInAnyCase)
{
    ScratchDir dir;
    ASSERT_TRUE(plat::WriteFileReplacing("Actions.cfg", "one", 3));
    EXPECT_EQ(ReadThrough("actions.cfg"), "one");
    // Writing again under another case replaces the same file.
    ASSERT_TRUE(plat::WriteFileReplacing("ACTIONS.CFG", "two", 3));
    // The second write goes to the existing Actions.cfg under its own name, so one file remains.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"Actions.cfg"});
    EXPECT_EQ(dir.Read("Actions.cfg"), "two");
}

TEST(FileSystemTest, OpenFileReadsRegularFilesOnly)
{
    ScratchDir dir;
    dir.Write("Data/x.txt", "x");
    // A folder is not opened, nor a missing file.
    EXPECT_EQ(plat::OpenFile("data", "rb"), nullptr);
    EXPECT_EQ(plat::OpenFile("data\\missing.txt", "rb"), nullptr);
    EXPECT_EQ(ReadThrough("DATA\\X.TXT"), "x");
}

TEST(FileSystemTest, FailedWriteLeavesTheOldFileWhole)
{
    ScratchDir dir;
    dir.Write("config.cfg", "old contents");
    const std::string big(1 << 20, 'n');

    // A full disk: writes beyond the size limit fail.
    rlimit saved{};
    // The soft size limit drops to 4096 bytes so the 1 MiB write fails, and SIGXFSZ is ignored so
    // going past it returns an error instead of ending the process; both are restored before the
    // checks.
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = plat::WriteFileReplacing("config.cfg", big.data(), big.size());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_EQ(dir.Read("config.cfg"), "old contents");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"config.cfg"});  // no temporary left behind
}

TEST(FileSystemTest, WriteFailsWithoutItsFolderOrOverAFolder)
{
    ScratchDir dir;
    dir.Write("Data/Saves/keep", "k");
    EXPECT_FALSE(plat::WriteFileReplacing("Missing\\file.txt", "x", 1));
    // This path resolves to the existing Data/Saves folder, so the write fails and the folder's
    // file is untouched.
    EXPECT_FALSE(plat::WriteFileReplacing("data\\saves", "x", 1));
    EXPECT_EQ(dir.Read("Data/Saves/keep"), "k");
    EXPECT_EQ(dir.List("Data"), std::vector<std::string>{"Saves"});
}

TEST(FileSystemTest, MakeFolderFindsOrMakesTheFolderInAnyCase)
{
    ScratchDir dir;
    dir.Write("Data/file", "f");
    EXPECT_TRUE(plat::MakeFolder("DATA\\Saves"));
    EXPECT_TRUE(plat::MakeFolder("data\\saves\\"));  // there already, under another case
    // Only one Saves folder exists after both calls.
    EXPECT_EQ(dir.List("Data"), (std::vector<std::string>{"Saves", "file"}));
    EXPECT_FALSE(plat::MakeFolder("data\\file"));  // a file stands there
    EXPECT_FALSE(plat::MakeFolder("missing\\saves"));  // its parent is missing
    EXPECT_FALSE(plat::MakeFolder(""));
}

TEST(FileSystemTest, FindFilesMatchesWildcardsInSortedOrder)
{
    ScratchDir dir;
    for (const char* name : {"Data/game2.dat", "Data/b.rdf", "Data/A.RDF", "Data/game10.dat", "Data/Meshes/m"})
        dir.Write(name, "");
    std::vector<plat::FindData> found;
    auto names = [&] {
        std::string joined;
        for (const auto& f : found) joined += f.name + (f.isFolder ? "/ " : " ");
        return joined;
    };
    ASSERT_TRUE(plat::FindFiles("data\\*", found));
    // Order ignores case and compares character by character, so game10 precedes game2; folders
    // are flagged.
    EXPECT_EQ(names(), "A.RDF b.rdf game10.dat game2.dat Meshes/ ");
    ASSERT_TRUE(plat::FindFiles("DATA/*.*", found));
    // *.* also matches Meshes, which has no dot, so all five entries come back.
    EXPECT_EQ(found.size(), 5u);
    ASSERT_TRUE(plat::FindFiles("Data\\*.rdf", found));
    EXPECT_EQ(names(), "A.RDF b.rdf ");
    ASSERT_TRUE(plat::FindFiles("data\\game?.dat", found));
    // ? stands for exactly one character, leaving out game10.dat.
    EXPECT_EQ(names(), "game2.dat ");
    ASSERT_TRUE(plat::FindFiles("data\\B.RDF", found));
    EXPECT_EQ(names(), "b.rdf ");
    // No match, or a missing folder, returns false, and the last call leaves found empty.
    EXPECT_FALSE(plat::FindFiles("data\\*.lvl", found));
    EXPECT_FALSE(plat::FindFiles("nowhere\\*", found));
    EXPECT_TRUE(found.empty());
}

// A write cut short leaves ".<name>.tmp-<pid>-<n>" behind; at start the
// game removes those of copies that have ended, in the folder it is given
// (in any case), and nothing else: not this copy's nor another running
// copy's writes, nor a name of that form that is not a plain file, nor a
// name only like it.
TEST(FileSystemTest, LeftoversOfEndedWritesAreRemovedAndNothingElse)
{
    // The child exits at once and is reaped, so its pid names an ended process; this process and
    // its parent stand for running copies.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone), self = std::to_string(getpid()),
                      other = std::to_string(getppid());
    ScratchDir dir;
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {".config.cfg.tmp-" + dead + "-0", true},
        {".scores.dat.tmp-" + dead + "-12", true},
        {".save3.sav.tmp-" + dead + "-7", true},
        {".config.cfg.tmp-" + self + "-1", false},   // this copy's own
        {".config.cfg.tmp-" + other + "-1", false},  // a copy still running
        {"notes.tmp-" + dead + "-2", false},         // no leading dot
        {".tmp-" + dead + "-2", false},              // no name
        {".a.tmp-" + dead, false},                   // no number
        {".a.tmp-" + dead + "-", false},
        {".a.tmp-" + dead + "-2-3", false},
        {".a.tmp-" + dead + "-2x", false},
        {".a.tmp--2", false},
        {".a.tmp-" + dead + "-2.bak", false},
    };
    for (const auto& c : cases) dir.Write("Data/Saves/" + c.name, "half a file");
    dir.Write("Data/Saves/save3.sav", "a save");
    ASSERT_TRUE(plat::MakeFolder("Data/Saves/.folder.tmp-" + dead + "-4"));
    ASSERT_EQ(symlink("save3.sav", (dir.Path() + "/Data/Saves/.link.tmp-" + dead + "-5").c_str()), 0);

    // Only the three well-formed names with the ended pid go; the folder and the link of that form
    // stay, not being plain files.
    EXPECT_EQ(plat::RemoveStaleTemporaryFiles("data\\saves"), 3);
    for (const auto& c : cases) EXPECT_EQ(dir.Exists("Data/Saves/" + c.name), !c.removed) << c.name;
    EXPECT_EQ(dir.Read("Data/Saves/save3.sav"), "a save");
    EXPECT_TRUE(dir.Exists("Data/Saves/.folder.tmp-" + dead + "-4"));
    // Left: the cases less the three removed, plus save3.sav, the folder and the link.
    EXPECT_EQ(dir.List("Data/Saves").size(), std::size(cases) - 3 + 3);
    // Nothing there: nothing removed, and no folder at all is no failure.
    EXPECT_EQ(plat::RemoveStaleTemporaryFiles("Data\\Saves"), 0);
    EXPECT_EQ(plat::RemoveStaleTemporaryFiles("Nowhere"), 0);
}

}  // namespace
