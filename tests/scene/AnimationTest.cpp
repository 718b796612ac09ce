#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "files/CPFileReader.h"
#include "game/CPGameObject.h"
#include "scene/CPAnimatedObject.h"
#include "scene/CPAnimation.h"
#include "scene/CPAnimationCache.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "script/ScriptHandles.h"
#include "ModelFixture.h"

namespace {

using meshgen::Node;

// An animated node of `frames` frames of `seconds` each; frame f is a quad
// f units along x, so the frame drawn can be told by its position.
Node AnimatedNode(const std::string& name, int frames, float seconds = 1.0f)
{
    Node node;
    node.name = name;
    node.frameTime = seconds * 2400;
    for (int f = 0; f < frames; ++f) {
        Node quad = QuadNode("", static_cast<float>(f));
        node.frames.push_back({quad.vertices, quad.indices});
    }
    return node;
}

class AnimationTest : public ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        m_cache = new CPAnimationCache();
        m_scripts = new CPScriptManager();
        g_runningTime = 0;
    }
    void TearDown() override
    {
        delete m_scripts;
        CPManagedObject::CollectGarbage();
        delete m_cache;
        g_runningTime = 0;
        ModelFixture::TearDown();
    }

    // Plays the object at time t as the render queue does.
    static std::int32_t PlayAt(CPAnimatedObject& object, double t)
    {
        g_runningTime = t;
        object.Fill(nullptr, nullptr, 0);
        return object.GetCurrentFrame();
    }
    // The commands the script has been sent, oldest first.
    static std::vector<std::string> Commands(CPLuaScript& script)
    {
        std::vector<std::string> names;
        while (script.SetNextCommand()) {
            const ScriptCommand* command = script.GetCurrentCommand();
            std::string params;
            for (const std::string& p : command->params) params += p;
            names.push_back(command->name + ":" + params);
        }
        return names;
    }

    CPAnimationCache* m_cache = nullptr;
    CPScriptManager* m_scripts = nullptr;
};

