#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "files/CPLineReader.h"
#include "gameapi/GameFunctionTables.h"
#include "scene/CPRenderObject.h"
#include "scene/ModelFixture.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "script/EngineFunctions.h"
#include "script/ScriptHandles.h"
#include "ui/CPButton.h"
#include "ui/CPFontManager.h"
#include "ui/CPInterface.h"
#include "support/ScreenSize.h"
#include "support/TextCount.h"

namespace {

// Reads one window line as a layout on a 256 × 256 texture does.
CPPtr<CPWindow> ReadWindow(const std::string& line)
{
    CPPtr<CPWindow> window = new CPWindow(nullptr);
    CPLineReader reader(line.data(), line.size());
    window->Init(reader, 256, 256);
    return window;
}

TEST(WindowLineTest, PositionsSizesAndAnchors)
{
    ScreenSize screen(1280, 1024);
    const std::string data = "w 10,20,100,40,0,0,100,40";
    CPPtr<CPWindow> plain = ReadWindow(data);
    EXPECT_EQ(plain->GetName(), "w");
    EXPECT_FLOAT_EQ(plain->GetX(), 9.5f);
    EXPECT_FLOAT_EQ(plain->GetY(), 19.5f);
    EXPECT_TRUE(plain->IsVisible());
    const CPVertex* v = plain->GetVertices();
    EXPECT_FLOAT_EQ(v[2].position.x, 100);
    EXPECT_FLOAT_EQ(v[2].position.y, 40);
    EXPECT_FLOAT_EQ(v[0].tu, 0);
    EXPECT_FLOAT_EQ(v[2].tu, 0.390625f);
    EXPECT_FLOAT_EQ(v[2].tv, 0.15625f);

    struct Case {
        const char* tail;
        float x, y, w, h;
        bool visible;
    };
    for (const Case& c : {
             Case{",true,rd", 265.5f, 275.5f, 100, 40, true},
             Case{",true,stretch", 9.5f, 19.5f, 125, 40 * 1024 / 768.0f, true},
             Case{",false", 9.5f, 19.5f, 100, 40, false},
             Case{",false,center", 9.5f - 512 + 640, 19.5f - 384 + 512, 100, 40, false},
             Case{",yes,lu", 9.5f, 19.5f, 100, 40, true},
             Case{",true,ld", 9.5f, 19.5f - 768 + 1024, 100, 40, true},
             Case{",true,ru", 9.5f - 1024 + 1280, 19.5f, 100, 40, true},
             Case{",true,cd", 9.5f - 512 + 640, 19.5f - 768 + 1024, 100, 40, true},
             Case{",true,cu", 9.5f - 512 + 640, 19.5f, 100, 40, true},
             Case{",true,elsewhere", 9.5f, 19.5f, 100, 40, true},
         }) {
        SCOPED_TRACE(c.tail);
        CPPtr<CPWindow> w = ReadWindow(data + c.tail);
        EXPECT_FLOAT_EQ(w->GetX(), c.x);
        EXPECT_FLOAT_EQ(w->GetY(), c.y);
        EXPECT_FLOAT_EQ(w->GetVertices()[2].position.x, c.w);
        EXPECT_FLOAT_EQ(w->GetVertices()[2].position.y, c.h);
        EXPECT_EQ(w->IsVisible(), c.visible);
    }
    // Missing numbers read 0; a line without data is an empty window.
    CPPtr<CPWindow> bare = ReadWindow("bare");
    EXPECT_FLOAT_EQ(bare->GetX(), -0.5f);
    EXPECT_FLOAT_EQ(bare->GetVertices()[2].position.x, 0);
}

TEST(WindowLineTest, HitTestIncludesTheEdges)
{
    CPPtr<CPWindow> w = ReadWindow("w 10.5,20.5,100,40,0,0,100,40");
    EXPECT_TRUE(w->HitTest(10, 20));
    EXPECT_TRUE(w->HitTest(110, 60));
    EXPECT_FALSE(w->HitTest(110.01f, 30));
    EXPECT_FALSE(w->HitTest(50, 60.01f));
    EXPECT_FALSE(w->HitTest(9.99f, 30));
}

// The renderer, a model loader, the script manager with the interface's
// script "menu" (of the category "interface", not started: its commands
// wait in its queue) and a font.
class InterfaceTest : public ModelFixture {
protected:
    void SetUp() override
    {
        m_dir.Write("Data/Effects/interface.fx", SourceFile("data/Effects/interface.fx"));
        m_dir.Write("Data/Effects/interface2.fx", SourceFile("data/Effects/interface2.fx"));
        m_dir.Write("Data/Textures/menu.tga", SolidTga(4, 4, 0xffffffff));
        m_dir.Write("Data/Meshes/arrow.rdf", "mesh = arrow.msh\n[arrow]\neffectfile = interface.fx\n");
        m_dir.Write("Data/Meshes/arrow.msh", meshgen::EncodeMesh({QuadNode("arrow", 0, 0, 4)}));
        m_dir.Write("Data/Fonts/f.fnt", "width\t64\nheight\t16\nx\t16\ny\t16\nA\t10\n");
        ModelFixture::SetUp();
        m_scripts = new CPScriptManager();
        m_script = new CPLuaScript();
        m_script->LoadSource("menu", "");
        m_scripts->AddScript(m_script, {"interface"});
        m_fonts = new CPFontManager();
        m_fonts->ReadFont("f", "width\t64\nheight\t16\nx\t16\ny\t16\nA\t10\n", 2, 0, 0);
    }
    void TearDown() override
    {
        // The hold an activation gives the interface's script, which a
        // running script would give back when told "delete_object".
        for (CPInterface* face : m_activated) {
            face->Deactivate();
            face->Release();
        }
        for (CPPtr<CPInterface>& face : m_faces) face = nullptr;
        m_faces.clear();
        delete m_fonts;
        m_script = nullptr;
        delete m_scripts;
        CPManagedObject::CollectGarbage();
        ModelFixture::TearDown();
    }

