/*
 * Exercises the input script functions against a CNInput built in each test: GetActionNames,
 * SetAction and SaveActions on its action bindings, and GetCursorPosition on a cursor moved by
 * injected motion events. The functions find the input task and the strings without being passed
 * them, and with no CNInput they return empty results. Key names are shown through the strings
 * read in SetUp. Each test drops its input task and runs the collector so the next one starts
 * without any.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include "Input/CNInput.h"
#include "Input/KeyNameTable.h"
#include "core/CPAppState.h"
#include "core/CPKernel.h"
#include "core/CPManagedObject.h"
#include "core/CPSettings.h"
#include "game/CPGameData.h"
#include "gameapi/InputFunctions.h"
#include "platform/system/Window.h"
#include "support/InputEvents.h"
#include "support/LuaCall.h"
#include "support/ScratchDir.h"

namespace {

using namespace GameFunctions;

class InputFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data.ReadStrings("undefined~(none)\nspace~Space bar\nenter~Return\nmwheel1~Wheel up\nmwheel2~Wheel down\n"
                         "mlb~Left button\nmrb~Right button\n");
    }
    void TearDown() override
    {
        // Releasing the pointer and collecting leaves no input task, which two tests check first.
        input = nullptr;
        CPManagedObject::CollectGarbage();
    }

    ScratchDir dir;
    CPGameData data;
    CPPtr<CNInput> input;
    LuaCall lua;
};

TEST_F(InputFunctionsTest, GetActionNamesShowsTheBindingsAsAMenuDoes)
{
    EXPECT_EQ(lua.Call(GetActionNames), (Values{"0", "{}", "{}", "{}"}));  // no input task
    input = new CNInput();
    // Rows are name;assignment;key with CRLF endings. The keys Space and Enter show as the texts
    // stored under space and enter.
    input->ReadActions("forward;Accelerate;W\r\nhandbrake;Handbrake;Space\r\nfire;Fire;mlb\r\nmine;Mine;mrb\r\n"
                       "next;Next;mwheel1\r\nprev;Prev;mwheel2\r\nok;Enter;Enter\r\nnone;Space;undefined\r\n"
                       "odd;mlb;X\r\n");
    // The keys, then the assignment names (the mouse's names are key names
    // only), then the actions' own names as the file has them.
    EXPECT_EQ(lua.Call(GetActionNames),
              (Values{"9", "{W,Space bar,Left button,Right button,Wheel up,Wheel down,Return,(none),X}",
                      "{Accelerate,Handbrake,Fire,Mine,Next,Prev,Return,Space bar,mlb}",
                      "{forward,handbrake,fire,mine,next,prev,ok,none,odd}"}));
}

TEST_F(InputFunctionsTest, AKeyAssignedAndSavedIsThereAfterARestart)
{
    input = new CNInput();
    input->ReadActions("forward;Accelerate;W\r\nfire;Fire;mlb\r\nbrake;Brake;S\r\n");
    lua.Call(SetAction, "'Accelerate', 'Q'");
    lua.Call(SetAction, "'Brake', 'W'");      // W is free now
    lua.Call(SetAction, "'Fire', 'Q'");       // taken from Accelerate
    lua.Call(SaveActions);
    const Values after = {"3", "{(none),Q,W}", "{Accelerate,Fire,Brake}", "{forward,fire,brake}"};
    EXPECT_EQ(lua.Call(GetActionNames), after);
    // The action that lost its key is saved as undefined, which reads back as (none).
    EXPECT_EQ(dir.Read("Actions.cfg"), "forward;Accelerate;undefined\r\nfire;Fire;Q\r\nbrake;Brake;W\r\n");

    // A new CNInput built after collection has only the saved file to go on.
    input = nullptr;
    CPManagedObject::CollectGarbage();
    input = new CNInput();
    ASSERT_EQ(input->LoadActions("Actions.cfg"), S_OK);
    EXPECT_EQ(lua.Call(GetActionNames), after);
}

TEST_F(InputFunctionsTest, AKeyWhoseSaveFailsIsKeptForTheGameAndTheFileNamed)
{
    const std::string old = "forward;Accelerate;W\r\nfire;Fire;mlb\r\nbackward;Brake;S\r\nleft;Left;A\r\n"
                            "right;Right;D\r\nmine;Mine;mrb\r\nmenu;Menu;Esc\r\nnext_weapon;Next weapon;E\r\n";
    dir.Write("Actions.cfg", old);
    input = new CNInput();
    ASSERT_EQ(input->LoadActions("Actions.cfg"), S_OK);
    lua.Call(SetAction, "'Accelerate', 'Q'");

    // A disk that takes a log line but not the file.
    ASSERT_GT(old.size(), 120u);
    // A 120-byte file size limit, below the old file's length, makes the save fail. SIGXFSZ is
    // ignored so the oversized write fails instead of ending the process.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 120;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    lua.Call(SaveActions);
    const std::string log = testing::internal::GetCapturedStderr();
    // The limit and the signal handler are restored before any check can return early.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    // The failed save leaves the old file whole.
    EXPECT_EQ(dir.Read("Actions.cfg"), old);
    EXPECT_NE(log.find("Actions.cfg could not be written"), std::string::npos) << log;
    // The key chosen works: in the menu and on the keyboard.
    EXPECT_EQ(lua.Call(GetActionNames).at(1), "{Q,Left button,S,A,D,Right button,Esc,E}");
    EXPECT_EQ(input->GetKeyBinding(LookupKeyCode("Q")).text, "forward");
    EXPECT_FALSE(input->GetKeyBinding(LookupKeyCode("W")).bound);
}

TEST_F(InputFunctionsTest, GetCursorPositionGivesTheCursorInFractionsOfTheScreen)
{
    EXPECT_EQ(lua.Call(GetCursorPosition), Values{});  // no input task

    // The input task on a headless window, its cursor moved by the mouse.
    g_appActive = 1;
    // The fractions are taken against these 640 by 480, not the 64 by 48 window: 320/640 = 0.5 and
    // 120/480 = 0.25.
    screenWidth = 640;
    screenHeight = 480;
    mouse = 0.0f;
    plat::Window* window = plat::Window::Create("input", 64, 48, true);
    ASSERT_TRUE(window);
    CPKernel* kernel = new CPKernel();
    kernel->SetWindow(window);
    dir.Write("Actions.cfg", "fire;Fire;mlb\r\n");
    input = new CNInput();
    EXPECT_TRUE(input->Start());
    EXPECT_EQ(lua.Call(GetCursorPosition), (Values{"0", "0"}));
    PushMotion(320, 120);
    input->Update();
    EXPECT_EQ(lua.Call(GetCursorPosition), (Values{"0.5", "0.25"}));

    // Torn down in reverse order of setup: input task, then kernel, then the window system.
    input = nullptr;
    CPManagedObject::CollectGarbage();
    delete kernel;
    plat::Window::ShutdownSystem();
}

}  // namespace
