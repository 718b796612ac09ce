/*
 * Loads the animated demo content from the game's data directory through the model loader, without
 * a renderer, and checks the enemies, a door and a camp fire. SetUp links the game's Data
 * directory into a scratch directory before it creates the loader. TearDown deletes the loader and
 * then collects garbage, so managed objects are freed once their references are gone. Load returns
 * whatever model LoadModel leaves, which is empty if it sets none.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/CPManagedObject.h"
#include "game/CPPhysicData.h"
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
        // A directory symlink gives the scratch directory the game data under Data without copying
        // it; std::filesystem throws if the link cannot be made.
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

// An enemy: a root that draws nothing and carries the body and the frames
// the reports count, over its visible model with the same frames.
TEST_F(DemoAnimationsTest, EnemiesLoadWithTheirAnimationsAndABodyUnderAnInvisibleRoot)
{
    // Each entry pairs an enemy file with the animations that both its root and its visible model
    // must hold.
    const struct {
        const char* file;
        std::vector<const char*> animations;
    } enemies[] = {{"walker.rdf", {"run", "fire", "melee1", "melee2", "death1", "death2"}},
                   {"walker_2.rdf", {"run", "fire", "melee1", "death1", "death2"}},
                   {"walker3.rdf", {"run", "fire", "melee1", "melee2", "death1", "death2"}},
                   {"scav.rdf", {"run", "fire", "death1", "death2"}},
                   {"tankjr.rdf", {"run", "fire", "death1", "death2"}}};
    for (const auto& e : enemies) {
        SCOPED_TRACE(e.file);
        CPPtr<CPGameObject> root = Load(e.file);
        ASSERT_TRUE(root);
        const std::string kind = root->GetName();
        // The root is named after the file stem, for example walker.rdf gives walker, and its
        // single child must be walker_body.
        EXPECT_EQ(kind + ".rdf", e.file);
        auto* animated = dynamic_cast<CPAnimatedObject*>(root->GetDrawable());
        ASSERT_TRUE(animated);
        EXPECT_EQ(animated->GetCurrentName(), "run");
        EXPECT_EQ(animated->IsStatic(), 2);
        ASSERT_EQ(root->GetChildren().size(), 1u);
        const CPPtr<CPGameObject> model = root->GetChildren()[0];
        EXPECT_EQ(model->GetName(), kind + "_body");
        auto* visible = dynamic_cast<CPAnimatedObject*>(model->GetDrawable());
        ASSERT_TRUE(visible);
        for (const char* name : e.animations) {
            CPPtr<CPAnimation> animation = animated->FindAnimation(name);
            CPPtr<CPAnimation> drawn = visible->FindAnimation(name);
            ASSERT_TRUE(animation && drawn) << name;
            // Each pass lasts between a third of a second and a second and a half.
            EXPECT_GT(animation->duration, 0.3f) << name;
            EXPECT_LT(animation->duration, 1.5f) << name;
            // Matching frame counts and frame times keep the frames counted on the root in step
            // with the frames drawn by the visible model.
            EXPECT_EQ(animation->frameCount, drawn->frameCount) << name;
            EXPECT_EQ(animation->frameTime, drawn->frameTime) << name;
            // The root's frames carry no vertices and the visible model's frames do, which is why
            // only the child draws.
            EXPECT_TRUE(animation->frames.front().vertices.empty()) << name;
            EXPECT_FALSE(drawn->frames.front().vertices.empty()) << name;
        }
        // A rigid body of one box, which the ray tests find too, from the
        // feet below the origin.
        CPPtr<CPPhysicData> body = root->GetPhysicData();
        ASSERT_TRUE(body);
        EXPECT_GT(body->mass, 0);
        ASSERT_EQ(body->geometries.size(), 1u);
        ASSERT_EQ(root->GetPartBoxes().size(), 1u);
        // The transform is updated before the parts box is read, so the box reflects the loaded
        // physics body.
        root->UpdateTransform();
        // The box must reach below -0.5 and above 0.5 on z, spanning from beneath the origin to
        // above it.
        EXPECT_LT(root->GetPartsBox().minimum.z, -0.5f);
        EXPECT_GT(root->GetPartsBox().maximum.z, 0.5f);
    }
}

TEST_F(DemoAnimationsTest, DoorAndCampFireLoadWithTheirAnimationsAndFire)
{

    CPPtr<CPGameObject> door = Load("door.rdf");
    ASSERT_TRUE(door);
    ASSERT_EQ(door->GetChildren().size(), 1u);
    // The door's one child must be playing a looping part animation with at least three keys.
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
    // Both emitters are expected by name and in this order.
    EXPECT_EQ(system->GetParticleSystem()->GetEmitterNames(), (std::vector<std::string>{"fire_core", "fire_smoke"}));
    // The emission interval of 0.04 and the z offset of 0.3 are compared as the loader read them
    // from the data.
    EXPECT_FLOAT_EQ(system->GetParticleSystem()->GetEmissionInterval(), 0.04f);
    EXPECT_FLOAT_EQ(system->GetPosition().z, 0.3f);
}

}  // namespace