    CPInterface* Make(const std::string& layout, int layer = 0)
    {
        const std::string name = "face" + std::to_string(m_faces.size());
        m_dir.Write("Data/Interface/" + name + "1024.int", layout);
        CPPtr<CPInterface> face = new CPInterface();
        face->Load(name, layer);
        m_faces.push_back(face);
        return face.Get();
    }

    void Activate(CPInterface* face)
    {
        face->Activate(450);
        m_activated.push_back(face);
    }

    // The commands the script has been sent since the last call, as
    // "name:param,param".
    std::vector<std::string> Commands(bool withMoves = false)
    {
        std::vector<std::string> out;
        while (m_script->SetNextCommand()) {
            const ScriptCommand* c = m_script->GetCurrentCommand();
            if (!withMoves && c->name == "mouse_move") continue;
            if (c->name == "add_object" || c->name == "delete_object") continue;
            std::string line = c->name + ":";
            for (std::size_t i = 0; i < c->params.size(); ++i) line += (i ? "," : "") + c->params[i];
            out.push_back(line);
        }
        return out;
    }

    CPScriptManager* m_scripts = nullptr;
    CPPtr<CPLuaScript> m_script;
    CPFontManager* m_fonts = nullptr;
    std::vector<CPPtr<CPInterface>> m_faces;
    std::vector<CPInterface*> m_activated;
};

// Two buttons and a window; the first button overlaps the window.
const char* const kMenu =
    "menu\n"
    "menu.tga,256,256\n"
    "light,off,0,0,1,1,1,1\n"
    "button\n"
    "play 10.5,10.5,20,10,0,0,20,10\n"
    "play 0,0,20,10,0,10,20,10\n"
    "play 0,0,20,10,0,20,20,10\n"
    "window\n"
    "panel 20.5,10.5,30,30,0,0,30,30\n"
    "BUTTON\n"
    "quit 10.5,40.5,20,10,0,0,20,10\n"
    "quit 0,0,20,10,0,10,20,10\n"
    "quit 0,0,20,10,0,20,20,10\n"
    "cursor\n"
    "arrow arrow.rdf\n";

TEST_F(InterfaceTest, LayoutEntriesOfEveryKind)
{
    ScreenSize screen(1280, 1024);
    CPInterface* face = Make(
        "menu\n"
        "menu.tga,256,256\n"
        "light,on,0,0,1,0.5,0.25,1,smooth\n"
        "Window\n"
        "back 0,0,1024,768,0,0,4,4,true,stretch\n"
        "not a keyword\n"
        "window\n"
        "cursor 0,0,10,10,0,0,4,4\n"
        "button\n"
        "ok 100,100,50,20,0,0,4,4,false\n"
        "ok 0,0,60,30,0,0,4,4\n"
        "ok 0,0,70,40,0,0,4,4\n"
        "CURSOR\n"
        "first arrow.rdf\n"
        "cursor\n"
        "second arrow.rdf\n"
        "cursor\n"
        "broken missing.rdf\n"
        "text\n"
        "title f,512,20,A A,cu,false\n"
        "text\n"
        "later nofont,10,10\n",
        2);
    EXPECT_EQ(face->GetName(), "face0");
    EXPECT_EQ(face->GetScript().Get(), m_script.Get());
    ASSERT_TRUE(face->GetRenderObject()->GetMaterial());
    EXPECT_EQ(face->GetRenderObject()->GetMaterial()->GetType(), 202);
    EXPECT_EQ(face->GetRenderObject()->GetMaterial()->GetEffect()->GetName(), "interface2.fx");
    EXPECT_TRUE(face->IsLightOn());
    EXPECT_FLOAT_EQ(face->GetLight().direction.z, 1);
    EXPECT_FLOAT_EQ(face->GetLight().diffuse.g, 0.25f);
    EXPECT_FLOAT_EQ(face->GetLight().range, 10000);

    // The window named "cursor" is dropped.
    ASSERT_EQ(face->GetElements().size(), 2u);
    EXPECT_EQ(face->GetElements()[0]->GetName(), "back");
    EXPECT_FLOAT_EQ(face->GetElements()[0]->GetWidth(), 1280);
    EXPECT_EQ(face->FindWindow("cursor"), nullptr);
    auto* ok = dynamic_cast<CPButton*>(face->FindWindow("ok"));
    ASSERT_NE(ok, nullptr);
    EXPECT_FALSE(ok->IsVisible());
    EXPECT_FLOAT_EQ(ok->GetWidth(), 50);

    // The first cursor is current, the second hidden until chosen; the
    // one whose model is missing gets the loader's fallback model.
    ASSERT_TRUE(face->GetCursor());
    EXPECT_EQ(face->GetCursorName(), "first");
    ASSERT_NE(face->FindCursor("second"), nullptr);
    EXPECT_FALSE(face->FindCursor("second")->IsVisible());
    face->SetCursor("second");
    EXPECT_TRUE(face->FindCursor("second")->IsVisible());
    EXPECT_FALSE(face->FindCursor("first")->IsVisible());
    face->SetCursor("none");
    EXPECT_FALSE(face->GetCursor());
    EXPECT_EQ(face->GetCursorName(), "none");

    SPTextElement* title = face->FindText("title");
    ASSERT_NE(title, nullptr);
    EXPECT_FLOAT_EQ(title->x, 1280 / 2 + 0.5f);
    EXPECT_FLOAT_EQ(title->y, 20.5f);
    EXPECT_FALSE(title->centred);
    // Drawn centred when loaded: "A A" is 10 + 0 - 2 + 10 wide... the blank
    // is not in the font and steps back 2.
    auto* glyphs = dynamic_cast<CPRenderObject*>(title->textObject->GetDrawable());
    ASSERT_EQ(glyphs->GetLocalVertices().size(), 12u);
    EXPECT_FLOAT_EQ(glyphs->GetLocalVertices()[0].position.x, title->x - 18 / 2.0f);
    // Left-aligned when a script sets it.
    face->SetText("title", "A");
    EXPECT_FLOAT_EQ(glyphs->GetLocalVertices()[0].position.x, title->x);
    // A text in a font that is not loaded has no glyphs and no material.
    SPTextElement* later = face->FindText("later");
    ASSERT_NE(later, nullptr);
    EXPECT_FALSE(later->textObject->GetDrawable()->GetMaterial());
}

TEST_F(InterfaceTest, MissingLayoutLeavesAnEmptyInterface)
{
    CPPtr<CPInterface> face = new CPInterface();
    face->Load("nothing", 0);
    EXPECT_TRUE(face->GetElements().empty());
    EXPECT_FALSE(face->GetRenderObject()->GetMaterial());
    EXPECT_FALSE(face->GetScript());
    // Drawn all the same: passed by, nothing breaks.
    face->Draw();
    m_render->Update();
    // A layout cut short after its first line.
    CPInterface* cut = Make("menu\n");
    EXPECT_TRUE(cut->GetElements().empty());
}

// A layout some of whose lines or entries do not read whole (cut short,
// random bytes, a word no layout uses) is named once with its file and
// the first of them, however often it is loaded; the interface takes what
// it can. Names from random bytes reach the log readable.
TEST_F(InterfaceTest, LayoutsThatDoNotReadWholeAreNamedOnceWithTheirFile)
{
    const std::string menu = kMenu;
    std::string random = "menu\n";
    for (int i = 0; i < 300; ++i)
        random += static_cast<char>(i % 3 == 0 ? 0x80 + (i * 37) % 64 : i % 3 == 1 ? 'a' + i % 26 : (i * 13) % 32);
    const struct {
        const char* name;
        std::string layout;
        const char* first;  // the first line that does not read ("": any); none: silent
        int faults, records;
    } cases[] = {
        {"whole", menu, nullptr, 0, 0},
        {"window", menu.substr(0, menu.find("panel") + 18), "panel 20.5,10.5,30", 1, 5},
        {"button", menu.substr(0, menu.find("quit 0,0")), "BUTTON", 1, 6},
        {"keyword", menu.substr(0, menu.find("cursor") + 3), "cur", 1, 7},
        {"cursor", menu.substr(0, menu.find("arrow ")), "cursor", 1, 7},
        {"text", menu + "text\ntitle f,512,", "title f,512,", 1, 8},
        {"anchor", menu + "window\nw 0,0,1,1,0,0,1,1,true,cen\n", "w 0,0,1,1,0,0,1,1,true,cen", 1, 8},
        {"texture", "menu\nmenu.tg", "menu.tg", 2, 3},
        {"random", random, "", 7, 8},
    };
    for (const auto& c : cases) {
        m_dir.Write(std::string("Data/Interface/") + c.name + "1024.int", c.layout);
        testing::internal::CaptureStderr();
        for (int i = 0; i < 2; ++i) {
            CPPtr<CPInterface> face = new CPInterface();
            face->Load(c.name, 0);
        }
        CPManagedObject::CollectGarbage();
        const std::string log = testing::internal::GetCapturedStderr();
        if (!c.first) {
            EXPECT_EQ(log.find("do not read"), std::string::npos) << c.name << ": " << log;
            continue;
        }
        const std::string named = std::string("Data\\Interface\\") + c.name + "1024.int: " +
                                  std::to_string(c.faults) + " of its " + std::to_string(c.records) +
                                  " records do not read (the first: \"";
        EXPECT_EQ(Count(log, named), 1) << c.name << ": " << log;
        if (*c.first) {
            EXPECT_EQ(Count(log, named + c.first + "\")"), 1) << c.name << ": " << log;
        }
        for (unsigned char b : log) EXPECT_TRUE(b == '\n' || (b >= 0x20 && b < 0x7f)) << c.name << ": " << log;
    }
}

TEST_F(InterfaceTest, RebuildComposesVisibleElements)
{
    CPInterface* face = Make(kMenu);
    auto& vertices = face->GetRenderObject()->GetLocalVertices();
    auto& indices = face->GetRenderObject()->GetIndices();
    ASSERT_EQ(vertices.size(), 12u);
    EXPECT_FLOAT_EQ(vertices[4].position.x, 20);  // the panel's corner
    face->FindWindow("panel")->SetVisible(false);
    face->RebuildBuffers();
    ASSERT_EQ(vertices.size(), 8u);
    EXPECT_FLOAT_EQ(vertices[4].position.y, 40);  // quit moved up a place
    EXPECT_EQ(indices[11], 7);

    // Turned by any angle, the element is centred on its position.
    CPWindow* quit = face->FindWindow("quit");
    quit->SetAngle(0.001f);
    face->RebuildBuffers();
    const float cx = (vertices[4].position.x + vertices[6].position.x) / 2;
    const float cy = (vertices[4].position.y + vertices[6].position.y) / 2;
    EXPECT_NEAR(cx, 10, 0.05f);
    EXPECT_NEAR(cy, 40, 0.05f);
}

TEST_F(InterfaceTest, HoverPressAndRelease)
{
    CPInterface* face = Make(kMenu);
    auto* play = dynamic_cast<CPButton*>(face->FindWindow("play"));
    ASSERT_NE(play, nullptr);
    Activate(face);
    Commands(true);

    // Over play, which overlaps the panel and comes first.
    InterfaceMouseMove(22, 15);
    EXPECT_EQ(face->GetHotWindow().Get(), play);
    EXPECT_EQ(play->GetState(), CPButton::Hover);
    // The hover look's texture rectangle is in the mesh.
    EXPECT_FLOAT_EQ(face->GetRenderObject()->GetLocalVertices()[0].tv, 10 / 256.0f);

    InterfaceMouseDown(0, 22, 15);
    EXPECT_EQ(play->GetState(), CPButton::Pressed);
    // Moving within it brings the hover look back; released inside: "button".
    InterfaceMouseMove(21, 15);
    EXPECT_EQ(play->GetState(), CPButton::Hover);
    InterfaceMouseDown(0, 21, 15);
    InterfaceMouseUp(0, 21, 15);
    EXPECT_EQ(play->GetState(), CPButton::Hover);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"button:play"}));

    // Released outside: back to normal, nothing sent.
    InterfaceMouseDown(0, 21, 15);
    InterfaceMouseUp(0, 100, 100);
    EXPECT_EQ(play->GetState(), CPButton::Normal);
    EXPECT_TRUE(Commands().empty());

    // The right button over a button does nothing; over a window "window".
    InterfaceMouseUp(1, 21, 15);
    InterfaceMouseMove(40, 30);
    EXPECT_EQ(play->GetState(), CPButton::Normal);
    EXPECT_EQ(face->GetHotWindow().Get(), face->FindWindow("panel"));
    InterfaceMouseUp(1, 40, 30);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"window:panel,40.000000,30.000000"}));

    // Pressed outside everything, moved onto quit, released there: "button".
    InterfaceMouseMove(100, 100);
    EXPECT_FALSE(face->GetHotWindow());
    InterfaceMouseDown(0, 100, 100);
    InterfaceMouseMove(15, 45);
    InterfaceMouseUp(0, 15, 45);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"button:quit"}));
}

