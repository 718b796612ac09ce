// The level's tree hands the renderer what the chase camera sees of the
// demo level, on real OpenGL: much looking into the field, nothing looking
// out of it with the whole level behind the camera.
#include <gtest/gtest.h>

#include <filesystem>

#include "RenderFixture.h"
#include "game/CPCamera.h"
#include "game/CPLevel.h"
#include "Render/CPIVBlock.h"
#include "Render/CPRenderBlock.h"
#include "platform/math/Matrix.h"
#include "scene/CPModelLoader.h"
#include "scene/CPRenderObject.h"
#include "support/ScratchDir.h"

namespace {

class LevelVisibleTest : public RenderFixture {};

TEST_F(LevelVisibleTest, SubmitsTheObjectsInViewAndNoneBehindTheCamera)
{
    ScratchDir dir;
    std::filesystem::create_directory_symlink(std::string(VEXMOOR_GAME_DIR) + "/Data", dir.Path() + "/Data");
    {
        CPLevel level;
        ASSERT_TRUE(level.Load("level1"));
        CPPtr<CPCamera> camera = level.GetCamera();
        CPPtr<CPRenderBlock> block = m_render->GetRenderBlock();
        ASSERT_TRUE(block);

        // From the start, looking south-to-north down the field.
        camera->target = {0, 60, 0.1f};
        camera->SetYaw(7 * 0.78539816f);  // views along −y
        camera->Update();
        block->Clear();
        level.treeRoot->CollectVisible(*camera->GetPerspectiveCamera());
        EXPECT_GE(block->GetFrameBatchCount(), 2u);

        // At the northern edge looking north, the eye beyond the ridge that
        // closes the first checkpoint's arena: every model is behind; only
        // the ground's tiles and the edge's haze (corner and side) are seen.
        camera->target = {0, -130, 0.1f};
        camera->Update();
        block->Clear();
        level.treeRoot->CollectVisible(*camera->GetPerspectiveCamera());
        EXPECT_LE(block->GetFrameBatchCount(), 3u);
        block->Clear();
    }
    CPManagedObject::CollectGarbage();
}

// The demo level's own model lies in the level-world layer its section
// names: it is loaded without the world models' offset of 20.
TEST_F(LevelVisibleTest, TheLevelModelKeepsTheLayerItsSectionNames)
{
    ScratchDir dir;
    std::filesystem::create_directory_symlink(std::string(VEXMOOR_GAME_DIR) + "/Data", dir.Path() + "/Data");
    {
        CPLevel level;
        ASSERT_TRUE(level.Load("level1"));
        ASSERT_TRUE(level.levelObject);
        auto* part = dynamic_cast<CPRenderObject*>(level.levelObject->GetDrawable());
        ASSERT_TRUE(part && part->GetMaterial());
        EXPECT_EQ(part->GetMaterial()->GetType(), 17);
        // The world's models keep their offset: the haze's plain section is 20.
        int fog = 0;
        for (const CPPtr<CPGameObject>& object : level.treeRoot->GetObjects()) {
            if (object->GetName() != "fog") continue;
            auto* piece = dynamic_cast<CPRenderObject*>(object->GetDrawable());
            ASSERT_TRUE(piece && piece->GetMaterial());
            EXPECT_EQ(piece->GetMaterial()->GetType(), 20);
            ++fog;
        }
        EXPECT_GT(fog, 0);
    }
    CPManagedObject::CollectGarbage();
}

// Whether the object's drawable went into this frame's batch of its material.
bool Submitted(CPRenderBlock& block, CPGameObject& object)
{
    auto* part = dynamic_cast<CPRenderObject*>(object.GetDrawable());
    CPIVBlock* batch = part ? block.GetFrameBatch(part->GetMaterial().Get()) : nullptr;
    if (!batch) return false;
    for (const auto* list : {&batch->drawables, &batch->staticDrawables})
        for (const CPPtr<CPRenderable>& drawable : *list)
            if (drawable.Get() == part) return true;
    return false;
}

// The level update draws what stands in view by the box of what it draws,
// not by its collision boxes: a crate in front of the car whose only part
// box hangs high above it is drawn, and is not once it is behind the camera.
TEST_F(LevelVisibleTest, ObjectsAreDrawnByTheBoxOfWhatTheyDraw)
{
    ScratchDir dir;
    std::filesystem::create_directory_symlink(std::string(VEXMOOR_GAME_DIR) + "/Data", dir.Path() + "/Data");
    {
        CPLevel level;
        ASSERT_TRUE(level.Load("level1"));
        CPPtr<CPRenderBlock> block = m_render->GetRenderBlock();
        ASSERT_TRUE(block);
        CPPtr<CPGameObject> crate = LoadModelAnyway("crate.rdf", 20);
        ASSERT_TRUE(crate);
        crate->SetObb(CPObb({0, 0, 1, 0}, {1, 1, 1, 0}));
        CPObb high({0, 0, 0, 0}, {0.1f, 0.1f, 0.1f, 0});
        high.localMatrix = plat::MatrixTranslation(0, 0, 500);
        crate->GetPartBoxes() = {high};
        crate->SetPosition({0, 45, 0});
        crate->UpdateTransform();
        level.AddObject(crate);

        block->Clear();
        level.Update();
        EXPECT_TRUE(Submitted(*block, *crate));

        // Behind the car and the camera, it is left out.
        crate->SetPosition({0, 150, 0});
        crate->UpdateTransform();
        block->Clear();
        level.Update();
        EXPECT_FALSE(Submitted(*block, *crate));
        block->Clear();
    }
    CPManagedObject::CollectGarbage();
}

}  // namespace
