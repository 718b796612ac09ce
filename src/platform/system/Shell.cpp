/*
 * Starts xdg-open through posix_spawnp, which searches PATH, after checking the address is http or
 * https. The child process is not waited for.
 */
#include "platform/system/Shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

#include "platform/system/PlatformLog.h"

extern char** environ;

namespace plat {

bool OpenWebPage(const std::string& address)
{
    const bool web = address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
    // An embedded NUL would cut the argument short of the checked text.
    if (!web || address.find('\0') != std::string::npos) return false;

    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (rc != 0) {
        LOG_PLATFORM_ERROR("posix_spawnp(xdg-open)", std::strerror(rc));
        return false;
    }
    return true;
}

}  // namespace plat
