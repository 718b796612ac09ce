/*
 * Links the built game's Data into folder/Data entry by entry: whole entries as links, and each
 * folder named in openFolders made afresh with a link to each of its files, so a test may replace
 * single files. ReadWholeFile copies a file's whole stream buffer into a string.
 */
#include "support/ShippedData.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

void LinkShippedData(const std::string& folder, const std::vector<std::string>& openFolders)
{
    const fs::path shipped = fs::path(VEXMOOR_GAME_DIR) / "Data";
    const fs::path data = fs::path(folder) / "Data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(shipped)) {
        const fs::path name = entry.path().filename();
        // Names not in openFolders become one link each, whole subfolders included.
        if (std::find(openFolders.begin(), openFolders.end(), name.string()) == openFolders.end()) {
            fs::create_symlink(entry.path(), data / name);
            continue;
        }
        fs::create_directories(data / name);
        for (const fs::directory_entry& file : fs::directory_iterator(entry.path()))
            fs::create_symlink(file.path(), data / name / file.path().filename());
    }
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened inserts nothing, so the text comes back empty.
    text << file.rdbuf();
    return text.str();
}