TEST_F(AnimationTest, AnimatedModelLoadsEveryAnimationSharesThemAndDrawsFromFrameBuffers)
{
    Node walker = AnimatedNode("Body", 4);
    walker.bounds.sx = 1;
    walker.bounds.sy = 2;
    walker.bounds.sz = 3;
    walker.bounds.mass = 1;
    walker.children.push_back(AnimatedNode("Gun", 4, 0.5f));
    // The later file names a child the hierarchy lacks before the real one:
    // it is read through, and the real one still gets its animation.
    Node fire = AnimatedNode("body", 2);
    fire.children.push_back(AnimatedNode("ghost", 3));
    fire.children.push_back(AnimatedNode("gun", 2));
    m_dir.Write("Data/Meshes/w_run.msh", meshgen::EncodeAnimatedMesh(walker));
    m_dir.Write("Data/Meshes/w_fire.msh", meshgen::EncodeAnimatedMesh(fire));
    WriteModel("walker.rdf",
               "mesh = anim;run,w_run.msh;missing,nothere.msh;fire,w_fire.msh\nscale = 2\nspeed = 1.5\n"
               "[gun]\neffectfile = flat.fx\nvertexeffect = fade 1\n",
               "", {});

    CPPtr<CPGameObject> model = Load("walker.rdf");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->GetName(), "body");
    ASSERT_EQ(model->GetDrawableKind(), DrawableAnimated);
    auto* body = dynamic_cast<CPAnimatedObject*>(model->GetDrawable());
    ASSERT_TRUE(body);
    EXPECT_EQ(body->GetCurrentName(), "run");
    EXPECT_FLOAT_EQ(body->GetScale(), 2);
    EXPECT_FLOAT_EQ(body->GetSpeed(), 1.5f);
    EXPECT_EQ(body->IsStatic(), 2);  // no vertex effect: drawn from its frame buffers
    ASSERT_TRUE(body->FindAnimation("fire"));
    EXPECT_FALSE(body->FindAnimation("missing"));
    // The bounding record's full sizes, scaled, as the main box.
    EXPECT_FLOAT_EQ(model->GetMainBox().halfSize.x, 2);
    EXPECT_FLOAT_EQ(model->GetMainBox().halfSize.z, 4);

    CPPtr<CPAnimation> run = body->FindAnimation("run");
    EXPECT_EQ(run->name, "body&w_run.msh");
    EXPECT_EQ(run->frameCount, 4);
    EXPECT_FLOAT_EQ(run->frameTime, 1.0f);
    EXPECT_FLOAT_EQ(run->duration, 4.0f);
    ASSERT_NE(run->frames[2].buffers, nullptr);
    EXPECT_EQ(run->frames[2].buffers->vertexCount, 4);
    EXPECT_EQ(m_cache->Find("body&w_run.msh"), run.Get());
    EXPECT_EQ(m_cache->Find("gun&w_fire.msh") != nullptr, true);
    EXPECT_EQ(m_cache->Find("ghost&w_fire.msh"), nullptr);

    CPPtr<CPGameObject> gunObject = model->GetChildren().at(0);
    auto* gun = dynamic_cast<CPAnimatedObject*>(gunObject->GetDrawable());
    ASSERT_TRUE(gun && gun->FindAnimation("fire"));
    // A vertex effect keeps the part in the shared buffer, with its frames.
    EXPECT_EQ(gun->IsStatic(), 0);
    EXPECT_TRUE(gun->HasEffects());
    EXPECT_EQ(gun->GetMaterial(), Material(20, "flat.fx", {""}));
    g_runningTime = 0.2;
    EXPECT_EQ(gun->GetVertexCount(), 4);
    EXPECT_EQ(gun->GetIndexCount(), 6);
    std::vector<CPVertex> vertices(4);
    std::vector<std::uint16_t> indices(6);
    gun->Fill(vertices.data(), indices.data(), 10);
    EXPECT_EQ(indices[0], 10);
    // Frame 0 of the gun, scaled by 2 (the model stands at the origin).
    EXPECT_FLOAT_EQ(vertices[1].position.x, 2);

    // A second model shares the animations by name; its copy shares too.
    CPPtr<CPGameObject> second = Load("walker.rdf");
    ASSERT_TRUE(second);
    EXPECT_EQ(dynamic_cast<CPAnimatedObject*>(second->GetDrawable())->FindAnimation("run"), run);
    CPPtr<CPGameObject> copy = new CPGameObject("copy");
    copy->CopyFrom(model);
    auto* copied = dynamic_cast<CPAnimatedObject*>(copy->GetDrawable());
    ASSERT_TRUE(copied && copied != body);
    EXPECT_EQ(copied->GetOwner(), copy.Get());
    EXPECT_EQ(copied->FindAnimation("fire"), body->FindAnimation("fire"));
    EXPECT_EQ(copied->IsStatic(), 2);
    auto* copiedGun = dynamic_cast<CPAnimatedObject*>(copy->GetChildren().at(0)->GetDrawable());
    ASSERT_TRUE(copiedGun);
    EXPECT_TRUE(copiedGun->HasEffects());
    EXPECT_NE(copiedGun->GetEffects()[0], gun->GetEffects()[0]);
}

TEST_F(AnimationTest, FramesThatCouldNeverAdvanceOrDoNotFitAreRefused)
{
    struct Case {
        const char* what;
        int frames;
        float frameTime;
        bool badIndex;
    };
    const Case cases[] = {{"no frames", 0, 2400, false},
                          {"zero frame time", 3, 0, false},
                          {"negative frame time", 3, -2400, false},
                          {"index past the frame's vertices", 2, 2400, true}};
    for (const Case& c : cases) {
        Node node = AnimatedNode("n", c.frames);
        node.frameTime = c.frameTime;
        if (c.badIndex) node.frames[1].indices[2] = 4;
        m_dir.Write("Data/Meshes/bad.msh", meshgen::EncodeAnimatedMesh(node));
        WriteModel("bad.rdf", "mesh = anim;run,bad.msh\n", "", {});
        EXPECT_FALSE(Load("bad.rdf")) << c.what;
        EXPECT_EQ(m_cache->Find("n&bad.msh"), nullptr) << c.what;
    }

    // Truncated anywhere: refused, never read past the end.
    const std::vector<std::uint8_t> whole = meshgen::EncodeAnimatedMesh(AnimatedNode("n", 3));
    for (std::size_t cut = 0; cut < whole.size(); cut += 7) {
        m_dir.Write("Data/Meshes/cut.msh", std::vector<std::uint8_t>(whole.begin(), whole.begin() + cut));
        WriteModel("cut.rdf", "mesh = anim;run,cut.msh\n", "", {});
        EXPECT_FALSE(Load("cut.rdf")) << cut;
    }
}