TEST_F(InterfaceTest, MouseMoveReportsAndInactiveInterfaces)
{
    ScreenSize screen(1280, 960);
    CPInterface* first = Make(kMenu);
    CPInterface* second = Make(kMenu);
    Activate(first);
    Activate(second);
    Commands(true);
    InterfaceMouseMove(640, 480);
    EXPECT_EQ(Commands(true), (std::vector<std::string>{"mouse_move:0.500000,0.500000"}));

    // The inactive one ignores moves but still forwards presses to the
    // window it had.
    InterfaceMouseMove(15, 45);
    second->Deactivate();
    InterfaceMouseMove(22, 15);
    EXPECT_EQ(first->GetHotWindow()->GetName(), "play");
    EXPECT_EQ(second->GetHotWindow()->GetName(), "quit");
    InterfaceMouseDown(0, 22, 15);
    InterfaceMouseUp(0, 22, 15);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"button:play"}));
    EXPECT_EQ(dynamic_cast<CPButton*>(second->FindWindow("quit"))->GetState(), CPButton::Normal);

    // Without a cursor model an interface tracks no hover.
    CPInterface* bare = Make("menu\nmenu.tga,4,4\nlight\nwindow\nw 0,0,10,10,0,0,1,1\n");
    Activate(bare);
    InterfaceMouseMove(5, 5);
    EXPECT_FALSE(bare->GetHotWindow());
}

