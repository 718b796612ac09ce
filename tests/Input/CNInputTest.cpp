/*
 * Drives CNInput by pushing SDL key, button, wheel and motion events, running one input Update per
 * frame and reading the commands queued on three scripts. The action listener gets
 * key_action(name|state), the interface gets key_assign(name) while assign mode is on, and main
 * gets any_key. The start tests cover a missing and a cut Actions.cfg. ActionsFileTest exercises
 * reading, formatting, quoting, rejecting and repairing bindings with no window or kernel.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Input/CNInput.h"
#include "Input/KeyNameTable.h"
#include "core/CPApplication.h"
#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "core/CPSettings.h"
#include "files/CPTokenizer.h"
#include "platform/system/MessageQueue.h"
#include "platform/system/Window.h"
#include "script/CPScriptManager.h"
#include "support/InputEvents.h"
#include "support/ScratchDir.h"

namespace {

// Six bindings as name;text;key lines ending in CRLF, the form FormatActions writes back. The
// semicolon key's name is quoted so the separator itself can be bound.
const char* kActions =
    "jump;Jump;Space\r\n"
    "fire;Fire;mlb\r\n"
    "mine;Mine;mrb\r\n"
    "next;Next weapon;mwheel1\r\n"
    "prev;Previous weapon;mwheel2\r\n"
    "semi;Semicolon;\";\"\r\n";

// Every command a script has queued, consumed, as "name(p1|p2);".
std::string Take(const CPPtr<CPLuaScript>& script)
{
    std::string log;
    // SetNextCommand moves to the next queued command and gives false once none is left. Each Take
    // therefore drains the queue, and a later Take sees only newer commands.
    while (script->SetNextCommand()) {
        const ScriptCommand* c = script->GetCurrentCommand();
        log += c->name + "(";
        // Parameters are joined by '|', so a command without any reads "any_key();".
        for (std::size_t i = 0; i < c->params.size(); ++i) log += (i ? "|" : "") + c->params[i];
        log += ");";
    }
    return log;
}

// The input task on a headless window, with a listener, an interface and
// "main" to receive its commands; input arrives as queued SDL events.
class CNInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These globals outlive each test and the input code reads them. The 640 by 480 screen
        // bounds the cursor, and a mouse setting of 0 moves the cursor one pixel per unit of
        // motion.
        g_appActive = 1;
        g_frameTime = 0.0f;
        screenWidth = 640;
        screenHeight = 480;
        mouse = 0.0f;
        window = plat::Window::Create("input", 64, 48, true);
        ASSERT_TRUE(window);
        kernel = new CPKernel();
        kernel->SetWindow(window);
        manager = new CPScriptManager();
        listener = MakeScript("listener", {"action_listener"});
        ui = MakeScript("ui", {"interface"});
        mainScript = MakeScript("main", {});
        // Actions.cfg must exist before AddTask, which returns false without it, as
        // RefusedWithoutActionsCfgStartedWithAnEmptyOne shows.
        dir.Write("Actions.cfg", kActions);
        input = new CNInput();
        input->SetPriority(12);
        ASSERT_TRUE(kernel->AddTask(input));
    }
    void TearDown() override
    {
        input = nullptr;
        listener = ui = mainScript = nullptr;
        delete manager;
        delete kernel;
        CPManagedObject::CollectGarbage();
        plat::Window::ShutdownSystem();  // SDL let go whole, for the leak check
    }

    // Each script runs an endless Update loop under the given categories. The tests find
    // key_action on action_listener, key_assign on interface and any_key on main.
    CPPtr<CPLuaScript> MakeScript(const std::string& name, const std::vector<std::string>& categories)
    {
        CPPtr<CPLuaScript> script = new CPLuaScript();
        EXPECT_EQ(script->LoadSource(name, "while true do Update() end"), 0);
        manager->AddScript(script, categories);
        EXPECT_TRUE(kernel->AddTask(script));
        return script;
    }

    void Frame() { input->Update(); }

    ScratchDir dir;
    plat::Window* window = nullptr;
    CPKernel* kernel = nullptr;
    CPScriptManager* manager = nullptr;
    CPPtr<CPLuaScript> listener, ui, mainScript;
    CPPtr<CNInput> input;
};

TEST_F(CNInputTest, KeysGiveKeyActionsAndAReleaseGivesAnyKeyOncePerFrame)
{
    // Space is bound to jump and A to nothing, so the press frame yields only jump|1, and no press
    // gives main any_key.
    PushKey(SDL_SCANCODE_SPACE, true);
    PushKey(SDL_SCANCODE_A, true);  // not bound
    Frame();
    EXPECT_EQ(Take(listener), "key_action(jump|1);");
    EXPECT_EQ(Take(mainScript), "");  // presses give no any_key

    // Two keys released in one frame still give main a single any_key.
    PushKey(SDL_SCANCODE_SPACE, false);
    PushKey(SDL_SCANCODE_A, false);
    Frame();
    EXPECT_EQ(Take(listener), "key_action(jump|0);");
    EXPECT_EQ(Take(mainScript), "any_key();");
    EXPECT_EQ(Take(ui), "");

    // A tap between two frames is seen as a press, then a release.
    PushKey(SDL_SCANCODE_SEMICOLON, true);
    // Press and release are both queued before the first Frame. After two frames the listener
    // holds both, press first, so a tap is not lost.
    PushKey(SDL_SCANCODE_SEMICOLON, false);
    Frame();
    Frame();
    EXPECT_EQ(Take(listener), "key_action(semi|1);key_action(semi|0);");
    EXPECT_EQ(Take(mainScript), "any_key();");

    // Action events off: the keyboard's are held back, any_key is not.
    input->SetActionsEnabled(false);
    PushKey(SDL_SCANCODE_SPACE, true);
    Frame();
    PushKey(SDL_SCANCODE_SPACE, false);
    Frame();
    EXPECT_EQ(Take(listener), "");
    EXPECT_EQ(Take(mainScript), "any_key();");
}

TEST_F(CNInputTest, AssignModeReportsTheNextInputWhole)
{
    g_frameTime = 0.25f;  // every wheel step passes the gate
    struct Case {
        SDL_Scancode key;  // released in assign mode, or else
        std::function<void()> mouseInput;
        const char* assigned;
        const char* actions;
    };
    // COMMA and LGUI have no binding and so send no action. LGUI lies past the key-name table and
    // is named undefined. Space and ; also report their release as an action. The right button,
    // pressed and released inside assign mode, assigns mrb but sends mine nothing, while each
    // wheel step both assigns its name and sends its binding with state 0.
    const Case cases[] = {
        {SDL_SCANCODE_COMMA, nullptr, "key_assign(,);", ""},
        {SDL_SCANCODE_KP_COMMA, nullptr, "key_assign(Numpad ,);", ""},
        {SDL_SCANCODE_SEMICOLON, nullptr, "key_assign(;);", "key_action(semi|0);"},
        {SDL_SCANCODE_SPACE, nullptr, "key_assign(Space);", "key_action(jump|0);"},
        {SDL_SCANCODE_LGUI, nullptr, "key_assign(undefined);", ""},  // past the key-name table
        {SDL_SCANCODE_UNKNOWN, [] { PushButton(SDL_BUTTON_RIGHT, true); PushButton(SDL_BUTTON_RIGHT, false); },
         "key_assign(mrb);", ""},
        {SDL_SCANCODE_UNKNOWN, [] { PushWheel(1); }, "key_assign(mwheel1);", "key_action(next|0);"},
        {SDL_SCANCODE_UNKNOWN, [] { PushWheel(-2); }, "key_assign(mwheel2);", "key_action(prev|0);"},
    };
    for (const Case& c : cases) {
        if (c.key != SDL_SCANCODE_UNKNOWN) {
            // The key is pressed before assign mode and the listener drained, so only the release
            // falls inside assign mode.
            PushKey(c.key, true);
            Frame();
            Take(listener);
        }
        input->SetAssignMode(true);
        if (c.key != SDL_SCANCODE_UNKNOWN) PushKey(c.key, false);
        else c.mouseInput();
        Frame();
        EXPECT_EQ(Take(ui), c.assigned);
        EXPECT_EQ(Take(listener), c.actions) << c.assigned;
        // One report ends assign mode by itself, and the second frame proves it is reported once.
        EXPECT_FALSE(input->IsAssignMode());
        Frame();
        EXPECT_EQ(Take(ui), "");
        Take(mainScript);
    }

    // Of two keys released together the lower code is assigned; both act.
    PushKey(SDL_SCANCODE_SPACE, true);
    PushKey(SDL_SCANCODE_SEMICOLON, true);
    Frame();
    Take(listener);
    input->SetAssignMode(true);
    PushKey(SDL_SCANCODE_SPACE, false);
    PushKey(SDL_SCANCODE_SEMICOLON, false);
    Frame();
    EXPECT_EQ(Take(ui), "key_assign(;);");
    EXPECT_EQ(Take(listener), "key_action(semi|0);key_action(jump|0);");
}

TEST_F(CNInputTest, AssignedButtonCountsAsPressedOnlyWhileStillHeld)
{
    // In assign mode the press frame only assigns mlb. The binding acts from the next frame while
    // the button is still down, then releases normally.
    input->SetAssignMode(true);
    PushButton(SDL_BUTTON_LEFT, true);
    Frame();
    EXPECT_EQ(Take(ui), "key_assign(mlb);");
    EXPECT_EQ(Take(listener), "");
    Frame();  // still held
    EXPECT_EQ(Take(listener), "key_action(fire|1);");
    PushButton(SDL_BUTTON_LEFT, false);
    Frame();
    EXPECT_EQ(Take(listener), "key_action(fire|0);");
    EXPECT_EQ(Take(ui), "");
}

TEST_F(CNInputTest, ButtonsSendTheirBindingsAndTheMiddleOneMouse2)
{
    PushButton(SDL_BUTTON_LEFT, true);
    PushButton(SDL_BUTTON_RIGHT, true);
    PushButton(SDL_BUTTON_MIDDLE, true);
    Frame();
    // mouse2 is in no line of kActions, yet the middle button sends it, while left and right
    // follow their bindings fire and mine.
    EXPECT_EQ(Take(listener), "key_action(fire|1);key_action(mine|1);key_action(mouse2|1);");
    Frame();  // held: nothing new
    EXPECT_EQ(Take(listener), "");
    PushButton(SDL_BUTTON_LEFT, false);
    PushButton(SDL_BUTTON_RIGHT, false);
    Frame();
    EXPECT_EQ(Take(listener), "key_action(fire|0);key_action(mine|0);");
    // The middle button's release arrives as an action even in assign mode, and assign mode stays
    // on because that button is never assigned.
    input->SetAssignMode(true);  // the middle button does not take part
    PushButton(SDL_BUTTON_MIDDLE, false);
    Frame();
    EXPECT_EQ(Take(listener), "key_action(mouse2|0);");
    EXPECT_TRUE(input->IsAssignMode());
    // No button release, including the earlier left and right ones, gave main any_key.
    EXPECT_EQ(Take(mainScript), "");
}

TEST_F(CNInputTest, WheelStepsArePassedAtMostEveryFifthOfASecond)
{
    g_frameTime = 0.125f;
    // Each frame adds 0.125 s. Frame 1's step comes at 0.125 s, under 0.2 s, and is dropped. Frame
    // 2's, at 0.25 s, passes as next. Frame 3's comes 0.125 s later and is dropped. Frame 5's
    // comes 0.25 s after the last pass and passes as prev. Frame 6's is dropped.
    const int steps[] = {1, 1, -1, 0, -1, 1};
    for (int step : steps) {
        if (step) PushWheel(step);
        Frame();
    }
    // The first comes before 0.2 s have passed; then every second frame.
    EXPECT_EQ(Take(listener), "key_action(next|0);key_action(prev|0);");
}

TEST_F(CNInputTest, CursorMovesByTheMouseSettingAndStaysOnTheScreen)
{
    struct Case {
        float setting;
        int dx, dy;
        int x, y;
    };
    // Motion is scaled by 1 plus the setting, and the cursor is kept in 0..639 by 0..479. A move
    // of 10,5 at setting 0 gives 10,5. The same move at setting 1 adds 20,10 to reach 30,15. -4,2
    // at setting 0.5 adds -6,3 to reach 24,18. The large moves stop at the edges.
    const Case cases[] = {
        {0.0f, 10, 5, 10, 5},       {1.0f, 10, 5, 30, 15},         {0.5f, -4, 2, 24, 18},
        {0.0f, -1000, 2000, 0, 479}, {0.0f, 5000, -5, 639, 474}, {0.0f, 0, 0, 639, 474},
    };
    for (const Case& c : cases) {
        mouse = c.setting;
        PushMotion(c.dx, c.dy);
        Frame();
        int x = -1, y = -1;
        input->GetMousePosition(x, y);
        EXPECT_EQ(x, c.x) << c.dx;
        EXPECT_EQ(y, c.y) << c.dy;
    }
    // Narrowing the screen pulls the cursor in on the next frame with no motion at all, so x falls
    // from 639 to 99.
    screenWidth = 100;  // a smaller screen takes the cursor in
    Frame();
    int x = -1, y = -1;
    input->GetMousePosition(x, y);
    EXPECT_EQ(x, 99);
}

TEST_F(CNInputTest, ARebindingReachesTheKeyboardOnlyAfterSaving)
{
    // SetAction finds the action by its text, Jump, and the binding shows J at once. The keyboard
    // keeps the old mapping until SaveActions, so J pressed before saving sends nothing, and
    // released after saving it sends jump|0.
    input->SetAction("Jump", "J");
    EXPECT_EQ(input->FindAction("jump")->keyName, "J");
    PushKey(SDL_SCANCODE_J, true);
    Frame();
    EXPECT_EQ(Take(listener), "");
    input->SaveActions();
    PushKey(SDL_SCANCODE_J, false);
    Frame();
    EXPECT_EQ(Take(listener), "key_action(jump|0);");
    EXPECT_NE(dir.Read("Actions.cfg").find("jump;Jump;J\r\n"), std::string::npos);
}

TEST_F(CNInputTest, DeactivationLetsGoOfTheKeyboardAndTheMouse)
{
    plat::Message message;
    message.kind = plat::Message::Activate;
    message.param = plat::Message::Inactive;
    // An Activate message with Inactive lets go of the input. Key and button presses made while
    // inactive must not surface once Active returns.
    MainWndProc(message);
    PushKey(SDL_SCANCODE_SPACE, true);  // while another window has the focus
    PushButton(SDL_BUTTON_LEFT, true);
    message.param = plat::Message::Active;
    MainWndProc(message);
    EXPECT_EQ(g_appActive, 1);
    Frame();
    EXPECT_EQ(Take(listener), "");
}

TEST(CNInputStartTest, RefusedWithoutActionsCfgStartedWithAnEmptyOne)
{
    ScratchDir dir;
    CPKernel kernel;
    plat::Window* window = plat::Window::Create("input", 64, 48, true);
    kernel.SetWindow(window);
    {
        // Constructing a CNInput sets g_input. AddTask fails and loads nothing while Actions.cfg
        // is missing, then succeeds on an empty file with no actions. After the kill, a pass and a
        // collection, g_input is null again.
        CPPtr<CNInput> input = new CNInput();
        EXPECT_EQ(g_input, input.Get());
        EXPECT_FALSE(kernel.AddTask(input));
        EXPECT_FALSE(input->HasLoadedActions());
        dir.Write("Actions.cfg", "");
        EXPECT_TRUE(kernel.AddTask(input));
        EXPECT_TRUE(input->GetActionNames().empty());
        kernel.KillAllTasks();
        kernel.RunPass();
    }
    CPManagedObject::CollectGarbage();
    EXPECT_EQ(g_input, nullptr);
    plat::Window::ShutdownSystem();
}

TEST(CNInputStartTest, ACutActionsCfgIsMadeWholeFromTheShippedBindings)
{
    ScratchDir dir;
    // Data/Actions.cfg gets the shipped defaults and Actions.cfg only their first half. Starting
    // must rebuild exactly the shipped text, bind Esc to menu and log what is lacking. The Data
    // copy must raise no complaint.
    const std::string shipped = ReadWholeFile(std::string(VEXMOOR_SOURCE_DIR) + "/defaults/Actions.cfg");
    ASSERT_NE(shipped.find("menu;Menu;Esc\r\n"), std::string::npos);
    dir.Write("Data/Actions.cfg", shipped);
    dir.Write("Actions.cfg", shipped.substr(0, shipped.size() / 2));
    CPKernel kernel;
    plat::Window* window = plat::Window::Create("input", 64, 48, true);
    kernel.SetWindow(window);
    {
        CPPtr<CNInput> input = new CNInput();
        testing::internal::CaptureStderr();
        ASSERT_TRUE(kernel.AddTask(input));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(input->FormatActions(), shipped);
        EXPECT_EQ(input->GetKeyBinding(LookupKeyCode("Esc")).text, "menu");
        EXPECT_NE(log.find("Actions.cfg lacks "), std::string::npos) << log;
        EXPECT_EQ(log.find("Data\\Actions.cfg: "), std::string::npos) << log;  // the shipped file reads whole
        kernel.KillAllTasks();
        kernel.RunPass();
    }
    CPManagedObject::CollectGarbage();
    plat::Window::ShutdownSystem();
}

// The action file's reading and writing need no devices.
class ActionsFileTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        input = nullptr;
        CPManagedObject::CollectGarbage();
    }
    CPPtr<CNInput> input = new CNInput();
};

TEST_F(ActionsFileTest, EveryKeyNameAndAwkwardTextRoundTrips)
{
    std::string text;
    std::vector<std::string> keys = {"mlb", "mrb", "mwheel1", "mwheel2"};
    for (int code = 1; code < kKeyNameCount; ++code) keys.push_back(GetKeyName(code));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Each key gets its own one-action input. SetAction by text t<i> moves the action from X
        // to keys[i], so the formatted line shows how that key's name is written.
        CPPtr<CNInput> one = new CNInput();
        const std::string n = std::to_string(i);
        one->ReadActions("a" + n + ";t" + n + ";X");
        one->SetAction("t" + n, keys[i]);
        text += one->FormatActions();
    }
    // Names and texts that need quoting too.
    text += "\"semi;colon\";\"say \"\"hi\"\"\";\",\"\r\n";
    text += QuoteToken("[x", ';') + ";" + QuoteToken("a//b /* c */", ';') + ";" + QuoteToken("]", ';') + "\n";

    input->ReadActions(text);
    const std::string written = input->FormatActions();
    CPPtr<CNInput> again = new CNInput();
    again->ReadActions(written);
    // Formatting, rereading and formatting again must give identical text.
    EXPECT_EQ(again->FormatActions(), written);
    ASSERT_EQ(again->GetActionNames().size(), keys.size() + 2);

    const std::vector<std::string>& names = again->GetActionNames();
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(again->FindAction("a" + std::to_string(i))->keyName, keys[i]);
    // Unquoted, the ";" key was written "a;t;;" and read back empty.
    EXPECT_NE(written.find(";\";\"\r\n"), std::string::npos);
    EXPECT_EQ(names[keys.size()], "semi;colon");
    EXPECT_EQ(again->FindAction("semi;colon")->text, "say \"hi\"");
    EXPECT_EQ(again->FindAction("semi;colon")->keyName, ",");
    EXPECT_EQ(again->FindAction("[x")->text, "a//b /* c */");
    EXPECT_EQ(again->FindAction("[x")->keyName, "]");
    for (int code = 1; code < kKeyNameCount; ++code) {
        if (std::string(GetKeyName(code)) == "undefined") continue;
        // Every key not named undefined must end bound to its action by name.
        EXPECT_EQ(again->GetKeyBinding(code).keyName, GetKeyName(code));
        EXPECT_TRUE(again->GetKeyBinding(code).bound);
    }
}

