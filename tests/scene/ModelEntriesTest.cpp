/*
 * Checks how psystem entries in a model description attach particle systems. The fixture writes a
 * three-level tree of quads and a description, then loads it. The test expects an entry to take
 * effect only under the root or one of its direct children, to be added after that parent's mesh
 * children, and to be dropped under a deeper or unknown parent. It also expects a copied model to
 * carry its own systems, each owned by its copied object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/CPGameObject.h"
#include "scene/CPParticleSystem.h"
#include "ModelFixture.h"

namespace {

using ModelEntriesTest = ModelFixture;

TEST_F(ModelEntriesTest, ParticleSystemsGoUnderTheRootOrOneOfItsDirectChildrenOnly)
{
    meshgen::Node root = QuadNode("root");
    root.children.push_back(QuadNode("child"));
    root.children[0].children.push_back(QuadNode("grandchild"));
    // Four entries. "bare" has six fields under the root. "smoky" is spelled with another case,
    // sits under the child and names two emitters, the second of them quoted. "deep" names the
    // grandchild and "lost" names a parent that is not in the mesh.
    WriteModel("ps.rdf",
               "mesh = ps.msh\n"
               "psystem = bare, root, 1, 2, 3, 0.5\n"
               "PSystem = smoky, child, 0, 0, 1, 0.25, fire_core, \"fire_smoke\"\n"
               "psystem = deep, grandchild, 0, 0, 0, 1, fire_core\n"
               "psystem = lost, nothere, 0, 0, 0, 1, fire_core\n",
               "ps.msh", meshgen::EncodeMesh({root}));
    CPPtr<CPGameObject> model = Load("ps.rdf");
    ASSERT_TRUE(model);
    ASSERT_EQ(model->GetChildren().size(), 2u);
    // Index 1 because the entry comes after the mesh child "child" at index 0. The y field of 2
    // becomes its position.
    CPPtr<CPGameObject> bare = model->GetChildren()[1];
    EXPECT_EQ(bare->GetName(), "bare");
    ASSERT_TRUE(bare->GetParticleSystem());
    EXPECT_TRUE(bare->GetParticleSystem()->GetEmitterNames().empty());  // six fields: no emitters
    EXPECT_FLOAT_EQ(bare->GetParticleSystem()->GetEmissionInterval(), 0.5f);
    EXPECT_FLOAT_EQ(bare->GetPosition().y, 2);
    EXPECT_FALSE(bare->HasShadow());

    CPPtr<CPGameObject> child = model->GetChildren()[0];
    ASSERT_EQ(child->GetChildren().size(), 2u);  // the grandchild and "smoky"
    CPPtr<CPGameObject> smoky = child->GetChildren()[1];
    EXPECT_EQ(smoky->GetName(), "smoky");
    EXPECT_EQ(smoky->GetParticleSystem()->GetEmitterNames(), (std::vector<std::string>{"fire_core", "fire_smoke"}));
    // Deeper parents and unknown ones drop the entry.
    EXPECT_TRUE(child->GetChildren()[0]->GetChildren().empty());
    EXPECT_FALSE(model->FindChild("deep"));
    EXPECT_FALSE(model->FindChild("lost"));

    // A copy brings its own systems along, owned by the copies.
    CPPtr<CPGameObject> copy = new CPGameObject("copy");
    // CopyFrom rebuilds the tree under "copy", so the system must be a new one whose owner is the
    // copied object.
    copy->CopyFrom(model);
    CPPtr<CPGameObject> copiedBare = copy->GetChildren()[1];
    ASSERT_TRUE(copiedBare->GetParticleSystem());
    EXPECT_NE(copiedBare->GetParticleSystem(), bare->GetParticleSystem());
    EXPECT_EQ(copiedBare->GetParticleSystem()->GetOwner(), copiedBare.Get());
}

}  // namespace
