/*
 * Runs a private Xvfb display for end-to-end tests and drives it with xdotool. The constructor
 * tries display numbers derived from the process id, skips any whose lock names a live process,
 * starts Xvfb and keeps it once its socket appears. The destructor asks the server to end. The
 * window queries and cursor moves run xdotool with DISPLAY set through env. CountScreenPixels
 * counts pixels in a screen grab.
 */
#include "support/Xvfb.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "support/Process.h"
#include "support/ScreenShot.h"

namespace {

// A display is taken while the server named in its lock file lives. A lock
// left by a server that was killed outright is cleared with its socket, or
// the numbers would run out over many runs.
bool DisplayTaken(int number)
{
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    FILE* f = std::fopen(lock.c_str(), "r");
    // With no readable lock, the display counts as taken only if the lock exists but could not be
    // opened.
    if (!f) return access(lock.c_str(), F_OK) == 0;
    long pid = 0;
    const bool read = std::fscanf(f, "%ld", &pid) == 1;
    std::fclose(f);
    // EPERM means the process exists but belongs to another user, so the display is still in use.
    if (read && pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) return true;
    unlink(lock.c_str());
    unlink(("/tmp/.X11-unix/X" + std::to_string(number)).c_str());
    return access(lock.c_str(), F_OK) == 0;
}

}  // namespace

XvfbServer::XvfbServer(int width, int height)
{
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    for (int attempt = 0; attempt < 20 && m_display.empty(); ++attempt) {
        // Numbers fall in 100..899. For example, pid 1000 tries 700 first, then 713, because each
        // attempt adds 13.
        const int number = 100 + (getpid() * 7 + attempt * 13) % 800;
        const std::string display = ":" + std::to_string(number);
        if (DisplayTaken(number)) continue;
        auto server = std::make_unique<TestProcess>(
            std::vector<std::string>{"Xvfb", display, "-screen", "0", screen, "-nolisten", "tcp"}, "");
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        // The server gets up to 100 × 50 ms = 5 s to create its socket; otherwise the next number
        // is tried.
        for (int i = 0; i < 100; ++i) {
            if (access(socket.c_str(), F_OK) == 0) {
                m_server = std::move(server);
                m_display = display;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

XvfbServer::~XvfbServer()
{
    // Asked to end, the server removes its lock and socket itself.
    if (m_server) {
        m_server->Signal(SIGTERM);
        m_server->Wait(5);
    }
}

std::string XvfbServer::WindowGeometry(const std::string& title, int* exitCode) const
{
    return Xdotool({"search", "--sync", "--name", "^" + title + "$", "getwindowgeometry"}, exitCode);
}

std::string XvfbServer::WindowId(const std::string& title) const
{
    int rc = 0;
    const std::string found = Xdotool({"search", "--sync", "--name", "^" + title + "$"}, &rc);
    // Only the first matching window's id is returned.
    return rc == 0 ? found.substr(0, found.find('\n')) : std::string();
}

std::string XvfbServer::Xdotool(std::vector<std::string> args, int* exitCode) const
{
    // env sets DISPLAY only for xdotool, leaving this process's environment alone.
    args.insert(args.begin(), {"env", DisplayEnv(), "xdotool"});
    return RunAndCapture(args, exitCode);
}

void XvfbServer::MoveCursorTo(int x, int y) const
{
    // Four large relative moves pin the cursor at the top left corner whatever its start, so the
    // final relative move lands on (x, y).
    for (int i = 0; i < 4; ++i) {
        Xdotool({"mousemove_relative", "--", "-2000", "-2000"});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Xdotool({"mousemove_relative", "--", std::to_string(x), std::to_string(y)});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

int XvfbServer::CountScreenPixels(std::uint32_t rgb) const
{
    const Screen screen = GrabScreen(*this);
    if (screen.Empty()) {
        std::fprintf(stderr, "xwd: no screen dump\n");
        return -1;
    }
    int count = 0;
    // The mask drops the top byte, so only the RGB bits are compared.
    for (plat::Color c : screen.pixels) count += (c & 0xffffffu) == rgb;
    return count;
}
