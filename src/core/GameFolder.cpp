/*
 * The working folder is tried first, then the executable's folder.
 */
#include "core/GameFolder.h"

#include <string>

#include "core/CPLog.h"
#include "platform/system/FileSystem.h"

bool EnterGameFolder()
{
    if (plat::IsFolderExactly("Data")) return true;
    const std::string own = plat::ExecutableFolder();
    // The folder is changed only after Data is found there, so a failed check leaves the working
    // folder as it was.
    if (!own.empty() && plat::IsFolderExactly(own + "/Data") && plat::SetWorkingFolder(own)) {
        GetLog()->Write(kLogVerbose, "The working folder has no Data; the game runs in the program's folder\n");
        return true;
    }
    GetLog()->Write(kLogError,
                    "No game folder: neither the working folder nor the program's folder holds a Data folder. "
                    "Start the game in its folder (build/game)\n");
    return false;
}
