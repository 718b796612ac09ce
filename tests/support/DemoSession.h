#pragma once
// The shipped demo played as a player plays it, for end-to-end tests: the
// real program on a private 640 × 480 X server, in a scratch game folder
// that holds the built game's Data linked in entry by entry (its saves and
// score table the folder's own), started past its intro, with clicks that
// wait for the button under the cursor to light, keys and typed text.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/DemoView.h"
#include "support/Process.h"
#include "support/ScratchDir.h"
#include "support/ScreenShot.h"
#include "support/Xvfb.h"

class DemoSession {
public:
    // The folders of Data named in open are made afresh with a link to each
    // of their files, so that the test may replace single files there
    // (Folder().Write replaces a linked file).
    explicit DemoSession(const std::vector<std::string>& open = {});
    ~DemoSession();
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    // False (the test should skip) when the X server could not start.
    bool Available() const { return m_x.Available(); }
    const XvfbServer& X() const { return m_x; }
    const ScratchDir& Folder() const { return m_dir; }
    // Adds a level script of the test's beside the game's own: a model of
    // its own name, loaded and activated once by a line put before
    // main.lua, starts it with the program, and it runs for the whole
    // session, hearing what the "level" and "main" scripts are sent. The
    // session must have opened "Scripts" and "Meshes".
    void AddLevelScript(const std::string& name, const std::string& script);

    // Starts the program (with extra environment, "NAME=value" or "-NAME"
    // to unset) and skips its intro; true once the main menu shows.
    bool Start(const std::vector<std::string>& env = {});
    TestProcess& Game() { return *m_game; }
    std::string Output() { return m_game ? m_game->Output() : std::string(); }

    // Takes shots until the box shows the look over at least half of it;
    // a failed wait saves what it saw when VEXMOOR_SCREENSHOT is set.
    // The default leaves a loaded machine a minute and more.
    bool WaitForLook(const demo::Box& box, bool (*look)(plat::Color), int tries = 240);
    // Moves onto the button until it lights (a move can land short on a
    // busy machine), then clicks it; false when it never lit. The game's
    // cursor stays where the last click left it, so the next move is one
    // step from there; only when that step lights nothing is the cursor
    // pushed into the corner first.
    bool Click(const demo::Box& box);
    // Keys (xdotool's names) and text to the game's window.
    void Key(const std::string& key);
    // A key held down until released.
    void Hold(const std::string& key);
    void Release(const std::string& key);
    void Type(const std::string& text);
    Screen Shot() const { return GrabScreen(m_x); }
    // Shots until one of the whole screen passes done (the game draws the
    // frame after the one that changed what it shows), with a deadline; the
    // last (narrower than the screen when none could be taken).
    Screen ShotWhen(const std::function<bool(const Screen&)>& done, double seconds = 60) const;
    // Waits until the game folder's file exists and holds text.
    bool WaitForFile(const std::string& path, const std::string& text = "", double seconds = 60) const;
    // From the shop: its Missions, then mission n (from 1) once it shows.
    // False at the first step that does not come.
    bool PlayMission(int n);
    // From the main menu: a new game, then its first mission as above.
    bool PlayNewGame() { return Click(demo::kNewGame) && PlayMission(1); }
    // Clicks Exit on the main menu and waits for the program's end: its exit code.
    int ExitFromMainMenu();

private:
    void Xdotool(const std::vector<std::string>& args);
    // Whether the box shows the hover look, waiting up to seconds.
    bool WaitForHover(const demo::Box& box, double seconds);

    XvfbServer m_x{640, 480};
    ScratchDir m_dir;
    std::unique_ptr<TestProcess> m_game;
    std::string m_window;
    // Where the game's cursor stands, once a click has shown it; the game
    // moves it only with the mouse's motion.
    bool m_cursorKnown = false;
    int m_cursorX = 0, m_cursorY = 0;
};