TEST_F(ActionsFileTest, FileIsWrittenAndReadBack)
{
    ScratchDir dir;
    input->ReadActions(kActions);
    // The written file keeps the order, ends each line with CRLF and quotes the semicolon key.
    ASSERT_EQ(input->WriteActions("Actions.cfg"), S_OK);
    EXPECT_EQ(dir.Read("Actions.cfg"),
              "jump;Jump;Space\r\nfire;Fire;mlb\r\nmine;Mine;mrb\r\nnext;Next weapon;mwheel1\r\n"
              "prev;Previous weapon;mwheel2\r\nsemi;Semicolon;\";\"\r\n");
    CPPtr<CNInput> reread = new CNInput();
    // The file is found whatever the case of its name. ; reads back as code 0x27 bound to semi.
    EXPECT_GE(reread->LoadActions("actions.CFG"), 0);  // any letter case
    EXPECT_EQ(reread->FindAction("semi")->keyName, ";");
    EXPECT_EQ(reread->GetKeyBinding(0x27).text, "semi");

    // An unreadable file changes nothing.
    EXPECT_LT(reread->LoadActions("missing.cfg"), 0);
    // The failed load left the six actions read before.
    EXPECT_EQ(reread->GetActionNames().size(), 6u);
}

TEST_F(ActionsFileTest, LinesAreReadAsTheyStand)
{
    input->ReadActions(
        "// a comment\n"
        "x;X;Q\n"
        "  x ; X2 ; W  \n"
        "/* a block\n"
        "still;in;it */\n"
        "y;;undefined\n");
    // Comment lines and a block comment spanning lines are skipped, and spaces around fields are
    // trimmed. A repeated name gives a second entry. Both entries then format as the later x;X2;W
    // with W's code 0x11, while Q's code 0x10 still sends x. The name undefined reads as code
    // 0x54.
    EXPECT_EQ(input->GetActionNames(), (std::vector<std::string>{"x", "x", "y"}));
    EXPECT_EQ(input->FindAction("x")->text, "X2");
    EXPECT_EQ(input->FindAction("x")->keyCode, 0x11);
    EXPECT_EQ(input->GetKeyBinding(0x10).text, "x");  // each line binds its key
    EXPECT_EQ(input->FindAction("y")->keyCode, 0x54);
    EXPECT_EQ(input->FormatActions(), "x;X2;W\r\nx;X2;W\r\ny;;undefined\r\n");
}

