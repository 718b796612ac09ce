/*
 * Drives the engine's model functions through a Lua script that the fixture's kernel runs, then
 * inspects the objects and globals the script left. SetUp writes model a with children b and c,
 * and c holds d. Run loads a source, registers it with the script manager and runs one kernel
 * pass; each call replaces m_script. Global reads a Lua global as text and Handle reads one as a
 * game object's userdata pointer, so checks can be made only after a Run.
 */
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <string>

#include "core/CPApplication.h"
#include "game/CPGameObject.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "script/ScriptHandles.h"
#include "ModelFixture.h"

namespace {

// The engine's model functions, called from a real script.
class ModelFunctionsTest : public ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        g_appActive = 1;
        m_scripts = new CPScriptManager();
        meshgen::Node root = QuadNode("a");
        root.children = {QuadNode("b", 2), QuadNode("c", 4)};
        root.children[1].children.push_back(QuadNode("d", 6));
        WriteModel("tree.rdf", "mesh = tree.msh\n[a]\neffectfile = flat.fx\n", "tree.msh", meshgen::EncodeMesh({root}));
    }
    void TearDown() override
    {
        // The fixture's reference to the script is dropped before the manager is deleted and
        // garbage is collected.
        m_script = nullptr;
        delete m_scripts;
        CPManagedObject::CollectGarbage();
        ModelFixture::TearDown();
    }

    void Run(const std::string& source)
    {
        m_script = new CPLuaScript();
        ASSERT_EQ(m_script->LoadSource("test", source), 0);
        m_scripts->AddScript(m_script, {});
        ASSERT_TRUE(m_kernel->AddTask(m_script));
        m_kernel->RunPass();
    }
    std::string Global(const char* name)
    {
        lua_State* L = m_script->GetState();
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        // lua_tostring also turns numbers into text, so only nil and unconvertible values fall
        // through: nil gives "nil" and a userdata handle gives its type name "userdata".
        std::string value = text ? text : (lua_isnil(L, -1) ? "nil" : lua_typename(L, lua_type(L, -1)));
        lua_pop(L, 1);
        return value;
    }
    CPGameObject* Handle(const char* name)
    {
        lua_State* L = m_script->GetState();
        lua_getglobal(L, name);
        // No type check is made. A nil or non-userdata global gives null, so callers assert before
        // dereferencing.
        auto* object = static_cast<CPGameObject*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return object;
    }

    CPScriptManager* m_scripts = nullptr;
    CPPtr<CPLuaScript> m_script;
};

TEST_F(ModelFunctionsTest, LoadPlaceFindDrawAndRelease)
{
    // The block is emptied first so the batch count below holds only what this script drew.
    m_block->Clear();
    Run(R"(
        model = LoadRenderObject("tree.rdf", 20)
        SetPTransformation(model, 1, 2, 3, 0, 0, math.pi / 2)
        d = GetChildObject(model, "d")
        itself = tostring(GetChildObject(model, "a") == model)
        missing = PointerToString(GetChildObject(model, "zzz"))
        fromNull = PointerToString(GetChildObject(nil, "a"))
        parentOfD = GetParentObject(d)
        rootParent = PointerToString(GetParentObject(model))
        SetVisible(GetChildObject(model, "b"), false)
        SetCollision(d, false)
        DrawDynamicObject(model)
        DrawDynamicObject(nil)
        SetFade(0)
        ActivateObject(model, 200)
        active = true
        DeactivateObject(model)
        wrongModel = LoadRenderObject("nothing.rdf", 20)
        wrongText = PointerToString(wrongModel)
        ok = tostring(pcall(LoadRenderObject))
    )");
    CPGameObject* model = Handle("model");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetName(), "a");
    EXPECT_EQ(Global("itself"), "true");
    EXPECT_EQ(Global("missing"), "0");
    EXPECT_EQ(Global("fromNull"), "0");
    // A parent lookup on the root, a child lookup for an unknown name and one on nil each give a
    // null handle, which PointerToString prints as "0".
    EXPECT_EQ(Global("rootParent"), "0");
    CPGameObject* d = Handle("d");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetName(), "d");
    EXPECT_EQ(Handle("parentOfD")->GetName(), "c");
    // SetVisible on b is not applied to d, which keeps its visibility while losing its collision.
    EXPECT_FALSE(d->HasCollision());
    EXPECT_TRUE(d->IsVisible());
    // Activated and then deactivated in the same pass, the model ends up inactive.
    EXPECT_FALSE(model->IsActive());

    // Rotation, then the translation: a quarter turn about z sends x to y.
    const plat::Matrix& world = d->GetWorldMatrix();
    EXPECT_NEAR(world.m[3][0], 1, 1e-5);
    EXPECT_NEAR(world.m[3][2], 3, 1e-5);
    EXPECT_NEAR(world.m[0][1], 1, 1e-5);

    // a and c and d are drawn; b and its subtree are hidden.
    EXPECT_EQ(m_block->GetFrameBatchCount(), 2u);
    // SetFade(0) in the script shows up as the renderer's fade level.
    EXPECT_FLOAT_EQ(m_render->GetFadeLevel(), 0);

    // Without wrong.rdf there is nothing to show: a null handle.
    EXPECT_EQ(Global("wrongText"), "0");
    // Called with no arguments, LoadRenderObject raises a Lua error that pcall catches, so the
    // text of its first result is "false".
    EXPECT_EQ(Global("ok"), "false");

    // The script holds one reference and gives it back.
    const std::string text = HandleToString(model);
    // The handle goes back through its text form. Once the script releases it and garbage is
    // collected, the object must no longer be known.
    Run("Release(StringToPointer(\"" + text + "\"))");
    CPManagedObject::CollectGarbage();
    EXPECT_FALSE(CPManagedObject::IsKnownObject(model));
}

}  // namespace
