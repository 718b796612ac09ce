// The log as the loaders use it: a warning or error about bad data is
// written once however often it recurs, so that a damaged file read every
// frame names itself in one line; the levels the default shows.
#include <gtest/gtest.h>

#include <string>

#include "core/CPLog.h"

namespace {

int Count(const std::string& text, const std::string& line)
{
    int n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

TEST(LogTest, AWarningOrErrorIsWrittenOnceAndEachOtherLineEveryTime)
{
    CPLog log;  // the default: warnings and info, no verbose lines
    const std::string longName(3000, 'x');
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; ++frame) {
        log.Write(kLogWarning, "Data\\ai.dat: the line of the enemy kind \"%s\" is cut short\n", "tankjr");
        log.Write(kLogWarning, "Data\\ai.dat: the line of the enemy kind \"%s\" is cut short\n", "scav");
        log.Write(kLogError, "Data\\Levels\\%s could not be read\n", "nothere.mis");
        // Longer than the log's buffer: still whole, and still once.
        log.Write(kLogWarning, "Data\\Meshes\\%s.rdf names no mesh\n", longName.c_str());
        log.Write(kLogInfo, "Main loop started\n");
        log.Write(kLogVerbose, "Loaded %d models\n", 12);
        LogNoRecords("Data\\logtest.dat");  // through the game's own log
    }
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(out, "Data\\ai.dat: the line of the enemy kind \"tankjr\" is cut short\n"), 1) << out;
    EXPECT_EQ(Count(out, "Data\\ai.dat: the line of the enemy kind \"scav\" is cut short\n"), 1) << out;
    EXPECT_EQ(Count(out, "Data\\Levels\\nothere.mis could not be read\n"), 1) << out;
    EXPECT_EQ(Count(out, "Data\\Meshes\\" + longName + ".rdf names no mesh\n"), 1);
    EXPECT_EQ(Count(out, "Main loop started\n"), 3) << out;
    EXPECT_EQ(Count(out, "Loaded"), 0) << out;
    EXPECT_EQ(Count(out, "Data\\logtest.dat holds no records"), 1) << out;
}

}  // namespace
