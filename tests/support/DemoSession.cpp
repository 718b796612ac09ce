/*
 * Runs the real game as a child process in a scratch folder and drives it like a player for
 * end-to-end tests. The constructor lays out that folder: the game's Data linked in with the named
 * folders opened, an empty Saves folder, a copied score table, a 640×480 windowed config and the
 * key bindings. Start launches the program and waits for its "Main loop started" output and its
 * window, then presses space and waits for the new game button. Keys and the mouse go through
 * xdotool. Click follows where the cursor stands, so it can move it relatively and check the hover
 * look before pressing. The polling helpers wait on screenshots or on files.
 */
#include "support/DemoSession.h"

#include <unistd.h>

#include <filesystem>

#include "support/GameDir.h"
#include "support/Poll.h"

namespace fs = std::filesystem;

DemoSession::DemoSession(const std::vector<std::string>& open)
{
    // The saves folder afresh and empty, the score table a copy: what the
    // game writes stays in this folder.
    std::vector<std::string> opened = open;
    opened.push_back("Saves");
    m_dir.LinkFolder(kGameDir + "/Data", "Data", opened);
    fs::remove_all(m_dir.Path() + "/Data/Saves");
    fs::create_directories(m_dir.Path() + "/Data/Saves");
    m_dir.Write("Data/scores.dat", ReadWholeFile(kGameDir + "/Data/scores.dat"));
    m_dir.Write("config.cfg", "screenWidth = 640\r\nscreenHeight = 480\r\nfullScreen = 0\r\nbloom = 0\r\nmouse = 0\r\n");
    m_dir.Write("Actions.cfg", ReadWholeFile(kGameDir + "/Data/Actions.cfg"));
}

DemoSession::~DemoSession()
{
    if (m_game) m_game->Wait(0);
}

void DemoSession::AddLevelScript(const std::string& name, const std::string& script)
{
    const std::string game = kGameDir + "/Data";
    m_dir.Write("Data/Scripts/list.dat",
                ReadWholeFile(game + "/Scripts/list.dat") + name + " t_level level main\n");
    m_dir.Write("Data/Scripts/main.lua", "ActivateObject(LoadRenderObject(\"" + name + ".rdf\", 20), 100)\n" +
                                             ReadWholeFile(game + "/Scripts/main.lua"));
    m_dir.Write("Data/Scripts/" + name + ".lua", script);
    // The level's mesh description uses level1.msh and names the level script in its [level1]
    // section.
    m_dir.Write("Data/Meshes/" + name + ".rdf", "mesh = level1.msh\n[level1]\nscript = " + name + "\n");
}

bool DemoSession::Start(const std::vector<std::string>& env)
{
    std::vector<std::string> all = {m_x.DisplayEnv(), "-SDL_VIDEODRIVER", "-VEXMOOR_LOG"};
    all.insert(all.end(), env.begin(), env.end());
    m_game = std::make_unique<TestProcess>(std::vector<std::string>{kProgram}, m_dir.Path(),
                                           GameEnvironment(all));
    if (!m_game->WaitForOutput("Main loop started", 60)) return false;
    m_window = m_x.WindowId("Vexmoor");
    if (m_window.empty()) return false;
    // The game's cursor starts in the top left corner.
    m_cursorKnown = true;
    m_cursorX = m_cursorY = 0;
    Key("space");
    return WaitForLook(demo::kNewGame, demo::ShownLook);
}

bool DemoSession::WaitForLook(const demo::Box& b, bool (*look)(plat::Color), int tries)
{
    // At least half the box's pixels, rounded up, must match: a 10×5 box needs (50 + 1) / 2 = 25.
    // A shot narrower than 640 is taken as not a whole window and counts as a failure.
    const Screen shot = WaitForRegion(m_x, b.x, b.y, b.x + b.w, b.y + b.h, look, (b.w * b.h + 1) / 2, tries);
    if (shot.width >= 640 && demo::BoxPixels(shot, b, look) * 2 >= b.w * b.h) return true;
    SaveShotIfAsked(shot, "VEXMOOR_SCREENSHOT");
    return false;
}

bool DemoSession::Click(const demo::Box& b)
{
    const auto inside = [&](int x, int y) { return x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h; };
    // Aims a third of the way in from the left edge, at half height.
    const int x = b.x + b.w / 3, y = b.y + b.h / 2;
    bool lit = false;
    if (m_cursorKnown) {
        // One step from where the cursor stands (none when it is on the
        // button already).
        if (!inside(m_cursorX, m_cursorY)) {
            Xdotool({"mousemove_relative", "--", std::to_string(x - m_cursorX), std::to_string(y - m_cursorY)});
            m_cursorX = x, m_cursorY = y;
        }
        lit = WaitForHover(b, 5);
    }
    // When the cursor's place is unknown or no hover shows, it falls back to absolute moves: up to
    // five tries, waiting 15 s for the hover each time.
    for (int attempt = 0; attempt < 5 && !lit; ++attempt) {
        m_x.MoveCursorTo(x, y);
        m_cursorX = x, m_cursorY = y;
        lit = WaitForHover(b, 15);
    }
    // The cursor's position is trusted for the next relative move only if the hover was seen.
    m_cursorKnown = lit;
    Xdotool({"click", "1"});
    // The press reaches the game with the motion of its frame, and the
    // cursor takes that motion before the press is handled: the next move
    // waits until the click has had a frame of its own.
    usleep(300000);
    return lit;
}

Screen DemoSession::ShotWhen(const std::function<bool(const Screen&)>& done, double seconds) const
{
    Screen shot;
    PollUntil(
        [&] {
            shot = Shot();
            return shot.width >= 640 && done(shot);
        },
        seconds);
    return shot;
}

bool DemoSession::WaitForHover(const demo::Box& b, double seconds)
{
    return PollUntil(
        [&] {
            const Screen shot = Shot();
            return shot.width >= 640 && demo::BoxPixels(shot, b, demo::HoverLook) * 2 >= b.w * b.h;
        },
        seconds, 50);
}

void DemoSession::Key(const std::string& key)
{
    Xdotool({"windowfocus", "--sync", m_window, "key", key});
}

void DemoSession::Hold(const std::string& key)
{
    Xdotool({"windowfocus", "--sync", m_window, "keydown", key});
}

void DemoSession::Release(const std::string& key)
{
    Xdotool({"keyup", key});
}

void DemoSession::Type(const std::string& text)
{
    Xdotool({"windowfocus", "--sync", m_window, "type", "--delay", "80", text});
}

bool DemoSession::WaitForFile(const std::string& path, const std::string& text, double seconds) const
{
    return PollUntil([&] { return m_dir.Exists(path) && m_dir.Read(path).find(text) != std::string::npos; }, seconds);
}

bool DemoSession::PlayMission(int n)
{
    return WaitForLook(demo::kShopMissions, demo::ShownLook) && Click(demo::kShopMissions) &&
           WaitForLook(demo::Mission(n), demo::ShownLook) && Click(demo::Mission(n));
}

int DemoSession::ExitFromMainMenu()
{
    // Gives -1 if the exit button never shows; otherwise it gives what waiting up to 60 s for the
    // game process returns.
    if (!WaitForLook(demo::kExit, demo::ShownLook)) return -1;
    Click(demo::kExit);
    return m_game->Wait(60);
}

void DemoSession::Xdotool(const std::vector<std::string>& args)
{
    // The return code from xdotool is not checked; callers find out what happened from the screen.
    int rc = 0;
    m_x.Xdotool(args, &rc);
}
