#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "core/CPManagedObject.h"
#include "game/CPGameObject.h"
#include "game/CPPhysicData.h"
#include "scene/CPAnimatedObject.h"
#include "scene/CPFadeEffect.h"
#include "scene/CPFlickEffect.h"
#include "scene/CPFrameAnimEffect.h"
#include "scene/CPModelLoader.h"
#include "scene/CPMovingTexEffect.h"
#include "scene/CPRenderObject.h"
#include "support/ScratchDir.h"
#include "MeshWriter.h"

namespace {

// The demo models as the build generated them, loaded without a renderer.
class DemoModelsTest : public ::testing::Test {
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

TEST_F(DemoModelsTest, EveryModelLoadsAsItself)
{
    const struct {
        const char* file;
        const char* root;
        std::size_t children;
    } models[] = {{"crate.rdf", "crate", 0}, {"jeep.rdf", "jeep", 19},    {"testground.rdf", "land", 0},
                  {"house.rdf", "house", 1}, {"tower.rdf", "tower", 2},   {"tree.rdf", "trunk", 1},
                  {"lamp.rdf", "lamp", 3},   {"wrong.rdf", "wrong", 0},   {"fieldgate.rdf", "fieldgate", 1},
                  {"generator.rdf", "generator", 1}, {"depot.rdf", "depot", 0}};
    for (const auto& m : models) {
        CPPtr<CPGameObject> model = Load(m.file);
        ASSERT_TRUE(model) << m.file;
        EXPECT_EQ(model->GetName(), m.root) << m.file;
        EXPECT_EQ(model->GetChildren().size(), m.children) << m.file;
        auto* part = dynamic_cast<CPRenderObject*>(model->GetDrawable());
        ASSERT_TRUE(part) << m.file;
        EXPECT_GT(part->GetIndexCount(), 0) << m.file;
    }
}

// Each kind of vertex effect on a model a player meets: the lamp's bulb and
// the towers' beacons flicker, the barriers' glass scrolls, the bonus
// crates' rings pulse and the EMP's shell fades as it swells. Over a few
// frames each changes what is drawn of its part.
TEST_F(DemoModelsTest, TheirVertexEffectsChangeWhatIsDrawn)
{
    enum class Changes { Alpha, Coordinates };
    const struct {
        const char* file;
        const char* part;  // the root when empty
        const char* kind;
        Changes changes;
    } cases[] = {{"lamp.rdf", "bulb", "flick", Changes::Alpha},
                 {"tower.rdf", "beacon", "flick", Changes::Alpha},
                 {"wall.rdf", "glass", "movingtex", Changes::Coordinates},
                 {"generator.rdf", "coil", "movingtex", Changes::Coordinates},
                 {"bonus_time.rdf", "", "anim", Changes::Coordinates},
                 {"bonus_money.rdf", "", "anim", Changes::Coordinates},
                 {"bonus_mine.rdf", "", "anim", Changes::Coordinates},
                 {"bonus_armor.rdf", "", "anim", Changes::Coordinates},
                 {"bonus_super.rdf", "", "anim", Changes::Coordinates},
                 {"bonus_laser.rdf", "", "anim", Changes::Coordinates},
                 {"emp.rdf", "", "fade", Changes::Alpha}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CPPtr<CPGameObject> model = Load(c.file);
        ASSERT_TRUE(model);
        CPPtr<CPGameObject> part = *c.part ? model->FindChild(c.part) : model;
        ASSERT_TRUE(part);
        const std::vector<CPVertexEffect*>* effects = nullptr;
        if (auto* mesh = dynamic_cast<CPRenderObject*>(part->GetDrawable())) {
            EXPECT_FALSE(mesh->IsStatic());  // never baked: its vertices change
            effects = &mesh->GetEffects();
        } else if (auto* animated = dynamic_cast<CPAnimatedObject*>(part->GetDrawable())) {
            effects = &animated->GetEffects();
        }
        ASSERT_TRUE(effects);
        ASSERT_EQ(effects->size(), 1u);
        CPVertexEffect* effect = (*effects)[0];
        const bool kindMatches = std::strcmp(c.kind, "flick") == 0 ? dynamic_cast<CPFlickEffect*>(effect) != nullptr
                                 : std::strcmp(c.kind, "movingtex") == 0 ? dynamic_cast<CPMovingTexEffect*>(effect) != nullptr
                                 : std::strcmp(c.kind, "anim") == 0 ? dynamic_cast<CPFrameAnimEffect*>(effect) != nullptr
                                                                    : dynamic_cast<CPFadeEffect*>(effect) != nullptr;
        EXPECT_TRUE(kindMatches) << c.kind;

        // Ten frames of a tenth of a second on a white corner.
        CPVertex corner{};
        corner.diffuse = 0xFFFFFFFFu;
        corner.tu = corner.tv = 0.5f;
        g_frameTime = 0.1f;
        std::set<std::uint32_t> alphas;
        std::set<std::pair<float, float>> coordinates;
        for (int frame = 0; frame < 10; ++frame) {
            CPVertex out{};
            effect->Apply(&out, &corner, 1);
            alphas.insert(out.diffuse >> 24);
            coordinates.insert({out.tu, out.tv});
        }
        g_frameTime = 0;
        if (c.changes == Changes::Alpha)
            EXPECT_GE(alphas.size(), 3u);
        else
            EXPECT_GE(coordinates.size(), 3u);
    }
}

// The force fields' models: a gate's posts carry the body that stops the
// car and the field is their "glass", which the level hides and shows; a
// generator is a destructible target with a body, and once destroyed its
// drum is charred and its coil goes out (both have a burnt look).
TEST_F(DemoModelsTest, AFieldGateStopsTheCarWithItsPostsAndAGeneratorBurnsOut)
{
    CPPtr<CPGameObject> gate = Load("fieldgate.rdf");
    ASSERT_TRUE(gate && gate->GetPhysicData());
    EXPECT_LT(gate->GetPhysicData()->mass, 0);
    EXPECT_EQ(gate->GetPhysicData()->geometries.size(), 1u);
    CPPtr<CPGameObject> glass = gate->FindChild("glass");
    ASSERT_TRUE(glass);
    EXPECT_TRUE(!glass->GetPhysicData() || glass->GetPhysicData()->geometries.empty());

    CPPtr<CPGameObject> generator = Load("generator.rdf");
    ASSERT_TRUE(generator && generator->GetPhysicData());
    EXPECT_LT(generator->GetPhysicData()->mass, 0);
    EXPECT_EQ(generator->objectClass, 3);
    EXPECT_FLOAT_EQ(generator->health, 60);
    EXPECT_FLOAT_EQ(generator->reward, 60);
    CPPtr<CPGameObject> coil = generator->FindChild("coil");
    ASSERT_TRUE(coil);
    EXPECT_FALSE(coil->HasCollision());
    // The burnt looks are the textures named after the parts' own.
    for (const char* burnt : {"generator_fire.tga", "coil_fire.tga"})
        EXPECT_TRUE(std::filesystem::exists(std::string(VEXMOOR_GAME_DIR) + "/Data/Textures/" + burnt)) << burnt;
}

TEST_F(DemoModelsTest, CarHasItsBodyAndFourWheelsWhereThePhysicsExpectsThem)
{
    CPPtr<CPGameObject> jeep = Load("jeep.rdf");
    ASSERT_TRUE(jeep);
    CPPtr<CPPhysicData> body = jeep->GetPhysicData();
    ASSERT_TRUE(body);
    EXPECT_FLOAT_EQ(body->mass, 10);
    ASSERT_EQ(body->geometries.size(), 2u);  // chassis and cabin
    EXPECT_EQ(body->geometries[0].shape, 0);
    EXPECT_EQ(body->geometries[1].shape, 0);

    const struct {
        const char* name;
        float x, y;
    } wheels[] = {{"fr", 1.0f, -1.5f}, {"lf", -1.0f, -1.5f}, {"rr", 1.0f, 1.5f}, {"lr", -1.0f, 1.5f}};
    for (const auto& w : wheels) {
        CPPtr<CPGameObject> wheel = jeep->FindChild(w.name);
        ASSERT_TRUE(wheel) << w.name;
        EXPECT_FLOAT_EQ(wheel->GetPosition().x, w.x) << w.name;
        EXPECT_FLOAT_EQ(wheel->GetPosition().y, w.y) << w.name;
        // Resting on the ground plane z = −2.17: its lowest point touches it.
        const float radius = wheel->GetMainBox().halfSize.z;
        EXPECT_NEAR(radius, 0.45f, 1e-3) << w.name;
        EXPECT_NEAR(wheel->GetPosition().z - radius, -2.17f, 1e-4) << w.name;
    }

    // Rays find the car over its whole length up to 1.5 above the ground
    // plane and beyond, where the enemies' melee rays run, around its
    // origin, where their line of sight ends, and 0.3 above it, where their
    // shots aim; the physics keeps its lower shape.
    CPPtr<CPGameObject> hull = jeep->FindChild("hull");
    ASSERT_TRUE(hull);
    jeep->UpdateTransform();
    const CPAabb& box = hull->GetPartsBox();
    EXPECT_LE(box.minimum.x, -1.0f + 1e-4f);
    EXPECT_GE(box.maximum.x, 1.0f - 1e-4f);
    EXPECT_LE(box.minimum.y, -2.0f + 1e-4f);
    EXPECT_GE(box.maximum.y, 2.0f - 1e-4f);
    EXPECT_GT(box.maximum.z, -2.17f + 1.5f);
    EXPECT_GT(box.maximum.z, 0.3f);
    EXPECT_LT(body->geometries[0].position[2] + body->geometries[0].sizeZ / 2, -2.17f + 1.5f);
}

}  // namespace

namespace {

// The animated layout, walked by hand: name, placement, body and bounding
// records, frames, shapes, children.
TEST(AnimatedMeshLayoutTest, FramesFollowTheNodeRecordsAndChildrenEnd)
{
    meshgen::Node root;
    root.name = "flag";
    root.frameTime = 0.25f;
    root.frames.resize(3);
    for (int f = 0; f < 3; ++f) {
        root.frames[f].vertices.resize(static_cast<std::size_t>(f + 1));
        root.frames[f].indices.assign(3, 0);
    }
    root.shapes.resize(2);
    meshgen::Node child;
    child.name = "cloth";
    root.children.push_back(child);
    const std::vector<std::uint8_t> bytes = meshgen::EncodeAnimatedMesh(root);

    std::size_t at = 8;
    auto i32 = [&](std::size_t where) {
        std::int32_t v;
        std::memcpy(&v, &bytes[where], 4);
        return v;
    };
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[at]), "flag");
    at += 260 + 28 + 52 + 52;
    ASSERT_EQ(i32(at), 3);
    float frameTime;
    std::memcpy(&frameTime, &bytes[at + 4], 4);
    EXPECT_FLOAT_EQ(frameTime, 0.25f);
    at += 8;
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(i32(at), f + 1);
        at += 4 + static_cast<std::size_t>(f + 1) * 48;
        EXPECT_EQ(i32(at), 3);
        at += 4 + 3 * 2;
    }
    EXPECT_EQ(i32(at), 2);
    at += 4 + 2 * 52;
    EXPECT_EQ(i32(at), 1);
    at += 4;
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[at]), "cloth");
    at += 260 + 28 + 52 + 52 + 8 + 4 + 4;
    EXPECT_EQ(at, bytes.size());
}

}  // namespace
