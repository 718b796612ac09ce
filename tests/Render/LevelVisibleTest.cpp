// The level's tree hands the renderer what the chase camera sees of the
// demo level, on real OpenGL: much looking into the field, nothing looking
// out of it with the whole level behind the camera.
#include <gtest/gtest.h>

#include <filesystem>

#include "RenderFixture.h"
#include "game/CPCamera.h"
#include "game/CPLevel.h"
#include "Render/CPRenderBlock.h"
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

}  // namespace