// What a cut or garbled file holds: no line of it is taken, none is written
// back, and the file is named with the first of them.
TEST_F(ActionsFileTest, LinesThatAreNoBindingsAreLeftOutAndTheFileNamed)
{
    // Each damaged line sits between two good ones. It is dropped and the good lines kept, and the
    // log counts 1 of 3 records and quotes it with control and delete bytes shown as ?.
    const struct {
        const char* line;
        const char* shown;  // as the log names it
    } cases[] = {
        {"w", "w"},
        {"menu;Me", "menu;Me"},
        {"menu;Menu;", "menu;Menu;"},
        {";Menu;Esc", ";Menu;Esc"},
        {"menu;Menu;Escape", "menu;Menu;Escape"},  // no key's name
        {"menu;Menu;esc", "menu;Menu;esc"},        // names are matched exactly
        {"menu;Menu;Esc\x01", "menu;Menu;Esc?"},
        {"me\x7fnu;Menu;Esc", "me?nu;Menu;Esc"},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        dir.Write("Actions.cfg", std::string("fire;Fire;mlb\r\n") + c.line + "\r\njump;Jump;Space\r\n");
        testing::internal::CaptureStderr();
        ASSERT_EQ(input->LoadActions("Actions.cfg"), S_OK) << c.line;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(input->FormatActions(), "fire;Fire;mlb\r\njump;Jump;Space\r\n") << c.line;
        EXPECT_NE(log.find(std::string("Actions.cfg: 1 of its 3 records do not read (the first: \"") + c.shown +
                           "\")"),
                  std::string::npos)
            << c.line << ": " << log;
    }
    // Random bytes: nothing reads, and the file is named once.
    std::string garbage;
    // 4096 bytes, each in 1..251 so none is NUL. The file must still load with S_OK, keep no
    // action and log a single line.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919 + 13) % 251 + 1);
    dir.Write("Actions.cfg", garbage);
    testing::internal::CaptureStderr();
    ASSERT_EQ(input->LoadActions("Actions.cfg"), S_OK);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(input->GetActionNames().empty());
    EXPECT_NE(log.find("Actions.cfg: "), std::string::npos) << log;
    EXPECT_NE(log.find(" records do not read"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

// The shipped bindings make a damaged file whole, and the menu is never
// left without its key.
TEST_F(ActionsFileTest, LackingActionsTakeTheirShippedKeysAndTheMenuAlwaysHasOne)
{
    const std::string shipped = "forward;Accelerate;W\r\nfire;Fire;mlb\r\nweapon1;Weapon 1;1\r\n"
                                "next;Next weapon;E\r\nmenu;Menu;Esc\r\n";
    // Each file is loaded and then completed from the shipped text. A lacking action takes its
    // shipped key unless another action holds it, in which case it gets undefined, and it is
    // placed after its shipped predecessor. The menu takes its shipped key, or Esc if there is
    // none, from whichever action held it.
    const struct {
        const char* name;
        std::string file;
        std::string shipped;
        std::string bindings;  // as written back
        std::vector<std::string> said;
    } cases[] = {
        {"cut in half", shipped.substr(0, shipped.size() / 2), shipped, shipped,
         {"Actions.cfg: 1 of its 3 records do not read (the first: \"weapon1;W\")",
          "Actions.cfg lacks 3 of the actions of Data\\Actions.cfg; they take their keys there: weapon1 (1), "
          "next (E), menu (Esc)\n"}},
        {"empty", "", shipped, shipped, {"Actions.cfg lacks 5 of"}},
        {"a lacking action's key is another's now, and the menu's",
         "weapon1;Weapon 1;E\r\nforward;Accelerate;Esc\r\n", shipped,
         // Each goes after the shipped action before it.
         "weapon1;Weapon 1;E\r\nnext;Next weapon;undefined\r\nmenu;Menu;Esc\r\nforward;Accelerate;undefined\r\n"
         "fire;Fire;mlb\r\n",
         {"fire (mlb), next (none: E is weapon1's), menu (Esc, taken from forward)\n"}},
        {"the menu left without a key", "menu;Menu;undefined\r\n", "menu;Menu;F10\r\n", "menu;Menu;F10\r\n",
         {"Actions.cfg leaves the menu without a key; it takes F10\n"}},
        {"the menu's key taken by a later line", "menu;Menu;Esc\r\nfire;Fire;Esc\r\n", "",
         "menu;Menu;Esc\r\nfire;Fire;undefined\r\n",
         {"Actions.cfg leaves the menu without a key; it takes Esc, taken from fire\n"}},
        {"a menu left without a key in the shipped file too", "jump;Jump;Esc\r\n", "menu;Menu;undefined\r\n",
         "menu;Menu;Esc\r\njump;Jump;undefined\r\n",
         {"they take their keys there: menu (undefined)\n",
          "Actions.cfg leaves the menu without a key; it takes Esc, taken from jump\n"}},
        {"no shipped bindings: a menu there takes Esc", "menu;Menu;undefined\r\n", "", "menu;Menu;Esc\r\n",
         {"it takes Esc\n"}},
        {"no shipped bindings, no menu: nothing is made up", "fire;Fire;mlb\r\n", "", "fire;Fire;mlb\r\n", {}},
        {"a whole file: nothing said", shipped, shipped, shipped, {}},
    };
    // (The log says each warning once: the cases' lines differ.)
    ScratchDir dir;
    for (const auto& c : cases) {
        dir.Write("Actions.cfg", c.file);
        testing::internal::CaptureStderr();
        ASSERT_EQ(input->LoadActions("Actions.cfg"), S_OK) << c.name;
        input->AddMissingActions(c.shipped);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(input->FormatActions(), c.bindings) << c.name;
        for (const std::string& line : c.said) EXPECT_NE(log.find(line), std::string::npos) << c.name << ": " << log;
        if (c.said.empty()) {
            EXPECT_EQ(log, "") << c.name;
        }
        // The keyboard sends what the bindings show: the menu from its key.
        const InputBinding* menu = input->FindAction("menu");
        // The keyboard map must agree with the written bindings: the menu's key, when it has one,
        // sends menu.
        if (menu && menu->keyCode) {
            EXPECT_EQ(input->GetKeyBinding(menu->keyCode).text, "menu") << c.name;
        }
    }
}

TEST_F(ActionsFileTest, SetActionMovesTheKeyAndLeavesUndefinedBehind)
{
    // SetAction("B", "Space") looks up text B and takes Space from a. That leaves a undefined with
    // code 0 and gives b Space's code 0x39.
    input->ReadActions("a;A;Space\nb;B;Q\nc;C;mlb\n");
    input->SetAction("B", "Space");
    EXPECT_EQ(input->FindAction("a")->keyName, "undefined");
    EXPECT_EQ(input->FindAction("a")->keyCode, 0);
    EXPECT_EQ(input->FindAction("b")->keyName, "Space");
    EXPECT_EQ(input->FindAction("b")->keyCode, 0x39);

    input->SetAction("A", "mrb");
    EXPECT_EQ(input->FindAction("a")->keyName, "mrb");
    input->SetAction("C", "Nope");  // not a key: only the freeing happens
    EXPECT_EQ(input->FindAction("c")->keyName, "mlb");
    // No action has text Nobody, yet mlb is still freed from c.
    input->SetAction("Nobody", "mlb");
    EXPECT_EQ(input->FindAction("c")->keyName, "undefined");

    CPPtr<CNInput> reread = new CNInput();
    reread->ReadActions(input->FormatActions());
    // After formatting and rereading, c's undefined reads as code 0x54, not the 0 that SetAction
    // left.
    EXPECT_EQ(reread->FindAction("c")->keyCode, 0x54);
}

}  // namespace