TEST_F(AnimationTest, FramesFollowTheRunningTimeWithSpeedAndWrapByRemainder)
{
    CPPtr<CPAnimation> animation = new CPAnimation("a");
    for (int i = 0; i < 4; ++i) animation->frames.push_back({i, "", nullptr, {}, {}});
    animation->frameCount = 4;
    animation->frameTime = 1.0f;  // 2400 in the file
    animation->duration = 4.0f;
    EXPECT_EQ(m_cache->Find("a"), animation.Get());

    CPPtr<CPGameObject> owner = new CPGameObject("o");
    CPPtr<CPAnimatedObject> object = new CPAnimatedObject(owner.Get());
    object->SetStatic(2);
    object->AddAnimation("run", animation);
    EXPECT_EQ(object->GetCurrentName(), "run");

    struct Step {
        double t;
        int frame;
    };
    // Speed 1 from start time 0.
    for (Step s : {Step{0.0, 0}, Step{0.99, 0}, Step{1.0, 1}, Step{3.5, 3}, Step{4.0, 3}, Step{5.2, 1}})
        EXPECT_EQ(PlayAt(*object, s.t), s.frame) << s.t;
    // Speed 2 from 10 s: twice as fast; a day later still one step.
    object->Start("run", animation, 10.0f, 2.0f, 0, -1, -1, {});
    for (Step s : {Step{10.0, 0}, Step{10.6, 1}, Step{11.9, 3}, Step{12.3, 0}, Step{10.0 + 86400.25, 0}})
        EXPECT_EQ(PlayAt(*object, s.t), s.frame) << s.t;
    EXPECT_FALSE(object->IsStopped());
    // A start in the future holds the first frame.
    object->Start("run", animation, 100.0f, 1.0f, 0, -1, -1, {});
    EXPECT_EQ(PlayAt(*object, 50.0), 0);

    // The cache forgets an animation once it is gone.
    object = nullptr;
    animation = nullptr;
    CPManagedObject::CollectGarbage();
    EXPECT_EQ(m_cache->Find("a"), nullptr);
}

