#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/RunningGame.h"

namespace {

// Writes every command it receives to received.txt, a line each. F2 starts
// key assignment; an assigned key becomes the key of "Jump" and is saved.
const char* kRecorder = R"(
local out = io.open('received.txt', 'w')
local function record(line) out:write(line, '\n') out:flush() end
record('started')
while true do
  while SetNextCommand(globalObject) do
    local name = GetCurrentCommand(globalObject)
    local params = {GetCurrentParams(globalObject)}
    if name ~= 'key' then record(name .. '(' .. table.concat(params, '|') .. ')') end
    if name == 'key_action' and params[1] == 'assign' and params[2] == '0' then SetAssignKey() end
    if name == 'key_assign' then
      SetAction('Jump', params[1])
      SaveActions()
    end
  end
  Update()
end
)";

class InputEndToEndTest : public ::testing::Test {
protected:
    // Waits until the record holds line after what was waited for before.
    bool WaitFor(const std::string& line)
    {
        for (int i = 0; i < 600; ++i) {
            const std::string received = game.Read("received.txt");
            const std::size_t at = received.find(line + "\n", m_seen);
            if (at != std::string::npos) {
                m_seen = at + line.size() + 1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The commands recorded since the last line waited for.
    std::string Since() { return game.Read("received.txt").substr(m_seen); }

    void Xdotool(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"env", game.X().DisplayEnv(), "xdotool"});
        int rc = 0;
        const std::string output = RunAndCapture(args, &rc);
        ASSERT_EQ(rc, 0) << output;
    }

    RunningGame game{RunningGame::Display::X, RunningGame::Content::Own};

private:
    std::size_t m_seen = 0;
};

TEST_F(InputEndToEndTest, KeysAndButtonsReachTheScriptsAndAssignedKeysAreSaved)
{
    if (!game.Available()) GTEST_SKIP() << "Xvfb could not start";
    game.Write("Data/Scripts/list.dat", "main t_system action_listener interface\n");
    game.Write("Data/Scripts/main.lua", kRecorder);
    game.Write("Actions.cfg",
               "jump;Jump;Space\r\nfire;Fire;mlb\r\nmine;Mine;mrb\r\nassign;Assign;F2\r\n");
    game.Start();
    ASSERT_TRUE(WaitFor("started")) << game.Output();

    int rc = 0;
    std::string window = RunAndCapture(
        {"env", game.X().DisplayEnv(), "xdotool", "search", "--sync", "--name", "^Vexmoor$"}, &rc);
    ASSERT_EQ(rc, 0) << window;
    window = window.substr(0, window.find('\n'));
    // No window manager here: focus the window and put the pointer on it.
    Xdotool({"windowfocus", "--sync", window});
    Xdotool({"mousemove", "--window", window, "100", "100"});

    Xdotool({"keydown", "space", "sleep", "0.3", "keyup", "space"});
    ASSERT_TRUE(WaitFor("key_action(jump|1)")) << Since() << game.Output();
    ASSERT_TRUE(WaitFor("key_action(jump|0)")) << Since();
    ASSERT_TRUE(WaitFor("any_key()")) << Since();

    Xdotool({"click", "1"});
    ASSERT_TRUE(WaitFor("key_action(fire|1)")) << Since();
    ASSERT_TRUE(WaitFor("key_action(fire|0)")) << Since();
    Xdotool({"click", "2"});
    ASSERT_TRUE(WaitFor("key_action(mouse2|1)")) << Since();
    ASSERT_TRUE(WaitFor("key_action(mouse2|0)")) << Since();
    Xdotool({"click", "3"});
    ASSERT_TRUE(WaitFor("key_action(mine|1)")) << Since();
    ASSERT_TRUE(WaitFor("key_action(mine|0)")) << Since();

    // Assigned, saved and read back: "," and ";" both work as keys.
    for (const auto& [keysym, name] : {std::pair<const char*, const char*>{"comma", ","}, {"semicolon", ";"}}) {
        Xdotool({"key", "F2"});
        ASSERT_TRUE(WaitFor("key_action(assign|0)")) << Since();
        Xdotool({"key", keysym});
        ASSERT_TRUE(WaitFor(std::string("key_assign(") + name + ")")) << Since();
        Xdotool({"key", keysym});
        ASSERT_TRUE(WaitFor("key_action(jump|1)")) << Since();
        ASSERT_TRUE(WaitFor("key_action(jump|0)")) << Since();
    }
    EXPECT_NE(game.Read("Actions.cfg").find("jump;Jump;\";\"\r\n"), std::string::npos) << game.Read("Actions.cfg");

    // Buttons and the wheel are assigned too.
    for (const auto& [button, name] : {std::pair<const char*, const char*>{"3", "mrb"}, {"4", "mwheel1"}}) {
        Xdotool({"key", "F2"});
        ASSERT_TRUE(WaitFor("key_action(assign|0)")) << Since();
        Xdotool({"click", button});
        ASSERT_TRUE(WaitFor(std::string("key_assign(") + name + ")")) << Since();
    }

    EXPECT_EQ(game.Stop(SIGTERM), 0) << game.Output();
    // Written again at exit: the wheel is Jump's now, the right button no one's.
    EXPECT_EQ(game.Read("Actions.cfg"),
              "jump;Jump;mwheel1\r\nfire;Fire;mlb\r\nmine;Mine;undefined\r\nassign;Assign;F2\r\n");
}

}  // namespace
