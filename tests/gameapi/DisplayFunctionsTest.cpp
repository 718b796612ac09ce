// The in-game display on real OpenGL: a generated layout holding every
// element the display addresses, driven from real Lua through the game's
// tables, with a level, a player and a car of the tests' making.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "core/CPSettings.h"
#include "game/CPCamera.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPPlayer.h"
#include "gameapi/DisplayFunctions.h"
#include "gameapi/OffscreenArrow.h"
#include "platform/math/MathConstants.h"
#include "Render/CPPerspectiveCamera.h"
#include "scene/CPRenderObject.h"
#include "scene/ModelFixture.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "support/LuaCall.h"
#include "support/ScreenSize.h"
#include "ui/CPFontManager.h"
#include "ui/CPInterface.h"

namespace {

using plat::kPi;

// A camera 30 units above and behind a point far from everything the tests
// place near the origin: those are all out of its view.
CPPtr<CPCamera> CameraAt(const Vector3& target)
{
    CPPtr<CPCamera> camera = new CPCamera();
    camera->distance = 30;
    camera->target = target;
    camera->Update();
    return camera;
}

TEST(OffscreenArrowTest, SegmentsMeetWithTheirEndsIncluded)
{
    struct Case {
        const char* what;
        plat::Vec2 p0, p1, q0, q1;
        bool meet;
        plat::Vec2 at;
    };
    const Case cases[] = {
        {"crossing", {0, 0}, {4, 4}, {0, 4}, {4, 0}, true, {2, 2}},
        {"at p1", {0, 0}, {2, 2}, {2, 0}, {2, 4}, true, {2, 2}},
        {"at q0", {0, 0}, {4, 0}, {3, 0}, {3, 5}, true, {3, 0}},
        {"short of q", {0, 0}, {1, 1}, {0, 4}, {4, 0}, false, {}},
        {"past q's end", {0, 0}, {4, 4}, {3, 1}, {5, -1}, false, {}},
        {"parallel", {0, 0}, {4, 0}, {0, 1}, {4, 1}, false, {}},
        {"on one line", {0, 0}, {4, 0}, {2, 0}, {6, 0}, false, {}},
        {"empty p", {1, 1}, {1, 1}, {0, 0}, {4, 4}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::Vec2 at{-7, -7};
        EXPECT_EQ(IntersectSegments2D(c.p0, c.p1, c.q0, c.q1, at), c.meet);
        if (c.meet) {
            EXPECT_FLOAT_EQ(at.x, c.at.x);
            EXPECT_FLOAT_EQ(at.y, c.at.y);
        }
    }
}

TEST(OffscreenArrowTest, ScreenEdgeAgainstTheBorderOfEveryDirection)
{
    // Any direction from the centre: 20 pixels further along it lies the
    // border, and the point lies along the direction (or against it).
    for (const auto& [w, h] : {std::pair{800, 600}, std::pair{801, 601}, std::pair{320, 1000}}) {
        ScreenSize screen(w, h);
        const float cx = static_cast<float>(w / 2), cy = static_cast<float>(h / 2);
        std::mt19937 random(static_cast<unsigned>(w));
        std::uniform_real_distribution<float> turn(-kPi, kPi);
        for (int i = 0; i < 2000; ++i) {
            const float a = turn(random);
            const bool flip = i % 2 == 0;
            const plat::Vec2 point{cx + 500 * std::cos(a), cy + 500 * std::sin(a)};
            const Vector3 r = ClampToScreenEdge(point, flip);
            const float ux = (flip ? 1 : -1) * std::cos(a), uy = (flip ? 1 : -1) * std::sin(a);
            const float bx = r.x + 20 * ux, by = r.y + 20 * uy;
            const float off = std::min({std::fabs(bx), std::fabs(by), std::fabs(bx - 2 * cx), std::fabs(by - 2 * cy)});
            ASSERT_LT(off, 0.01f) << w << "x" << h << " angle " << a;
            ASSERT_TRUE(bx > -0.01f && bx < 2 * cx + 0.01f && by > -0.01f && by < 2 * cy + 0.01f);
            // Along the direction: the cross product vanishes, the dot is positive.
            ASSERT_NEAR((bx - cx) * uy - (by - cy) * ux, 0, 0.05f);
            ASSERT_GT((bx - cx) * ux + (by - cy) * uy, 0);
            EXPECT_EQ(r.z, 0);
        }
    }

    ScreenSize screen(800, 600);
    struct Case {
        const char* what;
        plat::Vec2 point;
        bool flip;
        float x, y;
    };
    const Case cases[] = {
        // Straight into the bottom right corner, where two edges end.
        {"corner", {800, 600}, true, 800 - 16, 600 - 12},
        {"corner flipped", {800, 600}, false, 16, 12},
        {"up", {400, -5}, true, 400, 20},
        {"left flipped", {401, 300}, false, 20, 300},
        // No direction from the centre itself: nothing meets it.
        {"centre", {400, 300}, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vector3 r = ClampToScreenEdge(c.point, c.flip);
        EXPECT_NEAR(r.x, c.x, 1e-3f);
        EXPECT_NEAR(r.y, c.y, 1e-3f);
    }
}

TEST(OffscreenArrowTest, ArrowsOnAnEightHundredBySixHundredScreen)
{
    ScreenSize screen(800, 600);
    CPPtr<CPCamera> camera = CameraAt({1000, 1000, 0});
    const CPPerspectiveCamera* view = camera->GetPerspectiveCamera().Get();
    struct Case {
        const char* what;
        Vector3 target;
        float angle, x, y;
    };
    const Case cases[] = {
        {"south", {0, 10, 0}, kPi / 4, 569.6f, 17.2f},
        {"east", {10, 0, 0}, -kPi / 4, 97.4f, 13.7f},
        // Only the height differs: no direction at all.
        {"overhead", {0, 0, 5}, kPi / 2, 16, 12},
        // A direction whose turned unit vector rounds past 1: the arc
        // cosine still has a value.
        {"rounding", {-810.784546f, -810.793884f, 0}, -kPi, 335.8f, 580.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vector3 position{-1, -1, -1};
        float angle = -9;
        ASSERT_TRUE(PlaceOffscreenArrow(view, c.target, {0, 0, 0}, position, angle));
        EXPECT_NEAR(angle, c.angle, 1e-3f);
        EXPECT_NEAR(position.x, c.x, 0.05f);
        EXPECT_NEAR(position.y, c.y, 0.05f);
    }

    // In view, or with no camera: no arrow, the outputs as they were.
    Vector3 position{-1, -2, -3};
    float angle = -9;
    EXPECT_FALSE(PlaceOffscreenArrow(view, {1000, 1000, 0}, {0, 0, 0}, position, angle));
    EXPECT_FALSE(PlaceOffscreenArrow(nullptr, {0, 10, 0}, {0, 0, 0}, position, angle));
    EXPECT_EQ(position.x, -1);
    EXPECT_EQ(angle, -9);
}

// The layout of the tests' display: every element the display names,
// hidden at first, in a 64 x 64 texture whose left half is red and right
// half green. "no_mina" and "slot2" stand inside the tests' 64 x 64 screen,
// the rest outside it.
std::string Layout(bool withPlaces = true)
{
    std::string text = "gamemenu\nhud.tga,64,64\nlight,off,0,0,1,1,1,1\n";
    auto window = [&](const std::string& name, int x, int y, const char* look = "32,0,16,16") {
        text += "window\n" + name + " " + std::to_string(x) + "," + std::to_string(y) + ",16,16," + look + ",false\n";
    };
    if (withPlaces) {
        window("slot2", 40, 40);
        window("no_mina", 8, 8, "0,0,16,16");
    }
    for (const char* name : {"hmgun", "hmgun2", "ssrlauncher", "ssrlauncher2", "firethrower", "lgun", "contact",
                             "super1", "green3", "green4", "arrow", "mines", "mine1", "engine1"})
        window(name, 300, 300);
    for (int i = 1; i <= 4; ++i) window("point" + std::to_string(i), 200 + 10 * i, 500);
    for (int i = 1; i <= 10; ++i) window("arrow" + std::to_string(i), 300, 300);
    for (const char* cursor : {"fire", "rocket", "plazma"}) text += "cursor\n" + std::string(cursor) + " arrow.rdf\n";
    for (const char* name : {"score", "score2", "time", "life", "bombs", "mines"})
        text += "text\n" + std::string(name) + " d,100,100,--\n";
    return text;
}

class DisplayTest : public ModelFixture {
protected:
    // The digits font: cells of 16 x 16 in a 256 x 32 texture.
    static constexpr const char* kFontCharacters = "0123456789:-";

    void SetUp() override
    {
        m_dir.Write("Data/Effects/interface.fx", SourceFile("data/Effects/interface.fx"));
        std::vector<plat::Color> texels(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) texels[y * 64 + x] = x < 32 ? 0xffff0000 : 0xff00ff00;
        m_dir.Write("Data/Textures/hud.tga", plat::EncodeTga(64, 64, texels.data()));
        m_dir.Write("Data/Meshes/arrow.rdf", "mesh = arrow.msh\n[arrow]\neffectfile = interface.fx\n");
        m_dir.Write("Data/Meshes/arrow.msh", meshgen::EncodeMesh({QuadNode("arrow", 0, 0, 4)}));
        ModelFixture::SetUp();
        m_scripts = std::make_unique<CPScriptManager>();
        // Running, but reading nothing: what it is sent waits in its queue.
        m_menu = new CPLuaScript();
        m_menu->LoadSource("gamemenu", "while true do Update() end");
        m_scripts->AddScript(m_menu, {"interface"});
        ASSERT_TRUE(m_kernel->AddTask(m_menu));
        m_fonts = std::make_unique<CPFontManager>();
        std::string metrics = "width\t256\nheight\t32\nx\t16\ny\t16\n";
        for (const char* c = kFontCharacters; *c; ++c) metrics += std::string(1, *c) + "\t8\n";
        m_fonts->ReadFont("d", metrics, 2, 0, 0);
        m_data = std::make_unique<CPGameData>();
        m_data->texts["gtnl"] = "Drive on";
        m_data->texts["gtpg"] = "Go on";
        m_lua.RegisterGameFunctions();
        g_hudArrowBlinkTime = g_hudTargetBlinkTime = 0;
        g_hudTargetBlinkOn = false;
        g_hudMissionTextSent = 0;
        // A refresh every eighth of a second: the blink clocks add exactly.
        g_frameTime = 0.125f;
        m_zoom = g_cameraZoom;
        g_cameraZoom = -3;
        m_face = Make(Layout());
    }
    void TearDown() override
    {
        g_cameraZoom = m_zoom;
        g_frameTime = 0;
        m_level.reset();
        m_player = nullptr;
        m_faces.clear();
        m_fonts.reset();
        m_kernel->KillAllTasks();
        m_kernel->RunPass();
        m_menu = nullptr;
        m_scripts.reset();
        m_data.reset();
        CPManagedObject::CollectGarbage();
        ModelFixture::TearDown();
    }

    CPInterface* Make(const std::string& layout)
    {
        const std::string name = "hud" + std::to_string(m_faces.size());
        m_dir.Write("Data/Interface/" + name + "1024.int", layout);
        CPPtr<CPInterface> face = new CPInterface();
        face->Load(name, 0);
        m_faces.push_back(face);
        m_lua.SetHandle(name.c_str(), face.Get());
        return face.Get();
    }

    // A level with its camera far off and the player at the origin.
    CPLevel& MakeLevel()
    {
        m_level = std::make_unique<CPLevel>();
        m_level->camera = CameraAt({1000, 1000, 0});
        m_player = new CPPlayer();
        m_player->SetPosition({0, 0, 0});
        m_level->SetPlayer(m_player);
        return *m_level;
    }

    CPPtr<CPGameObject> Object(const Vector3& at)
    {
        CPPtr<CPGameObject> object = new CPGameObject("target");
        object->SetPosition(at);
        return object;
    }

    void SetCheckpoint(const Vector3& at)
    {
        m_level->checkpoints.clear();
        m_level->checkpoints.push_back({"1", 1, Object(at)});
        m_level->nextCheckpoint = m_level->checkpoints.begin();
        m_level->currentCheckpoint = m_level->checkpoints.front().object;
    }

    // Runs a chunk; an error fails the test and comes back as its text.
    std::string Run(const std::string& chunk)
    {
        const std::vector<std::string> results = m_lua.Run(chunk);
        return !results.empty() && results[0].rfind("error: ", 0) == 0 ? results[0] : "";
    }
    // The chunk's results as script text.
    std::vector<std::string> Results(const std::string& chunk) { return m_lua.Run(chunk); }

    // The text a text element shows, read back from its glyphs.
    std::string Text(const std::string& name, CPInterface* face = nullptr)
    {
        SPTextElement* element = (face ? face : m_face)->FindText(name);
        if (!element) return "<none>";
        auto* glyphs = dynamic_cast<CPRenderObject*>(element->textObject->GetDrawable());
        const std::vector<CPVertex>& v = glyphs->GetLocalVertices();
        std::string text;
        for (std::size_t i = 0; i + 3 < v.size(); i += 4) {
            const int k = static_cast<int>(std::lround(v[i].tu * 16)) + 16 * static_cast<int>(std::lround(v[i].tv * 2));
            text += k < 12 ? kFontCharacters[k] : '?';
        }
        return text;
    }

    bool Shown(const std::string& name, CPInterface* face = nullptr)
    {
        CPWindow* window = (face ? face : m_face)->FindWindow(name);
        EXPECT_TRUE(window) << name;
        return window && window->IsVisible();
    }
    // The names of the windows shown, in layout order.
    std::string ShownWindows(CPInterface* face = nullptr)
    {
        std::string names;
        for (const CPPtr<CPWindow>& w : (face ? face : m_face)->GetElements())
            if (w->IsVisible()) names += (names.empty() ? "" : " ") + w->GetName();
        return names;
    }
    std::string ShownArrows()
    {
        std::string shown;
        for (int i = 1; i <= 10; ++i) shown += Shown("arrow" + std::to_string(i)) ? '1' : '0';
        return shown;
    }

    // What "gamemenu" was sent since the last call, as "name:param".
    std::vector<std::string> Sent()
    {
        std::vector<std::string> out;
        while (m_menu->SetNextCommand()) {
            const ScriptCommand* c = m_menu->GetCurrentCommand();
            std::string line = c->name + ":";
            for (std::size_t i = 0; i < c->params.size(); ++i) line += (i ? "," : "") + c->params[i];
            out.push_back(line);
        }
        return out;
    }

    void Refresh(int times = 1)
    {
        for (int i = 0; i < times; ++i) ASSERT_EQ(Run("UpdateGameInterface(hud0)"), "");
    }

    std::unique_ptr<CPScriptManager> m_scripts;
    CPPtr<CPLuaScript> m_menu;
    std::unique_ptr<CPFontManager> m_fonts;
    std::unique_ptr<CPGameData> m_data;
    std::unique_ptr<CPLevel> m_level;
    CPPtr<CPPlayer> m_player;
    std::vector<CPPtr<CPInterface>> m_faces;
    CPInterface* m_face = nullptr;
    LuaCall m_lua;
    float m_zoom = 0;
};

TEST_F(DisplayTest, OverheadViewChangesNothing)
{
    MakeLevel();
    SetCheckpoint({0, 10, 0});
    const std::string before = ShownWindows();
    g_cameraZoom = 1;
    Refresh();
    EXPECT_EQ(ShownWindows(), before);
    EXPECT_EQ(Text("life"), "--");
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(g_hudTargetBlinkTime, 0);
}

TEST_F(DisplayTest, WithoutALevelNoMinesAndTheCursorStays)
{
    m_data->currentCar.weapons = {"hmgun3", "", ""};
    m_data->currentCar.upgradeLevels = {2, 0, 0};
    ASSERT_EQ(Run("SetCursor(hud0, 'rocket')"), "");
    Refresh();
    EXPECT_EQ(ShownWindows(), "no_mina hmgun super1 point1 point2");
    EXPECT_EQ(Text("mines"), "00");
    EXPECT_EQ(Text("bombs"), "00");
    EXPECT_EQ(Text("life"), "--");
    EXPECT_EQ(m_face->GetCursorName(), "rocket");
    EXPECT_TRUE(m_face->FindCursor("rocket")->IsVisible());
    EXPECT_EQ(Results("return UpdateTime(hud0)"), std::vector<std::string>{});
    EXPECT_EQ(Text("time"), "--");
    EXPECT_TRUE(Sent().empty());

    // Drawn on the screen: the red "no_mina" where the layout puts it, the
    // green weapon icon where the hidden "slot2" is, nothing else.
    m_face->Draw();
    m_render->Update();
    EXPECT_EQ(Pixel(12, 12), 0xffff0000u);
    EXPECT_EQ(Pixel(44, 44), 0xff00ff00u);
    EXPECT_EQ(Pixel(30, 50), 0xff000000u);
}

TEST_F(DisplayTest, CheckpointArrowBlinksAndTheMissionTextGoesOncePerStretch)
{
    ScreenSize screen(800, 600);
    CPLevel& level = MakeLevel();
    SetCheckpoint({0, 10, 0});
    Refresh();
    EXPECT_EQ(Sent(), std::vector<std::string>{"mission_text:Drive on"});
    CPWindow* arrow = m_face->FindWindow("arrow");
    EXPECT_NEAR(arrow->GetX(), 569.6f, 0.05f);
    EXPECT_NEAR(arrow->GetY(), 17.2f, 0.05f);
    EXPECT_NEAR(arrow->GetAngle(), kPi / 4, 1e-4f);

    // Hidden at first; it changes every second refresh, at 0.25 s.
    std::string blinks;
    for (int i = 0; i < 9; ++i) {
        blinks += arrow->IsVisible() ? '1' : '0';
        Refresh();
    }
    EXPECT_EQ(blinks, "011001100");
    EXPECT_TRUE(Sent().empty());

    // In view: hidden at once, the clock back at 0.
    level.currentCheckpoint->SetPosition({1000, 1000, 0});
    Refresh();
    EXPECT_FALSE(arrow->IsVisible());
    EXPECT_EQ(g_hudArrowBlinkTime, 0);

    // No checkpoint to drive to: the next one's text goes out again, with
    // the key of a mission after the first.
    level.currentCheckpoint = nullptr;
    Refresh();
    EXPECT_FALSE(arrow->IsVisible());
    EXPECT_TRUE(Sent().empty());
    m_data->currentMission = 2;
    SetCheckpoint({10, 0, 0});
    Refresh(2);
    EXPECT_EQ(Sent(), std::vector<std::string>{"mission_text:Go on"});
    EXPECT_NEAR(arrow->GetAngle(), -kPi / 4, 1e-4f);
    EXPECT_NEAR(arrow->GetX(), 97.4f, 0.05f);

    // The end of the list: no target either.
    level.nextCheckpoint = level.checkpoints.end();
    Refresh();
    EXPECT_EQ(g_hudMissionTextSent, 0);
}

TEST_F(DisplayTest, TenTargetArrowsShareOnePhase)
{
    ScreenSize screen(800, 600);
    CPLevel& level = MakeLevel();
    m_data->currentMission = 1;
    // One target in view, then eleven out of it: six in the target group,
    // five among the stage's targets.
    CPLevel::ObjectList* group = level.Group(GroupTargetGroups, 0);
    CPLevel::ObjectList* stage = level.Group(GroupStageTargets, 0);
    group->push_back(Object({1000, 1000, 0}));
    for (int i = 0; i < 11; ++i) {
        const float a = 0.3f * static_cast<float>(i);
        (i < 6 ? group : stage)->push_back(Object({20 * std::cos(a), 20 * std::sin(a), 0}));
    }

    // Hidden for the first half second, then shown for the next.
    std::vector<std::string> phases;
    for (int i = 0; i < 6; ++i) {
        Refresh();
        phases.push_back(ShownArrows());
    }
    EXPECT_EQ(phases, (std::vector<std::string>{"0000000000", "0000000000", "0000000000", "1111111111",
                                                "1111111111", "1111111111"}));

    // Arrow n points at the n-th target out of view; the eleventh has none.
    for (int n = 1; n <= 10; ++n) {
        auto it = n <= 6 ? std::next(group->begin(), n) : std::next(stage->begin(), n - 7);
        Vector3 position;
        float angle = 0;
        ASSERT_TRUE(PlaceOffscreenArrow(level.camera->GetPerspectiveCamera().Get(), (*it)->GetPosition(),
                                        {0, 0, 0}, position, angle));
        CPWindow* arrow = m_face->FindWindow("arrow" + std::to_string(n));
        EXPECT_FLOAT_EQ(arrow->GetX(), position.x) << n;
        EXPECT_FLOAT_EQ(arrow->GetAngle(), angle) << n;
    }

    // Three left: the other seven hidden.
    stage->clear();
    group->resize(4);
    Refresh();
    EXPECT_EQ(ShownArrows(), "1110000000");

    // None out of view: the clock runs on and the next one out changes the
    // phase at once.
    for (auto& object : *group) object->SetPosition({1000, 1000, 0});
    Refresh(10);
    EXPECT_EQ(ShownArrows(), "0000000000");
    group->back()->SetPosition({0, 30, 0});
    Refresh();
    EXPECT_EQ(ShownArrows(), "0000000000");

    // The first mission shows no target arrows at all.
    group->back()->SetPosition({0, 30, 0});
    g_hudTargetBlinkOn = true;
    m_data->currentMission = 0;
    Refresh();
    EXPECT_EQ(ShownArrows(), "0000000000");
}

// The first mission's rules (its own words, no target arrows) go by the
// current mission, which is the mission being played while a level runs
// (the main script makes it so, and puts the mission reached back after):
// the first mission played again after the whole game is won is still the
// first, and any other is not.
TEST_F(DisplayTest, TheFirstMissionsRulesGoByTheMissionPlayed)
{
    ScreenSize screen(800, 600);
    struct Case {
        std::int32_t played;
        const char* text;
        const char* arrows;
    };
    const Case cases[] = {
        {0, "mission_text:Drive on", "0000000000"},
        {1, "mission_text:Go on", "1000000000"},
        {10, "mission_text:Go on", "1000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.played) + " played");
        CPLevel& level = MakeLevel();
        level.Group(GroupTargetGroups, 0)->push_back(Object({0, 30, 0}));
        SetCheckpoint({0, 10, 0});
        m_data->currentMission = c.played;
        // Each a level of its own, the last left with its checkpoint ahead.
        ASSERT_EQ(Run("InitGameInterface(hud0)"), "");
        g_hudTargetBlinkOn = true;
        g_hudTargetBlinkTime = 0;
        Refresh();
        EXPECT_EQ(Sent(), std::vector<std::string>{c.text});
        EXPECT_EQ(ShownArrows(), c.arrows);
    }
}

// With a panel at the foot of the display, the arrows keep between the
// top lines' band and the panel's, each as deep as the panel stands from
// the screen's foot: the arrow to a checkpoint up the screen, which stood
// on the top edge, comes down below the top lines; the sides keep theirs.
TEST_F(DisplayTest, ArrowsKeepClearOfTheTopLinesAndThePanel)
{
    ScreenSize screen(800, 600);
    // The panel 68 from the foot, as the shipped display has it.
    m_face = Make(Layout() + "window\npanel 8,532,400,60,0,0,16,16,true\n");
    CPLevel& level = MakeLevel();
    m_data->currentMission = 1;
    level.Group(GroupTargetGroups, 0)->push_back(Object({-30, 0, 0}));
    level.Group(GroupTargetGroups, 0)->push_back(Object({30, -5, 0}));
    SetCheckpoint({0, 10, 0});
    g_hudTargetBlinkOn = true;
    ASSERT_EQ(Run("UpdateGameInterface(hud1)"), "");

    // Each where it would stand on the border, its height brought between
    // the bands.
    const CPPerspectiveCamera* view = level.camera->GetPerspectiveCamera().Get();
    const float size = 16;
    // The layout's half-pixel placing makes the band 67.5 deep.
    const float band = 600 - m_face->FindWindow("panel")->GetY();
    EXPECT_NEAR(band, 68, 0.5f);
    const std::pair<const char*, Vector3> arrows[] = {{"arrow", {0, 10, 0}}, {"arrow1", {-30, 0, 0}},
                                                      {"arrow2", {30, -5, 0}}};
    for (const auto& [name, target] : arrows) {
        Vector3 border;
        float angle = 0;
        ASSERT_TRUE(PlaceOffscreenArrow(view, target, {0, 0, 0}, border, angle));
        if (std::string(name) == "arrow") {
            EXPECT_LT(border.y - size / 2, 68.0f) << "not on the top lines at first";
        }
        CPWindow* arrow = m_face->FindWindow(name);
        EXPECT_FLOAT_EQ(arrow->GetX(), border.x) << name;
        EXPECT_FLOAT_EQ(arrow->GetY(), std::clamp(border.y, band + size / 2, 600 - band - size / 2)) << name;
    }
}

// The panel and the minimap hide the field under them: the display tells
// the level where they stand each frame, and nothing while the overhead
// view shows no display.
TEST_F(DisplayTest, TheDisplayTellsTheLevelWhatItCovers)
{
    ScreenSize screen(800, 600);
    m_face = Make(Layout() + "window\npanel 8,532,400,60,0,0,16,16,true\n");
    CPLevel& level = MakeLevel();
    level.minimap = new CPMiniMap();
    level.minimap->screenPosition[0] = 607;
    level.minimap->screenPosition[1] = 407;
    ASSERT_EQ(Run("UpdateGameInterface(hud1)"), "");
    const CPWindow* panel = m_face->FindWindow("panel");
    ASSERT_EQ(level.displayCover.size(), 2u);
    EXPECT_EQ(level.displayCover[0].x, panel->GetX());
    EXPECT_EQ(level.displayCover[0].y, panel->GetY());
    EXPECT_EQ(level.displayCover[0].width, panel->GetWidth());
    EXPECT_EQ(level.displayCover[0].height, panel->GetHeight());
    EXPECT_EQ(level.displayCover[1].x, 607);
    EXPECT_EQ(level.displayCover[1].y, 407);
    EXPECT_EQ(level.displayCover[1].width, CPMiniMap::kSize);

    // A hidden panel covers nothing.
    m_face->ShowWindow("panel", false);
    ASSERT_EQ(Run("UpdateGameInterface(hud1)"), "");
    ASSERT_EQ(level.displayCover.size(), 1u);
    EXPECT_EQ(level.displayCover[0].x, 607);

    g_cameraZoom = 1;
    ASSERT_EQ(Run("UpdateGameInterface(hud1)"), "");
    EXPECT_TRUE(level.displayCover.empty());
}

TEST_F(DisplayTest, WeaponIconAndUpgradePoints)
{
    MakeLevel();
    struct Case {
        std::int32_t slot;
        const char* weapon;
        std::int32_t upgrade;
        const char* icon;    // "" for none
        const char* points;  // point1 to point4
    };
    const Case cases[] = {
        {0, "hmgun2", 0, "hmgun", "0000"},
        {0, "hmgun3", 4, "hmgun", "1111"},
        // Only the first slot folds the hmgun family.
        {1, "hmgun2", 4, "hmgun2", "1111"},
        {1, "ssrlauncher2", 2, "ssrlauncher", "1100"},
        {0, "ssrlauncher2", 3, "ssrlauncher2", "1110"},
        {2, "firethrower3", 1, "firethrower", "1000"},
        {0, "lgun", 9, "lgun", "1111"},
        {-1, "hmgun", 4, "", "----"},
        {2, "", 4, "", "----"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot) + " " + c.weapon);
        // Everything shown, at (300, 300): what the refresh leaves is its own.
        for (const CPPtr<CPWindow>& w : m_face->GetElements()) {
            w->SetVisible(true);
            if (w->GetName() != "slot2" && w->GetName() != "no_mina") w->SetPosition(300, 300);
        }
        for (int i = 1; i <= 4; ++i) m_face->ShowWindow("point" + std::to_string(i), false);
        m_data->currentCar.weapons = {"", "", ""};
        m_data->currentCar.upgradeLevels = {};
        if (c.slot >= 0) {
            m_data->currentCar.weapons[static_cast<std::size_t>(c.slot)] = c.weapon;
            m_data->currentCar.upgradeLevels[static_cast<std::size_t>(c.slot)] = c.upgrade;
        }
        m_player->weaponSlot = c.slot;
        Refresh();
        for (const char* family : {"hmgun", "ssrlauncher", "firethrower"})
            EXPECT_EQ(Shown(family), std::string(c.icon) == family) << family;
        if (*c.icon) {
            CPWindow* icon = m_face->FindWindow(c.icon);
            EXPECT_TRUE(icon->IsVisible());
            EXPECT_EQ(icon->GetX(), m_face->FindWindow("slot2")->GetX());
            EXPECT_EQ(icon->GetY(), m_face->FindWindow("slot2")->GetY());
        }
        std::string points;
        for (int i = 1; i <= 4; ++i) points += Shown("point" + std::to_string(i)) ? '1' : '0';
        EXPECT_EQ(points, *c.icon ? c.points : "0000");
        EXPECT_FALSE(Shown("slot2"));
        EXPECT_FALSE(Shown("contact"));
    }
}

TEST_F(DisplayTest, SuperWeaponLifeAndMines)
{
    MakeLevel();
    struct Super {
        const char* name;
        std::int32_t count;
        const char* bombs;
        bool green3, green4;
    };
    for (const Super& s : {Super{"super", 7, "07", false, false}, Super{"super2", 99, "99", true, false},
                           Super{"super3", 0, "00", true, true}, Super{"", 3, "03", false, false}}) {
        SCOPED_TRACE(s.name);
        m_data->currentCar.superWeapon = s.name;
        m_data->currentCar.superWeaponCount = s.count;
        m_face->ShowWindow("green3", !s.green3);
        m_face->ShowWindow("green4", !s.green4);
        Refresh();
        EXPECT_TRUE(Shown("super1"));
        EXPECT_EQ(Text("bombs"), s.bombs);
        EXPECT_EQ(Shown("green3"), s.green3);
        EXPECT_EQ(Shown("green4"), s.green4);
    }

    struct Life {
        float health, maxHealth;
        const char* text;
    };
    for (const Life& l : {Life{50, 200, "025"}, Life{100, 100, "100"}, Life{0, 100, "000"}, Life{0.5f, 100, "000"},
                          Life{100, 0, "000"}, Life{0, 0, "000"}}) {
        m_player->health = l.health;
        m_player->maxHealth = l.maxHealth;
        Refresh();
        EXPECT_EQ(Text("life"), l.text) << l.health << " of " << l.maxHealth;
    }

    // Mines fitted: their count, and the mine's own window where "no_mina" is.
    m_player->minesFitted = true;
    m_player->mineName = "mine1";
    m_player->mineRecord.capacity = 20;
    m_player->mineFill = 0.45f;
    m_face->ShowWindow("mines", false);
    Refresh();
    EXPECT_TRUE(Shown("mines"));
    EXPECT_TRUE(Shown("mine1"));
    EXPECT_FALSE(Shown("no_mina"));
    EXPECT_EQ(Text("mines"), "09");
    EXPECT_EQ(m_face->FindWindow("mine1")->GetX(), m_face->FindWindow("no_mina")->GetX());
    m_player->minesFitted = false;
    Refresh();
    EXPECT_TRUE(Shown("no_mina"));
    EXPECT_EQ(Text("mines"), "00");
}

TEST_F(DisplayTest, MissingPlacesLeaveTheWindowsWhereTheyAre)
{
    CPInterface* bare = Make(Layout(false));
    MakeLevel();
    m_data->currentCar.weapons = {"hmgun", "", ""};
    m_player->minesFitted = true;
    m_player->mineName = "mine1";
    bare->SetWindowPosition("hmgun", 123, 45);
    bare->SetWindowPosition("mine1", 67, 89);
    ASSERT_EQ(Run("UpdateGameInterface(hud1)"), "");
    EXPECT_TRUE(Shown("hmgun", bare));
    EXPECT_TRUE(Shown("mine1", bare));
    float x = 0, y = 0;
    bare->GetWindowPosition("hmgun", x, y);
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, 45);
    bare->GetWindowPosition("mine1", x, y);
    EXPECT_EQ(x, 67);
    EXPECT_EQ(y, 89);
    // A missing window leaves the outputs alone.
    bare->GetWindowPosition("slot2", x, y);
    EXPECT_EQ(x, 67);
}

TEST_F(DisplayTest, CursorFollowsTheFireModeOnceChosen)
{
    MakeLevel();
    EXPECT_EQ(Results("return GetCursor(hud0)"), std::vector<std::string>{"fire"});
    struct Case {
        std::int32_t mode;
        const char* cursor;
    };
    for (const Case& c : {Case{6, "rocket"}, Case{10, "plazma"}, Case{12, "plazma"}, Case{2, "fire"},
                          Case{7, "rocket"}, Case{15, "rocket"}, Case{4, "fire"}, Case{11, "plazma"}}) {
        m_player->fireMode = c.mode;
        Refresh();
        EXPECT_EQ(m_face->GetCursorName(), c.cursor) << c.mode;
        for (const char* name : {"fire", "rocket", "plazma"})
            EXPECT_EQ(m_face->FindCursor(name)->IsVisible(), std::string(name) == c.cursor) << c.mode << name;
    }

    // A name without a cursor shows none, and is reported; the fire mode
    // chooses again at the next refresh.
    ASSERT_EQ(Run("SetCursor(hud0, 'none')"), "");
    EXPECT_FALSE(m_face->GetCursor());
    EXPECT_FALSE(m_face->FindCursor("plazma")->IsVisible());
    EXPECT_EQ(Results("return GetCursor(hud0)"), std::vector<std::string>{"none"});
    m_player->fireMode = 5;
    Refresh();
    EXPECT_EQ(m_face->GetCursorName(), "rocket");

    // A checked name: a table raises before anything changes.
    EXPECT_NE(Run("SetCursor(hud0, {})").find("string expected"), std::string::npos);
    EXPECT_EQ(m_face->GetCursorName(), "rocket");
    EXPECT_EQ(Run("SetCursor(nil, 'fire')"), "");
    EXPECT_EQ(m_face->GetCursorName(), "rocket");

    // An interface without cursors has no name: the refresh leaves it so.
    CPInterface* plain = Make("gamemenu\nhud.tga,64,64\nlight\n");
    ASSERT_EQ(Run("UpdateGameInterface(hud1)"), "");
    EXPECT_EQ(plain->GetCursorName(), "");
}

TEST_F(DisplayTest, ScoresAndTime)
{
    struct Case {
        const char* chunk;
        const char* element;
        const char* text;
    };
    MakeLevel();
    const Case cases[] = {
        {"UpdateScore(hud0, 1234.9)", "score", "001234"},
        {"UpdateScore(hud0, '7.9')", "score", "000007"},
        {"UpdateScore(hud0, 0/0)", "score", "000000"},
        {"UpdateScore2(hud0, 7)", "score2", "007"},
        {"UpdateScore2(hud0, 1e12)", "score2", "2147483647"},
        {"UpdateScore2(hud0, -1e12)", "score2", "-2147483648"},
        {"UpdateScore(nil, 5) UpdateScore2(nil, 5)", "score2", "-2147483648"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(c.chunk), "");
        EXPECT_EQ(Text(c.element), c.text) << c.chunk;
    }
    struct Time {
        float left;
        const char* text;
    };
    for (const Time& t : {Time{125.7f, "02:05"}, Time{59.5f, "00:59"}, Time{-3, "00:00"}, Time{600, "10:00"},
                          Time{0, "00:00"}, Time{std::nanf(""), "00:00"}}) {
        m_level->timeLeft = t.left;
        ASSERT_EQ(Run("UpdateTime(hud0) UpdateTime(nil)"), "");
        EXPECT_EQ(Text("time"), t.text) << t.left;
    }
}

TEST_F(DisplayTest, PositionsEngineAndTheNullInterface)
{
    EXPECT_EQ(Results("return GetWindowPosition(hud0, 'slot2')"), (std::vector<std::string>{"39.5", "39.5"}));
    ASSERT_EQ(Run("SetWindowPosition(hud0, 'slot2', 1.25, 2)"), "");
    EXPECT_EQ(Results("return GetWindowPosition(hud0, 'slot2')"), (std::vector<std::string>{"1.25", "2"}));
    EXPECT_EQ(Results("return GetWindowPosition(hud0, 'nothing')"), (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(Results("return GetWindowPosition(nil, 'slot2')"), (std::vector<std::string>{"0", "0"}));
    ASSERT_EQ(Run("SetTextPosition(hud0, 'life', 30, 40.5)"), "");
    EXPECT_EQ(Results("return GetTextPosition(hud0, 'life')"), (std::vector<std::string>{"30", "40.5"}));
    EXPECT_EQ(Results("return GetTextPosition(hud0, 'arrow')"), (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(Results("return GetTextPosition(nil, 'life')"), (std::vector<std::string>{"0", "0"}));

    // The window of the engine driven.
    m_data->currentCar.engine = "engine1";
    ASSERT_EQ(Run("EngineState(hud0, false)"), "");
    EXPECT_FALSE(Shown("engine1"));
    ASSERT_EQ(Run("EngineState(hud0, 0)"), "");  // 0 is true for a script
    EXPECT_TRUE(Shown("engine1"));
    m_data->currentCar.engine = "";
    ASSERT_EQ(Run("EngineState(hud0, false)"), "");
    EXPECT_TRUE(Shown("engine1"));

    // A null interface: nothing, and no cursor name.
    m_data->currentCar.engine = "engine1";
    const std::string before = ShownWindows();
    EXPECT_EQ(Results("EngineState(nil, false) InitGameInterface(hud0) InitGameInterface(nil)"
                      " UpdateGameInterface(nil) return GetCursor(nil)"),
              std::vector<std::string>{""});
    EXPECT_EQ(ShownWindows(), before);
}

// The shipped display: every element the display names and the three
// cursors, loaded with the game's own models.
TEST_F(DisplayTest, ShippedLayoutHoldsEveryElement)
{
    const std::string game = std::string(VEXMOOR_GAME_DIR) + "/Data/";
    auto copy = [&](const std::string& path) {
        std::ifstream in(game + path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        std::stringstream s;
        s << in.rdbuf();
        m_dir.Write("Data/" + path, s.str());
    };
    copy("Interface/gamemenu1024.int");
    // The cursors' models with their meshes and textures.
    std::ifstream layout(game + "Interface/gamemenu1024.int");
    for (std::string line; std::getline(layout, line);) {
        if (line.find(".rdf") == std::string::npos) continue;
        const std::string rdf = line.substr(line.find(' ') + 1);
        copy("Meshes/" + rdf);
        std::ifstream model(game + "Meshes/" + rdf);
        for (std::string entry; std::getline(model, entry);) {
            const std::size_t eq = entry.find(" = ");
            if (eq == std::string::npos) continue;
            const std::string key = entry.substr(0, eq), value = entry.substr(eq + 3);
            if (key == "mesh") copy("Meshes/" + value);
            if (key == "texturefile1") copy("Textures/" + value);
        }
    }
    CPPtr<CPInterface> face = new CPInterface();
    face->Load("gamemenu", 0);
    m_faces.push_back(face);

    std::vector<std::string> windows = {"mines", "no_mina", "slot2", "hmgun", "ssrlauncher", "firethrower",
                                        "super1", "green3", "green4", "contact", "arrow"};
    for (int i = 1; i <= 4; ++i) windows.push_back("point" + std::to_string(i));
    for (int i = 1; i <= 10; ++i) windows.push_back("arrow" + std::to_string(i));
    for (const std::string& name : windows) EXPECT_TRUE(face->FindWindow(name)) << name;
    for (const char* name : {"score", "score2", "time", "life", "bombs", "mines"})
        EXPECT_TRUE(face->FindText(name)) << name;
    for (const char* name : {"fire", "rocket", "plazma"}) EXPECT_TRUE(face->FindCursor(name)) << name;
    // The demo's engines and mines have their windows too.
    for (const char* name : {"engine1", "engine2", "engine3", "engine4", "mine1", "mine2", "mine3"})
        EXPECT_TRUE(face->FindWindow(name)) << name;
}

}  // namespace