// Runs a chunk with the engine functions and the game's tables.
void RunLua(const std::string& chunk, CPInterface* face)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    for (const luaL_Reg* table : {GetEngineFunctionTable(), GetGameFunctionTableA()})
        for (const luaL_Reg* row = table; row->name; ++row) lua_register(L, row->name, row->func);
    PushHandle(L, face);
    lua_setglobal(L, "face");
    ASSERT_EQ(luaL_dostring(L, chunk.c_str()), 0) << lua_tostring(L, -1);
    lua_close(L);
}

TEST_F(InterfaceTest, LockedButtonsIgnoreTheMouse)
{
    CPInterface* face = Make(kMenu);
    auto* play = dynamic_cast<CPButton*>(face->FindWindow("play"));
    Activate(face);
    InterfaceMouseMove(22, 15);
    ASSERT_EQ(play->GetState(), CPButton::Hover);
    Commands();

    // The hot button locked is told the mouse entered at (0, 0): it shows
    // its hover look while locked, and no longer takes the cursor.
    RunLua("LockButton(face, 'play')", face);
    EXPECT_FALSE(face->GetHotWindow());
    EXPECT_EQ(play->GetState(), CPButton::Hover);
    // The panel under it takes the cursor now.
    InterfaceMouseMove(22, 16);
    EXPECT_EQ(face->GetHotWindow()->GetName(), "panel");
    InterfaceMouseDown(0, 22, 16);
    InterfaceMouseUp(0, 22, 16);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"window:panel,22.000000,16.000000"}));

    RunLua("UnlockButton(face, 'play') LockButton(face, 'nothing')", face);
    InterfaceMouseMove(21, 15);
    EXPECT_EQ(face->GetHotWindow().Get(), play);
}

