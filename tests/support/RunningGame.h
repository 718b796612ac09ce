#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/GameDir.h"
#include "support/Process.h"
#include "support/ScratchDir.h"
#include "support/Xvfb.h"

// The real program for end-to-end tests: a scratch game folder with config
// files, a display, start, wait and stop. Output, exit code and the files
// left behind are the test's to check.
class RunningGame {
public:
    // Where the window goes: SDL's offscreen driver asked for by name, a
    // private X server, or nowhere (no display, no driver asked for).
    enum class Display { Offscreen, X, None };
    // The game folder's Data: the built game's (linked in), or the test's
    // own, written with Write("Data/...").
    enum class Content { Shipped, Own };

    explicit RunningGame(Display display = Display::Offscreen, Content content = Content::Shipped);
    ~RunningGame();
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;

    // False (the test should skip) when an X server was asked for and could not start.
    bool Available() const { return m_display != Display::X || (m_x && m_x->Available()); }
    // The X server (Display::X only).
    const XvfbServer& X() const { return *m_x; }

    const std::string& Folder() const { return m_folder.Path(); }
    void Write(const std::string& path, const std::string& bytes) const { m_folder.Write(path, bytes); }
    std::string Read(const std::string& path) const { return m_folder.Read(path); }
    bool Exists(const std::string& path) const { return m_folder.Exists(path); }
    std::vector<std::string> Files(const std::string& folder = ".") const { return m_folder.List(folder); }

    // Links the built game's Data into the game folder entry by entry; the
    // folders named in open are made afresh with a link to each of their
    // files, so that the test may replace or add single files there.
    void LinkData(const std::vector<std::string>& open = {}) const;

    // Puts a copy of the program into the game folder (or a folder under
    // it) and starts that one, for tests of where the game finds itself.
    // Answers the copy's path.
    std::string CopyProgram(const std::string& folder = ".");

    // Starts the program in workingDir (the game folder when empty), with
    // extra environment ("NAME=value", "-NAME" to unset).
    void Start(const std::vector<std::string>& env = {}, const std::string& workingDir = "");
    // Waits until the output holds text.
    bool WaitFor(const std::string& text, double timeoutSeconds = 60);
    // Waits until done() holds, asking every tenth of a second and reading
    // the program's output meanwhile (so that it never blocks on a full
    // pipe); false after timeoutSeconds.
    bool WaitUntil(const std::function<bool()>& done, double timeoutSeconds = 60);
    void Signal(int signal);
    // The exit code (see TestProcess::Wait).
    int Wait(double timeoutSeconds = 60);
    // Signals and waits.
    int Stop(int signal, double timeoutSeconds = 60);
    std::string Output();
    int Pid() const;

private:
    Display m_display;
    std::unique_ptr<XvfbServer> m_x;
    ScratchDir m_folder;
    std::string m_program;
    std::unique_ptr<TestProcess> m_process;
};
