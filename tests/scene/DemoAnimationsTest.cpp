#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/CPManagedObject.h"
#include "game/CPGameObject.h"
#include "scene/CPAnimatedObject.h"
#include "scene/CPModelLoader.h"
#include "scene/CPParticleSystem.h"
#include "support/ScratchDir.h"

namespace {

// The animated demo content as the build generated it, without a renderer.
class DemoAnimationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory_symlink(std::string(VEXMOOR_GAME_DIR) + "/Data", m_dir.Path() + "/Data");
        m_loader = new CPModelLoader();
    }
    void TearDown() override
    {
        delete m_loader;
        CPManagedObject::CollectGarbage();
    }
    CPPtr<CPGameObject> Load(const std::string& name)
    {
        CPPtr<CPGameObject> model;
        m_loader->LoadModel(model, name, 20);
        return model;
    }

    ScratchDir m_dir;
    CPModelLoader* m_loader = nullptr;
};

TEST_F(DemoAnimationsTest, WalkerDoorAndCampFireLoadWithTheirAnimationsAndFire)
{
    CPPtr<CPGameObject> walker = Load("walker.rdf");
    ASSERT_TRUE(walker);
    auto* animated = dynamic_cast<CPAnimatedObject*>(walker->GetDrawable());
    ASSERT_TRUE(animated);
    EXPECT_EQ(animated->GetCurrentName(), "run");
    for (const char* name : {"run", "fire", "melee1", "death1"}) {
        CPPtr<CPAnimation> animation = animated->FindAnimation(name);
        ASSERT_TRUE(animation) << name;
        // Each pass lasts between a third of a second and a second and a half.
        EXPECT_GT(animation->duration, 0.3f) << name;
        EXPECT_LT(animation->duration, 1.5f) << name;
        EXPECT_FALSE(animation->frames.front().vertices.empty()) << name;
    }
    EXPECT_EQ(animated->IsStatic(), 2);

    CPPtr<CPGameObject> door = Load("door.rdf");
    ASSERT_TRUE(door);
    ASSERT_EQ(door->GetChildren().size(), 1u);
    CPPtr<CPPartAnimation> idle = door->GetChildren()[0]->GetCurrentPartAnimation();
    ASSERT_TRUE(idle);
    EXPECT_GE(idle->GetKeys().size(), 3u);
    EXPECT_TRUE(idle->IsLooping());

    CPPtr<CPGameObject> fire = Load("campfire.rdf");
    ASSERT_TRUE(fire);
    ASSERT_EQ(fire->GetChildren().size(), 1u);
    CPPtr<CPGameObject> system = fire->GetChildren()[0];
    EXPECT_EQ(system->GetName(), "fire");
    ASSERT_TRUE(system->GetParticleSystem());
    EXPECT_EQ(system->GetParticleSystem()->GetEmitterNames(), (std::vector<std::string>{"fire_core", "fire_smoke"}));
    EXPECT_FLOAT_EQ(system->GetParticleSystem()->GetEmissionInterval(), 0.04f);
    EXPECT_FLOAT_EQ(system->GetPosition().z, 0.3f);
}

}  // namespace
