#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TestProcess;

// A private X server for end-to-end tests that send input or take
// screenshots. Available() is false when it could not start.
class XvfbServer {
public:
    explicit XvfbServer(int width = 1280, int height = 1024);
    ~XvfbServer();

    bool Available() const { return !m_display.empty(); }
    // ":N", to be set as DISPLAY.
    const std::string& Display() const { return m_display; }
    std::string DisplayEnv() const { return "DISPLAY=" + m_display; }

    // xdotool's report on the window titled exactly title, waiting for it
    // to appear ("Geometry: WxH" among its lines); exitCode as xdotool's.
    std::string WindowGeometry(const std::string& title, int* exitCode) const;

    // The id of the window titled exactly title, waiting for it to appear;
    // empty when xdotool finds none.
    std::string WindowId(const std::string& title) const;

    // Runs xdotool on this display with args; its output, and its exit code
    // in exitCode.
    std::string Xdotool(std::vector<std::string> args, int* exitCode = nullptr) const;

    // The game's cursor follows the mouse's motion, not the pointer: pushed
    // against the top left corner, then moved by (x, y), it stands at (x, y).
    void MoveCursorTo(int x, int y) const;

    // Pixels of the whole screen of exactly this colour (0xRRGGBB), from an
    // xwd dump of the root window; -1 when it could not be taken.
    int CountScreenPixels(std::uint32_t rgb) const;

private:
    std::unique_ptr<TestProcess> m_server;
    std::string m_display;
};
