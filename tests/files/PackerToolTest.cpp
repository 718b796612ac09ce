/*
 * Runs the vexpack tool as a separate process on a scratch source folder. The test checks its exit
 * codes: 1 when the output folder is missing, 0 on success, 2 for wrong arguments. It then checks
 * that repeat runs give the same bytes and that CPFileSystem mounts the result and reads every
 * file back, in any case.
 */
#include <gtest/gtest.h>

#include "files/CPFileReader.h"
#include "files/CPFileSystem.h"
#include "support/Process.h"
#include "support/ScratchDir.h"

namespace {

// The tool's path comes from the build directory macro given at compile time.
const std::string kPacker = std::string(VEXMOOR_BINARY_DIR) + "/tools/vexpack";

TEST(PackerToolTest, PacksAFolderThatTheMountReads)
{
    ScratchDir dir;
    dir.Write("src/Scripts/list.dat", "main t_system\n");
    dir.Write("src/Meshes/Car/body.rdf", std::string("\0\1\2binary", 9));
    dir.Write("src/empty.txt", "");
    int rc = -1;
    const std::string out = RunAndCapture({kPacker, dir.Path() + "/Data/game4.dat", dir.Path() + "/src"}, &rc);
    ASSERT_EQ(rc, 1) << out;  // no Data folder yet: nothing is written
    dir.Write("Data/.keep", "");
    // Once Data exists, the same command succeeds.
    RunAndCapture({kPacker, dir.Path() + "/Data/game4.dat", dir.Path() + "/src"}, &rc);
    ASSERT_EQ(rc, 0);
    const std::string first = dir.Read("Data/game4.dat");
    RunAndCapture({kPacker, dir.Path() + "/Data/game4.dat", dir.Path() + "/src"}, &rc);
    EXPECT_EQ(dir.Read("Data/game4.dat"), first);  // the same folder gives the same archive

    // The Data folder now holds only game4.dat, so every lookup below comes from that archive.
    EXPECT_EQ(CPFileSystem::Mount(), S_OK);
    for (const auto& [path, text] : {std::pair<std::string, std::string>{"Data\\Scripts\\list.dat", "main t_system\n"},
                                     {"data\\meshes\\car\\BODY.RDF", std::string("\0\1\2binary", 9)},
                                     {"Data\\empty.txt", ""}}) {
        CPFileReader reader(path, false);
        ASSERT_EQ(reader.Load(), S_OK) << path;
        EXPECT_EQ(reader.GetText(), text) << path;
    }
    CPFileSystem::Unmount();
    RunAndCapture({kPacker, "only-one-argument"}, &rc);
    // A wrong argument count exits with 2, apart from the 1 of a failed write.
    EXPECT_EQ(rc, 2);
}

}  // namespace
