/*
 * Runs the real program in throwaway folders through RunningGame and pushes it into trouble:
 * endless scripts, quit signals, bad settings and bindings, no game folder or display, leftover
 * temporary files, damaged archives, records and sounds. Most tests loop over a table of cases and
 * build a new RunningGame for each. Each case writes, links or removes files, starts the program,
 * then waits for a line of output or for a marker file that its script writes. It then stops the
 * program with a signal or waits for it to end by itself, and checks the exit code, the captured
 * output and the folder left behind.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files/CPPackBuilder.h"
#include "support/RunningGame.h"
#include "support/Sanitizers.h"
#include "support/TextCount.h"

// What a new player runs into: scripts that never yield, bad settings, lost
// files, the wrong folder, no display. Each case checks the exit code, what
// the game says and the files it leaves behind.

namespace fs = std::filesystem;

namespace {

// Every search of output and written files goes through here; an empty part is always found, since
// find of an empty string returns 0.
bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The most memory the process has held (its VmHWM), in MiB; 0 when unknown.
double PeakMegabytes(int pid)
{
    // Must be called while the process still runs, before Stop; once the process is gone, the file
    // does not open, the loop reads nothing and 0 comes back.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

// Looks for the file every 50 ms until it exists or the time runs out; only the file's existence
// is the signal, never its contents, so the scripts create their marker at the moment the test
// waits for.
bool WaitForFile(const RunningGame& game, const std::string& path, double seconds = 60)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (game.Exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The files of a case: some made beforehand, then the case's own.
std::vector<std::pair<std::string, std::string>> With(std::vector<std::pair<std::string, std::string>> files,
                                                      const std::vector<std::pair<std::string, std::string>>& more)
{
    // files is taken by value, so the caller's list is only used up when it is moved in, as the
    // bad-data test does with its sounds. Duplicate paths both stay, and are written in turn by
    // the case loop.
    files.insert(files.end(), more.begin(), more.end());
    return files;
}

// A game folder of the test's own with just this main script.
void WriteMainScript(RunningGame& game, const std::string& source)
{
    // The game is given one script to run, main of category t_system. Actions.cfg is written empty
    // because an own-content folder has none to restore from, and without it the game ends with
    // code 1.
    game.Write("Data/Scripts/list.dat", "main t_system\n");
    game.Write("Data/Scripts/main.lua", source);
    game.Write("Actions.cfg", "");
}

void ExpectBothFilesWritten(const RunningGame& game, const std::string& what)
{
    // The width must sit after a CRLF, so it is a line of the written file that is not its first.
    // The bindings are checked only for existence.
    EXPECT_TRUE(Has(game.Read("config.cfg"), "\r\nscreenWidth = ")) << what << ": " << game.Read("config.cfg");
    EXPECT_TRUE(game.Exists("Actions.cfg")) << what;
}

TEST(RobustnessTest, AScriptThatNeverYieldsEndsAsAScriptError)
{
    // A plain loop; a loop whose inner loop runs under pcall, which would catch an error raised
    // inside it; and a loop resuming a coroutine that never yields. Each must still be cut off.
    const struct {
        const char* name;
        const char* source;
    } cases[] = {
        {"busy loop", "while true do end\n"},
        {"loop that catches its errors", "while true do pcall(function() while true do end end) end\n"},
        {"busy coroutine", "local c = coroutine.create(function() while true do end end)\n"
                           "while true do coroutine.resume(c) end\n"},
    };
    for (const auto& c : cases) {
        RunningGame game(RunningGame::Display::Offscreen, RunningGame::Content::Own);
        WriteMainScript(game, c.source);
        game.Start();
        // The wait is on part of the game's message; the error header after it must name the main
        // script with backslashes, the way the game writes its paths.
        ASSERT_TRUE(game.WaitFor("without yielding", 60)) << c.name << ": " << game.Output();
        EXPECT_TRUE(Has(game.Output(), "Script Error!\nData\\Scripts\\main.lua:")) << c.name << ": " << game.Output();
        // The game goes on without it, and quits as usual.
        EXPECT_EQ(game.Stop(SIGTERM), 0) << c.name << ": " << game.Output();
        // After the script is cut off the game keeps running, so a SIGTERM still ends it with code
        // 0 and both files are written at the quit.
        EXPECT_TRUE(Has(game.Output(), "Shutdown complete")) << c.name;
        ExpectBothFilesWritten(game, c.name);
    }
}

TEST(RobustnessTest, AQuitSignalEndsTheGameAndSavesItsFiles)
{
    // busy.txt is created before the endless loop, so its existence proves the script is being
    // resumed and is spinning when the signal comes.
    const char* kBusy = "io.open('busy.txt', 'w'):close()\nwhile true do end\n";
    const struct {
        const char* name;
        int signal;
        const char* script;  // none: the shipped game
    } cases[] = {
        {"SIGHUP, shipped game", SIGHUP, nullptr},
        {"SIGTERM during an endless resume", SIGTERM, kBusy},
        {"SIGINT during an endless resume", SIGINT, kBusy},
        {"SIGHUP during an endless resume", SIGHUP, kBusy},
    };
    for (const auto& c : cases) {
        // The case without a script runs the shipped content, and the others a folder holding only
        // the busy main script.
        RunningGame game(RunningGame::Display::Offscreen,
                         c.script ? RunningGame::Content::Own : RunningGame::Content::Shipped);
        if (c.script) WriteMainScript(game, c.script);
        game.Start();
        if (c.script) {
            // The test waits for the script's own marker instead of the main loop line, so that
            // the signal lands while the script spins.
            ASSERT_TRUE(WaitForFile(game, "busy.txt")) << c.name << ": " << game.Output();
        } else {
            ASSERT_TRUE(game.WaitFor("Main loop started")) << c.name << ": " << game.Output();
        }
        // SIGHUP, SIGTERM and SIGINT must each end the game with code 0, like an ordinary quit.
        EXPECT_EQ(game.Stop(c.signal), 0) << c.name << ": " << game.Output();
        // Ended by the quit, not by the time limit.
        EXPECT_FALSE(Has(game.Output(), "without yielding")) << c.name << ": " << game.Output();
        EXPECT_TRUE(Has(game.Output(), "Shutdown complete")) << c.name << ": " << game.Output();
        ExpectBothFilesWritten(game, c.name);
    }
}

TEST(RobustnessTest, ABadWindowSizeFallsBackToTheDefaultAndIsNotWrittenBack)
{
    // A bad width and a bad height share a run: each is named on its own.
    const struct {
        const char* lines;
        std::vector<std::string> keys;
    } cases[] = {
        {"screenWidth = -5\r\nscreenHeight = 0", {"screenWidth", "screenHeight"}},
        {"screenWidth = 99999", {"screenWidth"}},
        {"screenWidth", {"screenWidth"}},
    };
    // In every case the window must open at the default 640x480, and the written settings must
    // hold 640 and 480, even when only the width was bad (second and third cases) or had no value
    // at all (third).
    for (const auto& c : cases) {
        RunningGame game(RunningGame::Display::X);
        if (!game.Available()) GTEST_SKIP() << "Xvfb could not start";
        // A final CRLF is added to each case's lines, the line ending the game itself writes.
        game.Write("config.cfg", std::string(c.lines) + "\r\n");
        game.Start();
        ASSERT_TRUE(game.WaitFor("Main loop started")) << c.lines << ": " << game.Output();
        for (const std::string& key : c.keys)
            EXPECT_TRUE(Has(game.Output(), "config.cfg: " + key)) << c.lines << ": " << game.Output();
        int rc = 0;
        // Only the text of the geometry is checked here, for the size the window really has; rc is
        // not looked at.
        const std::string geometry = game.X().WindowGeometry("Vexmoor", &rc);
        EXPECT_TRUE(Has(geometry, "Geometry: 640x480")) << c.lines << ": " << geometry;
        EXPECT_EQ(game.Stop(SIGTERM), 0) << c.lines << ": " << game.Output();
        const std::string written = game.Read("config.cfg");
        EXPECT_TRUE(Has(written, "\r\nscreenWidth = 640\r\n")) << c.lines << ": " << written;
        EXPECT_TRUE(Has(written, "\r\nscreenHeight = 480\r\n")) << c.lines << ": " << written;
    }
}

TEST(RobustnessTest, SettingsOutsideTheirRangesFallBackAndTheDefaultsAreWrittenBack)
{
    // A volume of 100 is far above a volume of at most 1, and two values are given in exponent
    // form, one with an explicit plus sign.
    RunningGame game;
    // A volume written in per cent, and values far outside any range.
    game.Write("config.cfg",
               "soundVolume = 100\r\nmusicVolume = -1e30\r\nfullScreen = -1\r\nbrightness = -1e+30\r\n");
    game.Start();
    ASSERT_TRUE(game.WaitFor("Main loop started")) << game.Output();
    EXPECT_EQ(game.Stop(SIGTERM), 0) << game.Output();
    const std::string written = game.Read("config.cfg");
    // Each key outside its range is named in the output with its value after "= ", and the written
    // value is the default. soundVolume comes back as 0.5, not 1, so a volume in per cent is not
    // read as a percentage.
    for (const char* key : {"soundVolume", "musicVolume", "fullScreen", "brightness"})
        EXPECT_TRUE(Has(game.Output(), std::string("config.cfg: ") + key + " = ")) << key << ": " << game.Output();
    for (const char* line : {"soundVolume = 0.5\r\n", "musicVolume = 0.5\r\n", "fullScreen = 0\r\n",
                             "brightness = 0.5\r\n"})
        EXPECT_TRUE(Has(written, line)) << line << written;
}

TEST(RobustnessTest, FullScreenAtASizeTheScreenLacksIsScaledIntoView)
{
    // The game asks for an 800x600 full screen that the display has no mode for; the statistics
    // text must still be drawn, and the asked size and full screen must be kept in the written
    // settings, not replaced by the display's mode.
    RunningGame game(RunningGame::Display::X);
    if (!game.Available()) GTEST_SKIP() << "Xvfb could not start";
    // The X server has one mode, 1280x1024.
    game.Write("config.cfg", "fullScreen = 1\r\nscreenWidth = 800\r\nscreenHeight = 600\r\nstatistic = 1\r\n");
    game.Start();
    ASSERT_TRUE(game.WaitFor("Main loop started")) << game.Output();
    int blue = 0;
    // Up to 60 looks a quarter second apart, about fifteen seconds, stopping once more than 50
    // blue pixels show.
    for (int i = 0; i < 60 && blue <= 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        blue = game.X().CountScreenPixels(0x0000ff);
    }
    EXPECT_GT(blue, 50) << "no statistics text on screen";
    EXPECT_EQ(game.Stop(SIGTERM), 0) << game.Output();
    const std::string written = game.Read("config.cfg");
    EXPECT_TRUE(Has(written, "fullScreen = 1\r\n")) << written;
    EXPECT_TRUE(Has(written, "\r\nscreenWidth = 800\r\n")) << written;
}

TEST(RobustnessTest, ActionsCfgIsRestoredWhenMissingAndNeverMadeUpEmpty)
{
    // The shipped bindings are read as raw bytes, so that the restored copy can be compared byte
    // for byte; if this read were empty, an empty Actions.cfg would pass as restored.
    std::ifstream shippedFile(kGameDir + "/Data/Actions.cfg", std::ios::binary);
    const std::string shipped((std::istreambuf_iterator<char>(shippedFile)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(shipped.empty());
    // Each case carries its own folder setup, the exit code it expects, a message to find, and a
    // check of the folder afterwards.
    const struct {
        const char* name;
        RunningGame::Content content;
        std::function<void(RunningGame&)> setup;
        int exitCode;
        const char* message;
        std::function<void(const RunningGame&)> check;
    } cases[] = {
        {"missing", RunningGame::Content::Shipped, [](RunningGame&) {}, 0, "restored from Data\\Actions.cfg",
         [&](const RunningGame& g) { EXPECT_EQ(g.Read("Actions.cfg"), shipped); }},
        {"unreadable", RunningGame::Content::Shipped,
         [](RunningGame& g) { fs::create_symlink("elsewhere.cfg", g.Folder() + "/Actions.cfg"); }, 1,
         "Actions.cfg could not be read",
         [](const RunningGame& g) {
             // The setup's symlink points at elsewhere.cfg, which does not exist, so Actions.cfg
             // is there but unreadable. The game must end with code 1 and leave the link as it
             // was, without writing through it to make its target.
             EXPECT_TRUE(fs::is_symlink(g.Folder() + "/Actions.cfg"));
             EXPECT_FALSE(g.Exists("elsewhere.cfg"));
         }},
        {"missing, none shipped", RunningGame::Content::Own,
         [](RunningGame& g) {
             // An own-content folder has no Data/Actions.cfg to restore from; the game must end
             // with code 1 and must not write an empty Actions.cfg in its place.
             g.Write("Data/Scripts/list.dat", "main t_system\n");
             g.Write("Data/Scripts/main.lua", "while true do Update() end\n");
         },
         1, "Actions.cfg could not be read", [](const RunningGame& g) { EXPECT_FALSE(g.Exists("Actions.cfg")); }},
    };
    for (const auto& c : cases) {
        RunningGame game(RunningGame::Display::Offscreen, c.content);
        c.setup(game);
        game.Start();
        // The case that runs on is stopped with SIGTERM once its main loop starts; the cases that
        // end by themselves are waited for.
        if (c.exitCode == 0) {
            ASSERT_TRUE(game.WaitFor("Main loop started")) << c.name << ": " << game.Output();
            EXPECT_EQ(game.Stop(SIGTERM), 0) << c.name << ": " << game.Output();
        } else {
            EXPECT_EQ(game.Wait(), c.exitCode) << c.name << ": " << game.Output();
        }
        EXPECT_TRUE(Has(game.Output(), c.message)) << c.name << ": " << game.Output();
        c.check(game);
    }
}

TEST(RobustnessTest, TheGameFindsItsFolderOrSaysThereIsNone)
{
    const struct {
        const char* name;
        bool dataBesideProgram;
        const char* workingFolderContent;  // a file made there first, or none
        int exitCode;
        const char* message;
    } cases[] = {
        {"from a source tree", true, "data/Scripts/list.dat", 0, "Main loop started"},
        {"from an empty folder", true, nullptr, 0, "Main loop started"},
        {"no Data anywhere", false, nullptr, 2, "No game folder"},
    };
    for (const auto& c : cases) {
        RunningGame game(RunningGame::Display::Offscreen, RunningGame::Content::Own);
        game.CopyProgram("game");
        // The program is copied into game/, and Data, when asked for, is linked beside it. The
        // game starts from work/, so it has to find its folder from where the program lies, and
        // its settings and bindings must land in game/.
        if (c.dataBesideProgram) fs::create_directory_symlink(kGameDir + "/Data", game.Folder() + "/game/Data");
        fs::create_directory(game.Folder() + "/work");
        // In the first case, work/ holds a lower-case data/Scripts/list.dat, like a source tree,
        // and still nothing may be written there.
        if (c.workingFolderContent) game.Write(std::string("work/") + c.workingFolderContent, "main t_system\n");
        // Listed before the start, so the final comparison catches any file the game adds to
        // work/.
        const std::vector<std::string> before = game.Files("work");

        game.Start({}, game.Folder() + "/work");
        if (c.exitCode == 0) {
            ASSERT_TRUE(game.WaitFor(c.message)) << c.name << ": " << game.Output();
            EXPECT_EQ(game.Stop(SIGTERM), 0) << c.name << ": " << game.Output();
            EXPECT_TRUE(game.Exists("game/config.cfg")) << c.name;
            EXPECT_TRUE(game.Exists("game/Actions.cfg")) << c.name;
        } else {
            EXPECT_EQ(game.Wait(), c.exitCode) << c.name << ": " << game.Output();
            EXPECT_TRUE(Has(game.Output(), c.message)) << c.name << ": " << game.Output();
            // With no game folder found, the program's folder still holds only the copied program,
            // so no settings or bindings were written.
            EXPECT_EQ(game.Files("game"), std::vector<std::string>{"vexmoor"}) << c.name;
        }
        // Nothing is written where the game was started from.
        EXPECT_EQ(game.Files("work"), before) << c.name;
    }
}

TEST(RobustnessTest, WhenTheRendererCannotStartTheGameSaysWhyAndFails)
{
    RunningGame game;
    // A width is set so that the written settings can show it kept, even though the renderer
    // failed to start.
    game.Write("config.cfg", "screenWidth = 800\r\n");
    // A driver that offers no OpenGL 3.3 context refuses the device.
    game.Start({"MESA_GL_VERSION_OVERRIDE=2.1"});
    // The failed start ends with code 1, yet the shutdown still completes and the settings are
    // written back.
    EXPECT_EQ(game.Wait(), 1) << game.Output();
    EXPECT_TRUE(Has(game.Output(), "The renderer could not start: the graphics device was refused")) << game.Output();
    EXPECT_TRUE(Has(game.Output(), "Shutdown complete")) << game.Output();
    EXPECT_TRUE(Has(game.Read("config.cfg"), "\r\nscreenWidth = 800\r\n")) << game.Read("config.cfg");
}

TEST(RobustnessTest, WithoutADisplayTheGameSaysSoAndWritesNothing)
{
    RunningGame game(RunningGame::Display::None);
    game.Start();
    EXPECT_EQ(game.Wait(), 2) << game.Output();
    EXPECT_TRUE(Has(game.Output(), "There is no display")) << game.Output();
    // Without a display the game ends with code 2, and the folder holds only Data, so neither
    // settings nor bindings were written.
    EXPECT_EQ(game.Files(), std::vector<std::string>{"Data"});
}

TEST(RobustnessTest, AScriptReleasesOnlyTheReferencesItHolds)
{
    RunningGame game(RunningGame::Display::Offscreen, RunningGame::Content::Own);
    // Two releases of what the engine holds, then a reference of its own
    // taken and given back once too often: three refused, logged once.
    WriteMainScript(game,
                    "Release(globalObject) Release(globalObject)\n"
                    "AddRef(globalObject) Release(globalObject) Release(globalObject)\n"
                    "io.open('ran.txt', 'w'):close()\n"
                    "while true do Update() end\n");
    game.Start();
    ASSERT_TRUE(WaitForFile(game, "ran.txt")) << game.Output();
    EXPECT_EQ(game.Stop(SIGTERM), 0) << game.Output();
    // The warning text is counted as part of a line: one line in all for the refused releases.
    EXPECT_EQ(Count(game.Output(), "holds no reference to is ignored"), 1) << game.Output();
    // The output must hold no sanitizer report in builds that run under them; the script then runs
    // on and the game quits as usual.
    EXPECT_FALSE(Has(game.Output(), "Sanitizer")) << game.Output();
    EXPECT_TRUE(Has(game.Output(), "Shutdown complete")) << game.Output();
    ExpectBothFilesWritten(game, "Release");
}

TEST(RobustnessTest, WhileInactiveTheGameWaitsInsteadOfSpinning)
{
    RunningGame game(RunningGame::Display::X);
    if (!game.Available()) GTEST_SKIP() << "Xvfb could not start";
    game.Start();
    ASSERT_TRUE(game.WaitFor("Main loop started")) << game.Output();
    // Waits for the window to exist, with rc not asked for, then unmaps it to make the game
    // inactive.
    game.X().WindowGeometry("Vexmoor", nullptr);
    RunAndCapture({"env", game.X().DisplayEnv(), "xdotool", "search", "--name", "^Vexmoor$", "windowunmap"});

    // CPU seconds the game spends over two seconds of wall time while hidden.
    auto cpuSeconds = [&] {
        std::ifstream stat("/proc/" + std::to_string(game.Pid()) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // Fields are counted from after the last ')', because the process name in parentheses may
        // itself hold spaces or ')'. The +2 skips ") ", so the first field read is the third, the
        // state.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long long ticks = 0;
        // Fields 14 and 15 are the user and system time in clock ticks; the loop stops reading
        // after field 15.
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i == 14 || i == 15) ticks += std::stoll(field);  // utime, stime
        // Ticks divided by ticks per second: 200 ticks at 100 per second give 2 seconds, which is
        // what a loop spinning through the whole wait would cost.
        return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    };
    // Half a second for the unmap to take effect before the first reading.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double before = cpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double spent = cpuSeconds() - before;
    // A spinning loop would take the two seconds whole.
    EXPECT_LT(spent, 0.5);

    EXPECT_EQ(game.Stop(SIGTERM), 0) << game.Output();
    ExpectBothFilesWritten(game, "inactive");
}

TEST(RobustnessTest, LeftoversOfInterruptedWritesAreRemovedAtStart)
{
    // The process id of one that has ended.
    const pid_t gone = fork();
    // The child exits at once and is reaped by waitpid, so its id belongs to no running process.
    // The test's own id stands for another copy still writing.
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone), alive = std::to_string(getpid());

    // Every folder the game writes into: the game folder (settings and
    // bindings), Data (the score table) and Data/Saves.
    RunningGame game(RunningGame::Display::Offscreen, RunningGame::Content::Own);
    game.LinkData();
    // Leftover names take the form of a dot, the file's name, ".tmp-", a process id, a dash and a
    // number. Those of the ended process must go in every folder; the live process's must stay,
    // and so must notes.tmp-, which is not one of the game's files.
    game.Write(".config.cfg.tmp-" + dead + "-0", "half a file");
    game.Write(".Actions.cfg.tmp-" + dead + "-3", "half a file");
    game.Write(".config.cfg.tmp-" + alive + "-1", "another copy is writing this");
    game.Write("notes.tmp-" + dead + "-2", "not the game's");
    // Thirteen leftovers of the score table, numbered 0 to 12, and all of them must go.
    for (int i = 0; i < 13; ++i) game.Write("Data/.scores.dat.tmp-" + dead + "-" + std::to_string(i), "half a table");
    game.Write("Data/.scores.dat.tmp-" + alive + "-0", "another copy is writing this");
    game.Write("Data/Saves/.save3.sav.tmp-" + dead + "-7", "half a save");
    game.Write("Data/Saves/.save13.sav.tmp-" + dead + "-8", "half a save");
    // Data is listed now, leftovers included, so that afterwards the game's own files can be
    // checked one by one.
    const std::vector<std::string> data = game.Files("Data");
    game.Start();
    ASSERT_TRUE(game.WaitFor("Main loop started")) << game.Output();
    EXPECT_EQ(game.Stop(SIGTERM), 0) << game.Output();

    // What is left in each folder: the other copy's writes and what is not the game's.
    const auto leftovers = [&](const std::string& folder) {
        // Keeps only the names holding ".tmp-", in the order game.Files gives them.
        std::vector<std::string> names;
        for (const std::string& name : game.Files(folder))
            if (name.find(".tmp-") != std::string::npos) names.push_back(name);
        return names;
    };
    EXPECT_EQ(leftovers("."), (std::vector<std::string>{".config.cfg.tmp-" + alive + "-1", "notes.tmp-" + dead + "-2"}));
    EXPECT_EQ(leftovers("Data"), std::vector<std::string>{".scores.dat.tmp-" + alive + "-0"});
    EXPECT_EQ(leftovers("Data/Saves"), std::vector<std::string>{});
    // The full listing also holds the Actions.cfg and config.cfg the run wrote. The expected names
    // are in byte order, so the dot comes before capitals and capitals before lower case.
    EXPECT_EQ(game.Files(), (std::vector<std::string>{".config.cfg.tmp-" + alive + "-1", "Actions.cfg", "Data",
                                                      "config.cfg", "notes.tmp-" + dead + "-2"}));
    // The game's own files in Data are untouched.
    for (const std::string& name : data) {
        // Leftovers are skipped here; the ended process's were meant to go.
        if (name.find(".tmp-") != std::string::npos) continue;
        EXPECT_TRUE(game.Exists("Data/" + name)) << name;
    }
}

TEST(RobustnessTest, MessagesNameTheFileTheyAreAbout)
{
    // A two-file archive has its last 535 bytes cut off. The expected message gives that same
    // count and says one of the files is not used.
    CPPackBuilder pack;
    pack.AddFile("Textures\\first.txt", std::string_view("whole"));
    pack.AddFile("Textures\\last.txt", std::string(1000, 'z'));
    std::vector<std::uint8_t> packed = pack.Build();
    packed.resize(packed.size() - 535);
    const std::string cutArchive(packed.begin(), packed.end());
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        const char* message;
    } cases[] = {
        {"list names a missing script",
         {{"Data/Scripts/list.dat", "main t_system\nmissing t_system\n"},
          {"Data/Scripts/main.lua", "while true do Update() end\n"}},
         "Data\\Scripts\\missing.lua, listed in Data\\Scripts\\list.dat, cannot be read"},
        {"damaged archive",
         {{"Data/Scripts/list.dat", "main t_system\n"},
          {"Data/Scripts/main.lua", "while true do Update() end\n"},
          {"Data/game3.dat", "not an archive at all"}},
         "The archive Data\\game3.dat is damaged"},
        {"archive cut short",
         {{"Data/Scripts/list.dat", "main t_system\n"},
          {"Data/Scripts/main.lua", "while true do Update() end\n"},
          {"Data/game3.dat", cutArchive}},
         "The archive Data\\game3.dat is damaged: it is cut short by 535 bytes, and 1 of its files are not used"},
        {"script error",
         {{"Data/Scripts/list.dat", "main t_system\n"}, {"Data/Scripts/main.lua", "Update()\nerror('boom')\n"}},
         "Script Error!\nData\\Scripts\\main.lua:2: boom"},
        {"weapons.dat of random bytes",
         {{"Data/Scripts/list.dat", "main t_system\n"},
          {"Data/Scripts/main.lua", "while true do Update() end\n"},
          {"Data/weapons.dat", std::string("\x8f\x01\xfe\x00\x7fq\xd3\n\x9a\x10\x04", 11)}},
         "Data\\weapons.dat holds no records"},
        {"empty particles.dat",
         {{"Data/Scripts/list.dat", "main t_system\n"},
          {"Data/Scripts/main.lua", "while true do Update() end\n"},
          {"Data/particles.dat", ""}},
         "Data\\particles.dat holds no records"},
    };
    // In every case the game must reach its main loop and quit with code 0 on SIGTERM; each damage
    // is reported without ending the game.
    for (const auto& c : cases) {
        RunningGame game(RunningGame::Display::Offscreen, RunningGame::Content::Own);
        for (const auto& [path, bytes] : c.files) game.Write(path, bytes);
        game.Write("Actions.cfg", "");
        game.Start();
        ASSERT_TRUE(game.WaitFor("Main loop started")) << c.name << ": " << game.Output();
        // Said once the main loop runs (the first resume of a script) or before.
        game.WaitFor(c.message, 60);
        // The wait's result is not asserted: the message is looked for after the stop in the whole
        // output, which holds it whether it came before or after the main loop line.
        EXPECT_EQ(game.Stop(SIGTERM), 0) << c.name << ": " << game.Output();
        EXPECT_TRUE(Has(game.Output(), c.message)) << c.name << ": " << game.Output();
    }
}

TEST(RobustnessTest, WithoutAScriptListTheGameSaysSoAndEndsWithCode1)
{
    RunningGame game(RunningGame::Display::Offscreen, RunningGame::Content::Own);
    // A file under Data/Textures gives the game a Data folder to find, so it does not end with the
    // code for no game folder; there is still no Scripts folder.
    game.Write("Data/Textures/readme.txt", "x");
    game.Write("Actions.cfg", "");
    game.Start();
    // Not an empty window kept open for ever.
    EXPECT_EQ(game.Wait(), 1) << game.Output();
    EXPECT_EQ(Count(game.Output(), "Data\\Scripts\\list.dat cannot be read"), 1) << game.Output();
    EXPECT_EQ(Count(game.Output(), "No script \"main\" could be started: the game has nothing to run"), 1)
        << game.Output();
    EXPECT_FALSE(Has(game.Output(), "Main loop started")) << game.Output();
    EXPECT_TRUE(Has(game.Output(), "Shutdown complete")) << game.Output();
}

// A gauss whose hit record is its own name would fire itself again at every
// hit, more of them every frame (a thousand after thirty frames), until a
// frame took seconds and a quit had to wait for it. Refused, it fires
// nothing: no gauss of it lives after a few frames of firing, which the
// list of live objects (the verbose log's) shows.
TEST(RobustnessTest, AWeaponRecordThatCreatesItselfIsRefusedAndAQuitIsAnsweredAtOnce)
{
    std::string weapons = ReadWholeFile(kGameDir + "/Data/weapons.dat");
    const std::string hit = "particle_add.fx;26;gauss_hit;";
    // The shipped record must hold this hit field; otherwise the replace would not make the record
    // name itself and the case would test nothing.
    ASSERT_NE(weapons.find(hit), std::string::npos);
    weapons.replace(weapons.find(hit), hit.size(), "particle_add.fx;26;gauss1;");

    RunningGame game(RunningGame::Display::Offscreen, RunningGame::Content::Own);
    game.LinkData({"Scripts"});
    game.Write("Data/weapons.dat", weapons);
    // Ten frames, each dropping a gauss1 pickup at the origin, then DumpObjects writes the live
    // objects. fired.txt is created only after that, so the dump is in the output when the test
    // signals, and pickups keep coming during the quit.
    game.Write("Data/Scripts/main.lua", "InitPlayer()\n"
                                        "InitLevel('level1')\n"
                                        "LoadMissionInfo('moon1.mis')\n"
                                        "StartLevel()\n"
                                        "for i = 1, 10 do\n"
                                        "  SetBonus2(0, 0, 'gauss1')\n"
                                        "  Update()\n"
                                        "end\n"
                                        "DumpObjects()\n"
                                        "io.open('fired.txt', 'w'):close()\n"
                                        "while true do SetBonus2(0, 0, 'gauss1') Update() end\n");
    game.Start({"VEXMOOR_LOG=verbose"});
    ASSERT_TRUE(WaitForFile(game, "fired.txt", 120)) << game.Output();
    // The clock starts just before Stop, so the time measured covers the signal, the frame being
    // drawn and the shutdown.
    const auto signalled = std::chrono::steady_clock::now();
    EXPECT_EQ(game.Stop(SIGTERM), 0) << game.Output();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    // The refusal must be logged once, naming the file, the record and its kind, and the cycle
    // from gauss1 back to gauss1.
    EXPECT_EQ(Count(game.Output(), "Data\\weapons.dat: the record \"gauss1\" (gauss) creates itself without end "
                                   "(\"gauss1\" -> \"gauss1\") and is left out"),
              1)
        << game.Output();
    EXPECT_TRUE(Has(game.Output(), "Live objects in all: ")) << game.Output();
    // The dump line is matched with its newline, so only an object named exactly gauss1 counts,
    // not names that merely begin with it.
    EXPECT_FALSE(Has(game.Output(), " of CPGameObject - gauss1\n")) << game.Output();
    // A quit as usual: the frame it waits for is an ordinary one. (With the
    // record in play the quit waited up to 16 s; the bound leaves a loaded
    // machine room for the shutdown's own work.)
    EXPECT_LT(seconds, 5.0) << game.Output();
    EXPECT_TRUE(Has(game.Output(), "Shutdown complete")) << game.Output();
}

// Damaged data the game still runs on: each is named in one line of the
// log, with its file (and its record or kind), once however long the
// level runs and however often its mission is loaded, and none takes the
// game's memory or its quit. One run checks several damaged files at once:
// their messages differ.
TEST(RobustnessTest, BadDataIsNamedOnceWithItsFile)
{
    std::string garbage;
    // 4096 bytes from an arithmetic sequence, each between 1 and 251 and so never zero; the same
    // garbage fills many files below.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919 + 13) % 251 + 1);
    std::string ai = ReadWholeFile(kGameDir + "/Data/ai.dat");
    // Everything from the first "tankjr.dat" on is dropped; the expected message then finds that
    // kind's line with 15 of its 20 fields.
    ai = ai.substr(0, ai.find("tankjr.dat"));  // its last record cut short
    std::string weapons = ReadWholeFile(kGameDir + "/Data/weapons.dat");
    const std::string tracer = "trasser11 trasser player;220;";
    ASSERT_NE(weapons.find(tracer), std::string::npos);
    weapons.replace(weapons.find(tracer), tracer.size(), "trasser11 trasser player;0;");  // a shot that never flies
    const std::string wav = ReadWholeFile(kGameDir + "/Data/Sounds/hit.wav");
    ASSERT_GT(wav.size(), 1000u);
    // Five names are added to the shipped sound list: lost points to an absent file, broken to
    // garbage, stub to 30 bytes of a real WAV, cut to half of one, and big to the oversized file
    // built below.
    const std::string sounds = ReadWholeFile(kGameDir + "/Data/Sounds/Sounds.dat") +
                               "lost;gone.wav\nbroken;broken.wav;3d\nstub;stub.wav\ncut;cut.wav\nbig;big.wav\n";
    // 100,000 x's as an enemy kind; the expected message shows it cut to 64 x's followed by "...".
    const std::string longKind(100000, 'x');
    // The first half of a shipped data file, rounded down.
    auto half = [](const std::string& path) {
        const std::string whole = ReadWholeFile(kGameDir + "/Data/" + path);
        return whole.substr(0, whole.size() / 2);
    };
    std::string tree = ReadWholeFile(kGameDir + "/Data/Meshes/tree.msh");
    tree.replace(4, 4, "\xff\xff\xff\xff");  // a node count of -1
    const std::string shippedActions = ReadWholeFile(kGameDir + "/Data/Actions.cfg");
    // Every sound's header claims 60 MiB of sound; one file holds 65 MiB.
    std::vector<std::pair<std::string, std::string>> claiming;
    // Every shipped .wav gets the four bytes after its "data" tag rewritten; the tag is found by
    // search rather than at a fixed offset.
    for (const fs::directory_entry& entry : fs::directory_iterator(kGameDir + "/Data/Sounds")) {
        if (entry.path().extension() != ".wav") continue;
        std::string bytes = ReadWholeFile(entry.path().string());
        const std::size_t data = bytes.find("data");
        ASSERT_NE(data, std::string::npos) << entry.path();
        bytes.replace(data + 4, 4, std::string("\0\0\xc0\x03", 4));
        claiming.push_back({"Data/Sounds/" + entry.path().filename().string(), bytes});
    }
    // Forty bytes of hit.wav's header, a new four-byte size, then 65u << 20 = 68,157,440 zero
    // bytes, which the message must report as 65.0 MiB.
    claiming.push_back({"Data/Sounds/big.wav", wav.substr(0, 40) + std::string("\0\0\x10\x04", 4) +
                                                   std::string(65u << 20, '\0')});

    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> removed;   // from the shipped data
        std::vector<std::string> missions;  // loaded in turn, then the first again
        const char* face;
        std::vector<std::string> messages;  // each said once
        std::vector<std::string> damaged;   // each named once as holding what does not read
    } cases[] = {
        {"ai.dat of random bytes; a layout, a font and a model description cut in half, a node count below 0, "
         "part animations broken",
         {{"Data/ai.dat", garbage},
          {"Data/Interface/gamemenu1024.int", half("Interface/gamemenu1024.int")},
          {"Data/Fonts/menu.fnt", half("Fonts/menu.fnt")},
          {"Data/Meshes/house.rdf", half("Meshes/house.rdf")},
          {"Data/Meshes/tree.msh", tree},
          {"Data/Meshes/wall.rdf", ReadWholeFile(kGameDir + "/Data/Meshes/wall.rdf") +
                                       "animation = idle,empty.anm;open,cut.anm;shut,random.anm\n"},
          {"Data/Animations/empty.anm", ""},
          {"Data/Animations/cut.anm", half("Animations/door.anm")},
          {"Data/Animations/random.anm", garbage}},
         {}, {"moon1.mis"}, "gamemenu",
         {"Data\\ai.dat: none of its", "The mesh file Data\\Meshes\\tree.msh is damaged (model tree.rdf)",
          "The part animation file Data\\Animations\\empty.anm is damaged",
          "The part animation file Data\\Animations\\cut.anm is damaged",
          "The part animation file Data\\Animations\\random.anm is damaged"},
         {"Data\\Interface\\gamemenu1024.int", "Data\\Fonts\\menu.fnt", "Data\\Meshes\\house.rdf"}},
        {"ai.dat cut short, a weapon record that cannot run, a missing mission, an empty layout, Actions.cfg cut "
         "in half, font files that do not read, no _default.fx",
         {{"Data/ai.dat", ai}, {"Data/weapons.dat", weapons}, {"Data/Interface/blank1024.int", "// nothing yet\n"},
          {"Actions.cfg", shippedActions.substr(0, shippedActions.size() / 2)},
          {"Data/Fonts/menu.fnt", garbage}, {"Data/Fonts/small.fnt", ""}},
         {"Data/Effects/_default.fx"}, {"nothere.mis"}, "blank",
         {"Data\\ai.dat: the line of the enemy kind \"tankjr\" is cut short (15 of 20 fields)",
          "Data\\weapons.dat: the record \"trasser11\" (trasser) cannot run",
          "Data\\Levels\\nothere.mis could not be read",
          "Interface blank: Data\\Interface\\blank1024.int holds no layout",
          "Actions.cfg lacks 7 of the actions of Data\\Actions.cfg",
          "Font menu: Data\\Fonts\\menu.fnt", "Font small: Data\\Fonts\\small.fnt",
          "None of the 2 fonts of Data\\Fonts\\fonts.dat could be read",
          "The default effect Data\\Effects\\_default.fx, which a material that names no effect takes, could "
          "not be read"},
         {"Actions.cfg"}},
        {"missing files",
         {},
         {"Data/Fonts/fonts.dat", "Data/Sounds/Sounds.dat", "Data/Effects/spot.fx", "Data/Textures/spot_blood.tga",
          "Data/Meshes/walker_run.msh", "Data/player.dat", "Data/coeff.dat", "Data/Meshes/jeep.rdf"},
         {"moon1.mis"}, "gamemenu",
         {"Data\\Fonts\\fonts.dat could not be read", "Data\\Sounds\\Sounds.dat could not be read",
          "The effect Data\\Effects\\spot.fx could not be read; Data\\Effects\\_default.fx is used in its place",
          "The texture Data\\Textures\\spot_blood.tga could not be loaded; error.tga is shown in its place",
          "The animated mesh file Data\\Meshes\\walker_run.msh of walker.rdf could not be read",
          "Data\\player.dat could not be read", "Data\\coeff.dat could not be read",
          "The player gets no car: its model Data\\Meshes\\jeep.rdf has no rigid body"},
         {}},
        {"empty files, damaged sounds, enemy kinds no line defines, a name of 100,000 bytes",
         With(std::move(claiming),
              {{"Data/player.dat", ""},
               {"Data/coeff.dat", ""},
               {"Data/Ai/walker.dat", ""},
               {"Data/Levels/empty.mis", "// nothing yet\n"},
               {"Data/Levels/ghosts.mis",
                "1.0 4 3 0 walker,50;ghost,25;" + longKind + ",25 0 time_bonus,100\nsources\nnorth 1 1 0 ghost,100\n"},
               {"Data/Levels/ghosts2.mis", "1.0 4 3 0 ghost,100 0 time_bonus,100\n"},
               {"Data/Sounds/Sounds.dat", sounds},
               {"Data/Sounds/broken.wav", garbage},
               {"Data/Sounds/stub.wav", wav.substr(0, 30)},
               {"Data/Sounds/cut.wav", wav.substr(0, wav.size() / 2)}}),
         {}, {"ghosts.mis", "ghosts2.mis", "empty.mis"}, "gamemenu",
         {"Data\\player.dat holds no records", "Data\\coeff.dat holds no records",
          "Data\\Ai\\walker.dat holds no records", "Data\\Levels\\empty.mis holds no records",
          "the enemy kind \"ghost\"",
          "Data\\Levels\\ghosts.mis: the enemy kind \"ghost\" has no line in Data\\ai.dat",
          "Data\\Levels\\ghosts.mis: the enemy kind \"" + std::string(64, 'x') + "...\" has no line",
          "Data\\Sounds\\gone.wav (the sound \"lost\") could not be read",
          "Data\\Sounds\\broken.wav (the sound \"broken\") is not a WAV file the game can play",
          "Data\\Sounds\\stub.wav (the sound \"stub\") is not a WAV file the game can play",
          "Data\\Sounds\\cut.wav (the sound \"cut\") is cut short",
          "Data\\Sounds\\click.wav (the sound \"click\") is cut short: it holds " +
              std::to_string(ReadWholeFile(kGameDir + "/Data/Sounds/click.wav").size() - 44) + " of the 62914560",
          "Data\\Sounds\\big.wav (the sound \"big\") is too large: it holds 65.0 MiB of sound"},
         {}},
        {"random bytes in every data file of records",
         {{"Data/enemies.dat", garbage},
          {"Data/shop.dat", garbage},
          {"Data/strings.txt", garbage},
          {"Data/w_info.dat", garbage},
          {"Data/particles.dat", garbage},
          {"Data/particlesystems.dat", garbage},
          {"Data/flames.dat", garbage},
          {"Data/spots.dat", garbage},
          {"Data/player.dat", garbage},
          {"Data/coeff.dat", garbage},
          {"Data/Ai/walker.dat", garbage},
          {"Data/Sounds/Sounds.dat", garbage},
          {"Data/Levels/garbage.mis", garbage},
          {"Data/Interface/gamemenu1024.int", garbage},
          {"Actions.cfg", garbage}},
         {}, {"garbage.mis"}, "gamemenu", {"Actions.cfg lacks 16 of the actions of Data\\Actions.cfg"},
         {"Data\\enemies.dat", "Data\\shop.dat", "Data\\strings.txt", "Data\\w_info.dat",
          "Data\\particles.dat", "Data\\particlesystems.dat", "Data\\flames.dat", "Data\\spots.dat",
          "Data\\player.dat", "Data\\coeff.dat", "Data\\Ai\\walker.dat", "Data\\Sounds\\Sounds.dat",
          "Data\\Levels\\garbage.mis", "Data\\Interface\\gamemenu1024.int", "Actions.cfg"}},
    };
    // Each case gets its own folder with the named parts of Data linked and its files written over
    // them. The listed shipped files are removed, a small window is set, and a main script is
    // built from its missions.
    for (const auto& c : cases) {
        RunningGame game(RunningGame::Display::Offscreen, RunningGame::Content::Own);
        game.LinkData(
            {"Scripts", "Levels", "Interface", "Ai", "Sounds", "Fonts", "Effects", "Textures", "Meshes", "Animations"});
        for (const auto& [path, bytes] : c.files) game.Write(path, bytes);
        // The level's frames cost what they draw, and the case is about the
        // log, not the picture: a small window.
        game.Write("config.cfg", "screenWidth = 160\r\nscreenHeight = 120\r\n");
        // fs::remove returns false when nothing was there, so each listed file must really have
        // existed for the case to mean anything.
        for (const std::string& path : c.removed) ASSERT_TRUE(fs::remove(game.Folder() + "/" + path)) << path;
        std::string missions;
        // Every mission is loaded in turn and then the first one again, so a message said on each
        // load would be counted twice. The third case loads moon1.mis twice; the fourth loads
        // ghosts, ghosts2, empty, then ghosts again.
        for (const std::string& mission : c.missions) missions += "LoadMissionInfo('" + mission + "')\n";
        // Sets up the player, level1 and the missions, then shows the case's interface and starts
        // the level. played.txt is written only after sixty frames, so the first frames' messages
        // are out before the stop.
        game.Write("Data/Scripts/main.lua", "InitPlayer()\n"
                                            "InitLevel('level1')\n" +
                                                missions + "LoadMissionInfo('" + c.missions.front() + "')\n" +
                                                "local face = CreateInterface('" + c.face + "', 0)\n"
                                                "ActivateInterface(face)\n"
                                                "StartLevel()\n"
                                                "for i = 1, 60 do Update() end\n"
                                                "io.open('played.txt', 'w'):close()\n"
                                                "while true do Update() end\n");
        game.Start();
        ASSERT_TRUE(WaitForFile(game, "played.txt", 120)) << c.name << ": " << game.Output();
        // No damage takes the game's memory or its quit (sounds that claimed
        // 60 MiB each took 3.6 GB and 8 s).
        const double megabytes = PeakMegabytes(game.Pid());
        const auto signalled = std::chrono::steady_clock::now();
        EXPECT_EQ(game.Stop(SIGTERM), 0) << c.name << ": " << game.Output();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
        // Under the sanitizers memory and time run higher, so the bounds hold only without them.
        if (!kUnderSanitizers) {
            EXPECT_LT(megabytes, 400.0) << c.name;
            EXPECT_LT(seconds, 3.0) << c.name;
        }
        const std::string output = game.Output();
        // Count matches part of a line, so some messages are given only by their start, such as
        // "Data\ai.dat: none of its", and each must appear exactly once.
        for (const std::string& message : c.messages)
            EXPECT_EQ(Count(output, message), 1) << c.name << ": " << message << "\n" << output.substr(0, 20000);
        std::istringstream lines(output);
        std::vector<std::string> all;
        for (std::string line; std::getline(lines, line);) {
            // Names are cut: no line carries a damaged file whole.
            EXPECT_LT(line.size(), 400u) << c.name << ": " << line.substr(0, 400);
            // Nor any of its bytes raw (the garbage forms no UTF-8 character).
            EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](unsigned char b) { return b >= 0x20 && b < 0x7f; }))
                << c.name << ": " << line.substr(0, 400);
            all.push_back(line);
        }
        // A damaged file counts as named only on a line that also says its records do not read or
        // that it holds no records. Other lines that mention the file, such as its entry in the
        // fonts message, do not count.
        for (const std::string& file : c.damaged) {
            int named = 0;
            for (const std::string& line : all)
                if (Has(line, file) && (Has(line, "records do not read") || Has(line, "holds no records"))) ++named;
            EXPECT_EQ(named, 1) << c.name << ": " << file << "\n" << output.substr(0, 20000);
        }
    }
}

TEST(RobustnessTest, ACleanRunSaysLittleAndNoAbsolutePath)
{
    // Matches a slash at the start of a line, or after whitespace, a quote, a parenthesis, '=' or
    // ':', followed by a name and another slash: " /usr/" matches, but "Data/Levels" does not, and
    // neither do the game's backslash paths.
    const std::regex absolutePath(R"((^|[\s'"(=:])/[A-Za-z0-9_.-]+/)");
    // In both runs no line may show an absolute path. The quiet run may write at most six
    // non-empty lines, and the release report must appear in the verbose run only.
    for (const bool verbose : {false, true}) {
        RunningGame game;
        // The quiet run passes the variable's name with a leading minus instead of a value.
        game.Start({verbose ? "VEXMOOR_LOG=verbose" : "-VEXMOOR_LOG"});
        ASSERT_TRUE(game.WaitFor("Main loop started")) << game.Output();
        EXPECT_EQ(game.Stop(SIGTERM), 0) << game.Output();
        const std::string output = game.Output();
        std::istringstream lines(output);
        std::string line;
        int count = 0;
        while (std::getline(lines, line)) {
            // Only non-empty lines count toward the quiet run's limit.
            if (!line.empty()) ++count;
            EXPECT_FALSE(std::regex_search(line, absolutePath)) << line;
        }
        // The release report is there only when asked for.
        EXPECT_EQ(Has(output, "Live objects in all"), verbose) << output;
        if (!verbose) {
            EXPECT_LE(count, 6) << output;
        }
    }
}

}  // namespace
