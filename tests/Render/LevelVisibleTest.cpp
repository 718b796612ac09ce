// The level's tree hands the renderer what the chase camera sees of the
// demo level, on real OpenGL: much looking into the field, nothing looking
// out of it with the whole level behind the camera.
#include <gtest/gtest.h>

#include <filesystem>

#include "RenderFixture.h"
#include "game/CPCamera.h"
#include "game/CPLevel.h"
#include "Render/CPRenderBlock.h"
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

        // From the start, looking north-to-south down the field.
        camera->target = {0, 60, 0.1f};
        camera->SetYaw(7 * 0.78539816f);  // views along −y
        camera->Update();
        block->Clear();
        level.treeRoot->CollectVisible(*camera->GetPerspectiveCamera());
        EXPECT_GE(block->GetFrameBatchCount(), 2u);

        // At the southern edge looking south: every model is behind; only
        // the ground's tiles and the edge's haze (corner and side) are seen.
        camera->target = {0, -99, 0.1f};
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

}  // namespace
