/*
 * Ties a scratch game folder, which is also the working folder while it lives, to an optional
 * private X server and the started TestProcess. Start builds the environment: log level unset,
 * then the display's entries, then the caller's, all through GameEnvironment. The other methods
 * forward to the process and answer false, -1 or empty before Start. CopyProgram changes which
 * program a later Start runs.
 */
#include "support/RunningGame.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

RunningGame::RunningGame(Display display, Content content)
    : m_display(display), m_program(kProgram)
{
    if (display == Display::X) m_x = std::make_unique<XvfbServer>();
    // Shipped content is the whole Data as one folder link; Own leaves no Data at all, so LinkData
    // or Write may make one.
    if (content == Content::Shipped) fs::create_directory_symlink(kGameDir + "/Data", m_folder.Path() + "/Data");
}

// Members go in reverse order: the process (and so the game) first, then the folder, and the X
// server last.
RunningGame::~RunningGame() = default;

void RunningGame::LinkData(const std::vector<std::string>& open) const
{
    m_folder.LinkFolder(kGameDir + "/Data", "Data", open);
}

std::string RunningGame::CopyProgram(const std::string& folder)
{
    // The default folder "." gives <game folder>/./vexmoor.
    const fs::path target = fs::path(m_folder.Path()) / folder / "vexmoor";
    fs::create_directories(target.parent_path());
    std::error_code ec;
    // A hard link avoids copying the bytes; when linking fails, for instance across file systems,
    // the file is copied whole.
    fs::create_hard_link(kProgram, target, ec);
    if (ec) fs::copy_file(kProgram, target);
    m_program = target.string();
    return m_program;
}

void RunningGame::Start(const std::vector<std::string>& env, const std::string& workingDir)
{
    // A log level set for the test run must not change what the game says.
    std::vector<std::string> all = {"-VEXMOOR_LOG"};
    // The caller's env is appended after these entries and so overrides them.
    switch (m_display) {
    case Display::Offscreen:
        all.push_back("SDL_VIDEODRIVER=offscreen");
        break;
    case Display::X:
        // The private server's DISPLAY, with the driver and Wayland unset so that SDL falls to X.
        all.insert(all.end(), {m_x->DisplayEnv(), "-SDL_VIDEODRIVER", "-WAYLAND_DISPLAY"});
        break;
    case Display::None:
        all.insert(all.end(), {"-SDL_VIDEODRIVER", "-DISPLAY", "-WAYLAND_DISPLAY"});
        break;
    }
    all.insert(all.end(), env.begin(), env.end());
    // An empty workingDir runs the game in its own folder.
    m_process = std::make_unique<TestProcess>(std::vector<std::string>{m_program},
                                              workingDir.empty() ? m_folder.Path() : workingDir,
                                              GameEnvironment(all));
}

bool RunningGame::WaitFor(const std::string& text, double timeoutSeconds)
{
    // False before Start.
    return m_process && m_process->WaitForOutput(text, timeoutSeconds);
}

bool RunningGame::WaitUntil(const std::function<bool()>& done, double timeoutSeconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        // Output() reads the pipe, so the game never blocks on writing while the test waits.
        if (m_process) m_process->Output();
        usleep(100000);
    }
    return true;
}

void RunningGame::Signal(int signal)
{
    if (m_process) m_process->Signal(signal);
}

int RunningGame::Wait(double timeoutSeconds)
{
    return m_process ? m_process->Wait(timeoutSeconds) : -1;
}

int RunningGame::Stop(int signal, double timeoutSeconds)
{
    Signal(signal);
    return Wait(timeoutSeconds);
}

std::string RunningGame::Output()
{
    return m_process ? m_process->Output() : std::string();
}

int RunningGame::Pid() const
{
    // -1 before Start.
    return m_process ? m_process->Pid() : -1;
}