TEST_F(AnimationTest, PassLimitStopsOnTheSecondToLastFrameAndReportsGoToTheScriptWithItsFullHandle)
{
    CPPtr<CPAnimation> animation = new CPAnimation("b");
    for (int i = 0; i < 4; ++i) animation->frames.push_back({i, "", nullptr, {}, {}});
    animation->frameCount = 4;
    animation->frameTime = 1.0f;
    animation->duration = 4.0f;
    CPPtr<CPGameObject> owner = new CPGameObject("o");
    CPPtr<CPAnimatedObject> object = new CPAnimatedObject(owner.Get());
    object->SetStatic(2);
    object->AddAnimation("death1", animation);
    owner->SetDrawable(object, DrawableAnimated);
    CPPtr<CPLuaScript> script = new CPLuaScript();
    ASSERT_EQ(script->LoadSource("reports", "while true do Update() end"), 0);
    ASSERT_TRUE(script->Start());  // a script that is not running takes no commands
    const std::string handle = HandleToString(script.Get());

    AnimationStart request;
    request.name = "death1";
    request.repeatCount = 1;
    request.firstReportFrame = 2;
    request.notifyScript = script;
    g_runningTime = 0;
    owner->StartAnimation(request, true);
    EXPECT_EQ(PlayAt(*object, 0.5), 0);
    EXPECT_TRUE(Commands(*script).empty());
    EXPECT_EQ(PlayAt(*object, 2.5), 2);
    EXPECT_EQ(PlayAt(*object, 3.5), 3);
    EXPECT_EQ(Commands(*script), std::vector<std::string>{"animation_report:" + handle});
    // The wrap ends the one pass: stopped on frame 2, told once.
    EXPECT_EQ(PlayAt(*object, 4.5), 2);
    EXPECT_TRUE(object->IsStopped());
    EXPECT_EQ(object->GetPasses(), 1);
    EXPECT_EQ(object->GetCurrentName(), "");
    EXPECT_EQ(PlayAt(*object, 7.5), 2);
    EXPECT_EQ(PlayAt(*object, 9.5), 2);
    EXPECT_EQ(Commands(*script), std::vector<std::string>{"animation_stopped:" + handle});
    // The handle is the whole pointer, not its low 32 bits.
    EXPECT_EQ(StringToHandle(handle.c_str()), script.Get());

    // Not current any more, so the same name starts again without restart;
    // a report frame past the last frame is never reported.
    request.repeatCount = 0;
    request.firstReportFrame = 9;
    g_runningTime = 20;
    owner->StartAnimation(request, false);
    EXPECT_FALSE(object->IsStopped());
    for (double t = 20; t < 30; t += 0.5) PlayAt(*object, t);
    EXPECT_TRUE(Commands(*script).empty());
    // A name it does not hold changes nothing; a current one without
    // restart neither.
    request.name = "fly";
    owner->StartAnimation(request, true);
    EXPECT_EQ(object->GetCurrentName(), "death1");
    request.name = "death1";
    g_runningTime = 40;
    owner->StartAnimation(request, false);
    EXPECT_FLOAT_EQ(object->GetStartTime(), 20);

    // A one-frame animation with a pass limit stops on that frame.
    CPPtr<CPAnimation> one = new CPAnimation("one");
    one->frames.push_back({0, "", nullptr, {}, {}});
    one->frameCount = 1;
    one->frameTime = 1;
    one->duration = 1;
    object->Start("one", one, 0, 1, 1, -1, -1, {});
    EXPECT_EQ(PlayAt(*object, 0.5), 0);
    EXPECT_EQ(PlayAt(*object, 1.5), 0);
}

