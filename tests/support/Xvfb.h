#pragma once
#include <memory>
#include <string>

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

private:
    std::unique_ptr<TestProcess> m_server;
    std::string m_display;
};
