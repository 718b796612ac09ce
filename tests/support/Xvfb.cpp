#include "support/Xvfb.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "support/Process.h"

namespace {

// A display is taken while the server named in its lock file lives. A lock
// left by a server that was killed outright is cleared with its socket, or
// the numbers would run out over many runs.
bool DisplayTaken(int number)
{
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    FILE* f = std::fopen(lock.c_str(), "r");
    if (!f) return access(lock.c_str(), F_OK) == 0;
    long pid = 0;
    const bool read = std::fscanf(f, "%ld", &pid) == 1;
    std::fclose(f);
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
        const int number = 100 + (getpid() * 7 + attempt * 13) % 800;
        const std::string display = ":" + std::to_string(number);
        if (DisplayTaken(number)) continue;
        auto server = std::make_unique<TestProcess>(
            std::vector<std::string>{"Xvfb", display, "-screen", "0", screen, "-nolisten", "tcp"}, "");
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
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
    return RunAndCapture(
        {"env", DisplayEnv(), "xdotool", "search", "--sync", "--name", "^" + title + "$", "getwindowgeometry"},
        exitCode);
}

namespace {

std::uint32_t BigEndian(const std::vector<unsigned char>& b, std::size_t at)
{
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

}  // namespace

int XvfbServer::CountScreenPixels(std::uint32_t rgb) const
{
    int rc = 0;
    const std::string dump = RunAndCapture({"env", DisplayEnv(), "xwd", "-root", "-silent"}, &rc);
    const std::vector<unsigned char> b(dump.begin(), dump.end());
    if (rc != 0 || b.size() < 100) {
        std::fprintf(stderr, "xwd: exit %d, %zu bytes\n", rc, b.size());
        return -1;
    }
    const std::uint32_t headerSize = BigEndian(b, 0), width = BigEndian(b, 16), height = BigEndian(b, 20);
    const std::uint32_t bitsPerPixel = BigEndian(b, 44), bytesPerLine = BigEndian(b, 48), colours = BigEndian(b, 76);
    const std::size_t start = headerSize + colours * 12;
    if ((bitsPerPixel != 32 && bitsPerPixel != 24) || b.size() < start + std::size_t(bytesPerLine) * height) {
        std::fprintf(stderr, "xwd: %u bits, %zu bytes\n", bitsPerPixel, b.size());
        return -1;
    }
    const unsigned char red = (rgb >> 16) & 0xff, green = (rgb >> 8) & 0xff, blue = rgb & 0xff;
    int count = 0;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t px = 0; px < width; ++px) {
            const unsigned char* p = &b[start + y * bytesPerLine + px * (bitsPerPixel / 8)];
            // Little-endian dumps: blue, green, red.
            if (p[0] == blue && p[1] == green && p[2] == red) ++count;
        }
    return count;
}