TEST_F(AnimationTest, SetAnimationFromAScriptStartsTheWholeTreeAndNamesTheReportScript)
{
    Node walker = AnimatedNode("body", 3);
    walker.children.push_back(AnimatedNode("leg", 3));
    m_dir.Write("Data/Meshes/s_run.msh", meshgen::EncodeAnimatedMesh(walker));
    m_dir.Write("Data/Meshes/s_fire.msh", meshgen::EncodeAnimatedMesh(walker));
    WriteModel("s.rdf", "mesh = anim;run,s_run.msh;fire,s_fire.msh\n", "", {});

    CPPtr<CPLuaScript> script = new CPLuaScript();
    ASSERT_EQ(script->LoadSource("walker", R"(
        model = LoadRenderObject("s.rdf", 20)
        SetAnimation(model, "fire", 2, 3, 1, globalObject)
        SetAnimation(nil, "fire", 2, 3, 1, globalObject)
        SetAnimation(model, "fire", 1e30, 1e300, 0/0, nil)
    )"), 0);
    m_scripts->AddScript(script, {});
    g_runningTime = 5;
    ASSERT_TRUE(m_kernel->AddTask(script));
    m_kernel->RunPass();

    lua_State* L = script->GetState();
    lua_getglobal(L, "model");
    CPPtr<CPGameObject> model = static_cast<CPGameObject*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    ASSERT_TRUE(model);
    for (CPGameObject* part : {model.Get(), model->GetChildren().at(0).Get()}) {
        auto* animated = dynamic_cast<CPAnimatedObject*>(part->GetDrawable());
        ASSERT_TRUE(animated);
        EXPECT_EQ(animated->GetCurrentName(), "fire");
        EXPECT_FLOAT_EQ(animated->GetSpeed(), 2);
        EXPECT_FLOAT_EQ(animated->GetStartTime(), 5);
    }
    auto* body = dynamic_cast<CPAnimatedObject*>(model->GetDrawable());
    Commands(*script);
    PlayAt(*body, 5.6);  // frame 1 at speed 2: reported
    EXPECT_EQ(Commands(*script), std::vector<std::string>{"animation_report:" + HandleToString(script.Get())});
    model->Release();  // the script's reference
}

// Records what the owner of an animated drawable hands on to the enemy
// brain it points to.
struct RecordingBrains : EnemyBrains {
    bool HasEntity(const AI_Entity*) const override { return true; }
    bool IgnoresHits(const AI_Entity&) const override { return false; }
    bool IsWalker(const AI_Entity*) const override { return false; }
    void OnAnimationStopped(AI_Entity&) override { calls.push_back("stopped"); }
    void OnAnimationReport(AI_Entity&, float scale) override { calls.push_back("report " + std::to_string(scale)); }
    void OnSecondAnimationReport(AI_Entity&, float scale) override
    {
        calls.push_back("second " + std::to_string(scale));
    }
    void OnDamage(AI_Entity&, const Vector3&, const Vector3&, float, bool, bool, bool) override {}
    void SetGibOnDeath(AI_Entity&, bool) override {}
    std::vector<std::string> calls;
};

// An owner driven by a brain, as an enemy's body is.
class Hooked : public CPGameObject {
public:
    Hooked() : CPGameObject("hooked")
    {
        SetAIEntity(reinterpret_cast<AI_Entity*>(&brains));
        CPGameObject::SetEnemyBrains(&brains);
    }
    ~Hooked() override { CPGameObject::SetEnemyBrains(nullptr); }
    RecordingBrains brains;
    std::vector<std::string>& calls = brains.calls;
};

TEST_F(AnimationTest, OwnerHearsBothReportsOncePerPassWithTheScaleAndTheStop)
{
    CPPtr<CPAnimation> animation = new CPAnimation("c");
    for (int i = 0; i < 4; ++i) animation->frames.push_back({i, "", nullptr, {}, {}});
    animation->frameCount = 4;
    animation->frameTime = 1.0f;
    animation->duration = 4.0f;
    CPPtr<Hooked> owner = new Hooked();
    CPPtr<CPAnimatedObject> object = new CPAnimatedObject(owner.Get());
    object->SetStatic(2);
    object->SetScale(2);
    object->Start("melee1", animation, 0, 1, 2, 1, 3, {});
    // Each pass reports at its frames; the wrap after the second pass stops.
    for (double t : {0.5, 2.5, 3.5, 4.5, 5.5, 7.5, 8.5}) PlayAt(*object, t);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"report 2.000000", "second 2.000000", "report 2.000000",
                                                      "second 2.000000", "stopped"}));
    EXPECT_EQ(object->GetPasses(), 2);
}

TEST_F(AnimationTest, ASwitchWithoutRestartLeavesTheSecondReportAsThePassLeftIt)
{
    auto fourFrames = [](const char* name) {
        CPPtr<CPAnimation> animation = new CPAnimation(name);
        for (int i = 0; i < 4; ++i) animation->frames.push_back({i, "", nullptr, {}, {}});
        animation->frameCount = 4;
        animation->frameTime = 1.0f;
        animation->duration = 4.0f;
        return animation;
    };
    CPPtr<Hooked> owner = new Hooked();
    CPPtr<CPAnimatedObject> object = new CPAnimatedObject(owner.Get());
    object->SetStatic(2);
    object->AddAnimation("walk", fourFrames("d"));
    object->AddAnimation("melee", fourFrames("e"));
    owner->SetDrawable(object, DrawableAnimated);

    AnimationStart request;
    request.name = "walk";
    request.firstReportFrame = 1;
    request.secondReportFrame = 2;
    g_runningTime = 0;
    owner->StartAnimation(request, true);
    PlayAt(*object, 2.5);
    // Another animation without restart: the first report is due again,
    // the second stays done until the pass wraps.
    request.name = "melee";
    g_runningTime = 3;
    owner->StartAnimation(request, false);
    EXPECT_EQ(object->GetCurrentName(), "melee");
    PlayAt(*object, 5.5);
    // A restart arms both.
    g_runningTime = 6;
    owner->StartAnimation(request, true);
    PlayAt(*object, 8.5);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"report 1.000000", "second 1.000000", "report 1.000000",
                                                      "report 1.000000", "second 1.000000"}));
}

}  // namespace
