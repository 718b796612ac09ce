#include "support/Xvfb.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/Process.h"

XvfbServer::XvfbServer(int width, int height)
{
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    for (int attempt = 0; attempt < 20 && m_display.empty(); ++attempt) {
        const int number = 100 + (getpid() * 7 + attempt * 13) % 800;
        const std::string display = ":" + std::to_string(number);
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        if (access(lock.c_str(), F_OK) == 0) continue;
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

XvfbServer::~XvfbServer() = default;

std::string XvfbServer::WindowGeometry(const std::string& title, int* exitCode) const
{
    return RunAndCapture(
        {"env", DisplayEnv(), "xdotool", "search", "--sync", "--name", "^" + title + "$", "getwindowgeometry"},
        exitCode);
}