// A screen shown under a resting cursor: its backdrop, first in the layout,
// is under the cursor when the screen is activated, and only then does its
// script lock it and show its buttons. The button under the cursor lights
// by the next frame all the same, and again after the script shows it anew.
TEST_F(InterfaceTest, TheButtonUnderARestingCursorLightsWhenTheScreenChanges)
{
    CPInterface* face = Make("keys\n"
                             "menu.tga,256,256\n"
                             "light,off,0,0,1,1,1,1\n"
                             "window\n"
                             "panel 0,0,100,100,0,0,30,30\n"
                             "button\n"
                             "ok 0,0,20,10,0,0,20,10\n"
                             "ok 0,0,20,10,0,10,20,10\n"
                             "ok 0,0,20,10,0,20,20,10\n"
                             "cursor\n"
                             "arrow arrow.rdf\n");
    auto* ok = dynamic_cast<CPButton*>(face->FindWindow("ok"));
    ASSERT_NE(ok, nullptr);
    // Without an input task the cursor rests at (0, 0), over the button.
    Activate(face);
    EXPECT_EQ(face->GetHotWindow()->GetName(), "panel");
    RunLua("LockButton(face, 'panel') SetWindowVisible(face, 'ok', true) UpdateInterfaceBuffers(face)", face);
    EXPECT_EQ(ok->GetState(), CPButton::Normal);
    face->Draw();
    EXPECT_EQ(face->GetHotWindow().Get(), ok);
    EXPECT_EQ(ok->GetState(), CPButton::Hover);
    EXPECT_FLOAT_EQ(face->GetRenderObject()->GetLocalVertices()[4].tv, 10 / 256.0f);

    // Shown again by its script (which draws it unlit), it lights again.
    RunLua("SetWindowVisible(face, 'ok', true)", face);
    EXPECT_EQ(ok->GetState(), CPButton::Normal);
    face->Draw();
    EXPECT_EQ(ok->GetState(), CPButton::Hover);

    // Hidden, it is no longer the window under the cursor, and a click there
    // reaches it no more.
    RunLua("SetWindowVisible(face, 'ok', false)", face);
    face->Draw();
    EXPECT_FALSE(face->GetHotWindow());
    Commands();
    InterfaceMouseDown(0, 0, 0);
    InterfaceMouseUp(0, 0, 0);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(InterfaceTest, ScriptFunctions)
{
    CPInterface* face = Make(kMenu +
                             std::string("text\nscore f,10,10,A\n"));
    RunLua("SetWindowVisible(face, 'panel', false) UpdateInterfaceBuffers(face)"
           " SetWindowPositionShop(face, 'quit', 0.5, 0.5) SetWindowPosition(face, 'nothing', 1, 1)"
           " SetTextPosition(face, 'score', 30, 40) SetText(face, 'score', 'AA') SetText(nil, 'score', 'A')"
           " assert(GetChar(65.7) == 'A') assert(GetChar(256) == '') assert(GetInt(-2.7) == -2)"
           " SaveLog('x') UpdateInterface(face) UpdateInterface(nil) DeactivateInterface(nil) ActivateInterface(nil)",
           face);
    EXPECT_FALSE(face->FindWindow("panel")->IsVisible());
    EXPECT_EQ(face->GetRenderObject()->GetLocalVertices().size(), 8u);
    EXPECT_FLOAT_EQ(face->FindWindow("quit")->GetX(), 0);
    EXPECT_FLOAT_EQ(face->FindWindow("quit")->GetY(), 0);
    SPTextElement* score = face->FindText("score");
    auto* glyphs = dynamic_cast<CPRenderObject*>(score->textObject->GetDrawable());
    ASSERT_EQ(glyphs->GetLocalVertices().size(), 8u);
    EXPECT_FLOAT_EQ(glyphs->GetLocalVertices()[0].position.x, 30);
    EXPECT_FLOAT_EQ(glyphs->GetLocalVertices()[0].position.y, 40);

    // A created interface holds the script's reference; a second Release is
    // not the script's to give. Once its own script has let go of the hold
    // from the activation, it goes with the next collection.
    RunLua("local made = CreateInterface('face0', 0) ActivateInterface(made) DeactivateInterface(made)"
           " Release(made) Release(made)",
           face);
    CPManagedObject::CollectGarbage();
    ASSERT_EQ(InterfaceList.size(), 2u);
    CPInterface* made = InterfaceList[0] == face ? InterfaceList[1] : InterfaceList[0];
    made->Release();
    CPManagedObject::CollectGarbage();
    EXPECT_EQ(InterfaceList.size(), 1u);
}

}  // namespace
