/*
 * Creates scores.dat from a default CPGameData's formatted table only when no file opens at that
 * path, so an existing table is kept.
 */
#include "Scores.h"

#include <cstdio>

#include "files/CPFileWriter.h"
#include "game/CPGameData.h"
#include "platform/system/FileSystem.h"

bool WriteDefaultScores(const std::string& dataDir)
{
    const std::string path = dataDir + "/scores.dat";
    // Any file that opens for reading counts as present, whatever it holds.
    if (std::FILE* existing = plat::OpenFile(path, "rb")) {
        std::fclose(existing);
        return true;
    }
    const CPGameData defaults;
    const std::vector<std::uint8_t> bytes = defaults.FormatScores();
    CPFileWriter writer(path, true);
    writer.Write(bytes.data(), bytes.size());
    if (FAILED(writer.Save())) {
        std::fprintf(stderr, "vexgen: %s could not be written\n", path.c_str());
        return false;
    }
    return true;
}
