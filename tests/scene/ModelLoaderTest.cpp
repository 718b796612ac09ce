/*
 * Runs the model loader on meshes built with meshgen and on descriptions written as text. Each
 * test builds a small node tree, writes the .rdf description and its mesh into the scratch
 * Data/Meshes folder, loads it and inspects the game-object tree. The tests cover lower-cased
 * names, section materials offset from the load's base, baking of motionless parts and shared
 * baked buffers, and physics nodes. They also cover refusal of damaged files and description
 * lines, each logged once, the wrong.rdf fallback, sprite and light entries, shadow and damaged
 * materials derived from a part's own, and batching through the render queue.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/CPGameObject.h"
#include "game/CPPhysicData.h"
#include "Render/CPIVBlock.h"
#include "scene/CPLight.h"
#include "scene/CPRenderObject.h"
#include "scene/CPSprite.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "support/TextCount.h"
#include "ModelFixture.h"

namespace {

using ModelLoaderTest = ModelFixture;
using meshgen::Node;

// Gives null when there is no object or when its drawable is not a CPRenderObject, such as a
// sprite, light or group.
CPRenderObject* Part(const CPPtr<CPGameObject>& object)
{
    return object ? dynamic_cast<CPRenderObject*>(object->GetDrawable()) : nullptr;
}

// Searches direct children only and returns the first name match, or an empty pointer when there
// is none.
CPPtr<CPGameObject> Child(const CPPtr<CPGameObject>& object, const std::string& name)
{
    for (const CPPtr<CPGameObject>& child : object->GetChildren())
        if (child->GetName() == name) return child;
    return {};
}

TEST_F(ModelLoaderTest, PlainMeshBuildsTheTreeWithLowerCasedNamesBoxesAndSectionMaterials)
{
    Node root = QuadNode("Body");
    root.boxes.push_back({{1, 2, 3, 0}, {0.5f, 0.25f, 2, 0}});
    root.children.push_back(QuadNode("Wheel", 2));
    root.children.push_back(QuadNode("LAND", 4));
    // The description names Car.MSH and its keys vary in case, while the file is written as
    // car.msh. The load must still find the mesh and apply both sections.
    WriteModel("car.rdf",
               "mesh = Car.MSH\n[body]\neffectfile = flat.fx\ntexturefile1 = Red.tga\ntype = 3\n"
               "[wheel]\nEffectFile = flat.fx\ntexturefile1 = tan.tga\ntexturefile2 = red.tga\nvisible = 0\n",
               "car.msh", meshgen::EncodeMesh({root}));

    CPPtr<CPGameObject> car = Load("car.rdf", 20);
    ASSERT_TRUE(car);
    // Node names are lower-cased: "Body" becomes "body" and "LAND" becomes "land".
    EXPECT_EQ(car->GetName(), "body");
    ASSERT_EQ(car->GetChildren().size(), 2u);
    CPPtr<CPGameObject> wheel = Child(car, "wheel"), land = Child(car, "land");
    ASSERT_TRUE(wheel && land);
    ASSERT_EQ(car->GetPartBoxes().size(), 1u);
    EXPECT_FLOAT_EQ(car->GetPartBoxes()[0].centre.y, 2);
    EXPECT_FLOAT_EQ(car->GetPartBoxes()[0].halfSize.z, 2);

    // The material type is the load's base plus the section's type, 20 + 3 = 23. Texture names are
    // lower-cased too, so Red.tga becomes red.tga.
    EXPECT_EQ(Part(car)->GetMaterial(), Material(23, "flat.fx", {"red.tga"}));
    // No type key in [wheel], so the type is the base, 20. Both texture slots are kept in order.
    EXPECT_EQ(Part(wheel)->GetMaterial(), Material(20, "flat.fx", {"tan.tga", "red.tga"}));
    EXPECT_FALSE(wheel->IsVisible());
    // Without a section the defaults: type 0, no effect file.
    EXPECT_EQ(Part(land)->GetMaterial(), Material(20, "", {""}));
    // Every object with its shadow flag gets the renderer's shadow material.
    EXPECT_EQ(car->GetShadowMaterial(), m_render->GetShadowMaterial());

    // Motionless parts are baked; "land" never is.
    EXPECT_EQ(Part(car)->IsStatic(), 1);
    // The baked part keeps no vertices of its own and draws from the shared buffers, which hold
    // the quad's 4 vertices.
    EXPECT_EQ(Part(car)->GetVertexCount(), 0);
    ASSERT_NE(Part(car)->GetMeshBuffers(), nullptr);
    EXPECT_EQ(Part(car)->GetMeshBuffers()->vertexCount, 4);
    // "land" stays dynamic and keeps its 4 vertices in the object itself.
    EXPECT_EQ(Part(land)->IsStatic(), 0);
    EXPECT_EQ(Part(land)->GetVertexCount(), 4);
}

TEST_F(ModelLoaderTest, ASectionWhoseMaterialTypeOverflowsTheBaseIsRefusedAndNamed)
{
    Node root = QuadNode("body");
    root.children.push_back(QuadNode("wheel", 2));
    // 20 + 2147483647 does not fit in an int, so [body] is refused whole, including its visible =
    // 0. For [wheel], 20 + (-5) gives 15.
    WriteModel("big.rdf",
               "mesh = big.msh\n[body]\neffectfile = flat.fx\ntexturefile1 = red.tga\ntype = 2147483647\nvisible = 0\n"
               "[wheel]\neffectfile = flat.fx\ntexturefile1 = tan.tga\ntype = -5\n",
               "big.msh", meshgen::EncodeMesh({root}));

    testing::internal::CaptureStderr();
    CPPtr<CPGameObject> model = Load("big.rdf", 20);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(model);
    // Nothing of the refused section applies; the other one does.
    EXPECT_EQ(Part(model)->GetMaterial(), Material(20, "", {""}));
    // Proves the refused section's visible = 0 was not applied before the overflow was found.
    EXPECT_TRUE(model->IsVisible());
    EXPECT_EQ(Part(Child(model, "wheel"))->GetMaterial(), Material(15, "flat.fx", {"tan.tga"}));
    // The log names the description by its backslash path and the refused section, and says
    // nothing of the section that loaded.
    EXPECT_NE(log.find("Data\\Meshes\\big.rdf: section [body]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[wheel]"), std::string::npos) << log;

    // The same type is no overflow below a negative base.
    model = Load("big.rdf", -20);
    // -20 + 2147483647 = 2147483627 fits, so the whole section applies this time.
    EXPECT_EQ(Part(model)->GetMaterial(), Material(2147483627, "flat.fx", {"red.tga"}));
}

TEST_F(ModelLoaderTest, SecondLoadSharesBakedBuffersAndSameNamedNodesBakeApart)
{
    Node root = QuadNode("root");
    // Two nodes with the same name but different quads, one at the origin of size 1 and one at (5,
    // 5) of size 3, under different parents.
    Node left = QuadNode("arm", 0, 0, 1), right = QuadNode("arm", 5, 5, 3);
    Node a = QuadNode("a"), b = QuadNode("b");
    a.children.push_back(left);
    b.children.push_back(right);
    root.children = {a, b};
    WriteModel("arms.rdf", "mesh = arms.msh\n", "arms.msh", meshgen::EncodeMesh({root}));

    CPPtr<CPGameObject> first = Load("arms.rdf"), second = Load("arms.rdf");
    ASSERT_TRUE(first && second);
    CPRenderObject* leftArm = Part(Child(Child(first, "a"), "arm"));
    CPRenderObject* rightArm = Part(Child(Child(first, "b"), "arm"));
    ASSERT_TRUE(leftArm && rightArm);
    ASSERT_TRUE(leftArm->GetMeshBuffers() && rightArm->GetMeshBuffers());
    EXPECT_NE(leftArm->GetMeshBuffers(), rightArm->GetMeshBuffers());
    // The first vertex at x = 5 shows the right arm's buffers hold its own quad, not the left
    // arm's.
    EXPECT_FLOAT_EQ(rightArm->GetMeshBuffers()->vertices[0].position.x, 5);
    // A second load of the same file gets the very same buffers, not a fresh bake.
    EXPECT_EQ(Part(Child(Child(second, "b"), "arm"))->GetMeshBuffers(), rightArm->GetMeshBuffers());
}

TEST_F(ModelLoaderTest, EmptyPartsAndPartsWithEffectsAreNotBaked)
{
    // The root has no geometry, so it must be neither static nor given mesh buffers.
    Node root;
    root.name = "empty";
    root.children.push_back(QuadNode("water"));
    root.children.push_back(QuadNode("ripple"));
    // Blanks around an item go with the tokenizer; inside it the keyword
    // ends at the first blank, so a tab does not end it.
    WriteModel("pond.rdf",
               "mesh = pond.msh\n[water]\nvertexeffect = movingtex 0.5,0;fade 2 ;bogus 1\n"
               "[ripple]\nvertexeffect = movingtex 0.5,0; fade\t2\n",
               "pond.msh", meshgen::EncodeMesh({root}));
    CPPtr<CPGameObject> pond = Load("pond.rdf");
    ASSERT_TRUE(pond);
    EXPECT_EQ(Part(pond)->IsStatic(), 0);
    EXPECT_EQ(Part(pond)->GetMeshBuffers(), nullptr);
    CPRenderObject* water = Part(Child(pond, "water"));
    ASSERT_TRUE(water);
    EXPECT_EQ(water->IsStatic(), 0);
    // The list "movingtex 0.5,0;fade 2 ;bogus 1" yields two effects: the unknown keyword "bogus"
    // adds none.
    EXPECT_EQ(water->GetEffects().size(), 2u);
    EXPECT_TRUE(water->HasEffects());
    // The object moving its vertices is not static, so a level's tree does
    // not sort it among its static meshes.
    EXPECT_FALSE(Child(pond, "water")->IsStatic());
    CPRenderObject* ripple = Part(Child(pond, "ripple"));
    ASSERT_TRUE(ripple);
    // "fade\t2" is not read as fade, so only movingtex remains.
    EXPECT_EQ(ripple->GetEffects().size(), 1u);
    EXPECT_FALSE(Child(pond, "ripple")->IsStatic());
}

TEST_F(ModelLoaderTest, PhysicsNodeTakesItsBodyShapesAndTheConjugateRotation)
{
    Node root = QuadNode("Hull", -2, -1, 4);
    root.position = {1, 2, 3};
    // With the quaternion (x, y, z, w) = (1, 0, 0, 0) the node's rotation should come out
    // conjugated as (-1, 0, 0, 0).
    root.rotation = {1, 0, 0, 0};
    root.body.sx = 2;
    root.body.sy = 3;
    root.body.sz = 4;
    root.body.mass = 1000;
    meshgen::Shape box;
    box.shape = 0;
    box.sx = 2, box.sy = 1, box.sz = 4;
    box.px = 0.5f, box.py = 0, box.pz = -1;
    box.qx = 0, box.qy = 0, box.qz = 0.7071068f, box.qw = 0.7071068f;
    box.mass = 50;
    meshgen::Shape cylinder;
    cylinder.shape = 1;
    cylinder.sy = 0.3f;
    cylinder.radius = 0.4f;
    cylinder.px = 1, cylinder.py = 1, cylinder.pz = 1;
    cylinder.qx = 0.5f, cylinder.qy = 0.5f, cylinder.qz = 0.5f, cylinder.qw = 0.5f;
    meshgen::Shape other;
    other.shape = 7;
    root.shapes = {box, cylinder, other};
    Node wheel = QuadNode("fr");
    wheel.position = {1, -1.5f, -1.72f};
    root.children.push_back(wheel);
    WriteModel("hull.rdf", "mesh = hull.p3d\n", "hull.p3d", meshgen::EncodeP3D({root}));

    CPPtr<CPGameObject> hull = Load("hull.rdf");
    ASSERT_TRUE(hull);
    EXPECT_EQ(hull->GetName(), "hull");
    EXPECT_FLOAT_EQ(hull->GetPosition().y, 2);
    EXPECT_FLOAT_EQ(hull->GetRotation().x, -1);
    EXPECT_FLOAT_EQ(hull->GetRotation().w, 0);
    CPPtr<CPGameObject> fr = Child(hull, "fr");
    ASSERT_TRUE(fr);
    EXPECT_FLOAT_EQ(fr->GetPosition().z, -1.72f);
    // The child read from the physics file keeps its stored z of -1.72, and its rotation is the
    // identity.
    EXPECT_FLOAT_EQ(fr->GetRotation().w, 1);

    CPPtr<CPPhysicData> physics = hull->GetPhysicData();
    ASSERT_TRUE(physics);
    // The body's mass of 1000 is stored as 10, and each shape's mass of 50 below as 0.5: both are
    // divided by 100.
    EXPECT_FLOAT_EQ(physics->mass, 10);
    // boxSize swaps the first two sizes: sx = 2, sy = 3, sz = 4 give 3, 2, 4.
    EXPECT_FLOAT_EQ(physics->boxSize[0], 3);
    EXPECT_FLOAT_EQ(physics->boxSize[1], 2);
    EXPECT_FLOAT_EQ(physics->boxSize[2], 4);
    // Shape 7 is neither box (0) nor cylinder (1) and is dropped, which leaves two geometries.
    ASSERT_EQ(physics->geometries.size(), 2u);
    const PhysicGeometry& g0 = physics->geometries[0];
    EXPECT_EQ(g0.shape, 0);
    EXPECT_FLOAT_EQ(g0.position[2], -0.5f);  // raised by half its height
    EXPECT_FLOAT_EQ(g0.rotation[2], 0.7071068f);  // as stored
    // The box's sy and sz trade places: sx = 2, sy = 1, sz = 4 give sizeX 2, sizeY 4, sizeZ 1. pz
    // = -1 plus half of sizeZ gives -0.5.
    EXPECT_FLOAT_EQ(g0.sizeX, 2);
    EXPECT_FLOAT_EQ(g0.sizeZ, 1);
    EXPECT_FLOAT_EQ(g0.sizeY, 4);
    EXPECT_FLOAT_EQ(g0.mass, 0.5f);
    const PhysicGeometry& g1 = physics->geometries[1];
    EXPECT_EQ(g1.shape, 1);
    EXPECT_FLOAT_EQ(g1.rotation[0], -0.5f);  // conjugated
    EXPECT_FLOAT_EQ(g1.rotation[3], 0.5f);
    // The cylinder's sy of 0.3 becomes sizeZ and its radius of 0.4 is stored as diameter. Its
    // rotation is conjugated, unlike the box's.
    EXPECT_FLOAT_EQ(g1.sizeX, 5);
    EXPECT_FLOAT_EQ(g1.sizeZ, 0.3f);
    EXPECT_FLOAT_EQ(g1.diameter, 0.4f);

    // The main box spans the vertices; the box shape became a turned part box.
    EXPECT_FLOAT_EQ(hull->GetMainBox().centre.x, 0);
    // The quad spans x from -2 to 2 and y from -1 to 3, so the centre x is 0 and both half sizes
    // are 2.
    EXPECT_FLOAT_EQ(hull->GetMainBox().halfSize.x, 2);
    EXPECT_FLOAT_EQ(hull->GetMainBox().halfSize.y, 2);
    ASSERT_EQ(hull->GetPartBoxes().size(), 1u);
    const CPObb& part = hull->GetPartBoxes()[0];
    // Half of the box shape's sizes 2, 4 and 1, placed at its raised z of -0.5.
    EXPECT_FLOAT_EQ(part.halfSize.x, 1);
    EXPECT_FLOAT_EQ(part.halfSize.y, 2);
    EXPECT_FLOAT_EQ(part.halfSize.z, 0.5f);
    EXPECT_FLOAT_EQ(part.localMatrix.m[3][2], -0.5f);
    // The conjugate of a quarter turn about z: x goes to −y.
    EXPECT_NEAR(part.localMatrix.m[0][1], -1, 1e-5);
}

TEST_F(ModelLoaderTest, DamagedFilesAreRefusedWholeWithoutReadingPastThem)
{
    Node root = QuadNode("root");
    root.boxes.push_back({{0, 0, 0, 0}, {1, 1, 1, 0}});
    root.children.push_back(QuadNode("child"));
    const std::vector<std::uint8_t> good = meshgen::EncodeMesh({root});
    Node body = QuadNode("body");
    body.shapes.resize(1);
    body.children.push_back(QuadNode("fr"));
    const std::vector<std::uint8_t> goodP3D = meshgen::EncodeP3D({body});

    // Rewrites bad.rdf and its mesh file on each call. A load that gives no model counts as
    // refused.
    auto refused = [&](const std::vector<std::uint8_t>& bytes, bool physics) {
        const char* file = physics ? "bad.p3d" : "bad.msh";
        WriteModel("bad.rdf", std::string("mesh = ") + file + "\n", file, bytes);
        return !Load("bad.rdf");
    };
    // Every truncation.
    for (std::size_t n = 0; n < good.size(); n += 7) {
        // Every prefix in steps of 7 bytes, from an empty file up to one cut short of whole, must
        // be refused, not read past its end. The P3D file is cut in steps of 11.
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_TRUE(refused(cut, false)) << "cut at " << n;
    }
    for (std::size_t n = 0; n < goodP3D.size(); n += 11) {
        std::vector<std::uint8_t> cut(goodP3D.begin(), goodP3D.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_TRUE(refused(cut, true)) << "cut at " << n;
    }

    // Counts that lie: offsets of the root's fields in the plain file.
    const std::size_t vertexCount = 8 + 4 + 260, indexCount = vertexCount + 4 + 4 * 48;
    const std::size_t firstIndex = indexCount + 4, boxCount = firstIndex + 6 * 2;
    const std::size_t childCount = boxCount + 4 + 96;
    struct Case {
        const char* what;
        std::size_t at;
        std::int32_t value;
        bool asIndex;
    } cases[] = {
        {"negative vertex count", vertexCount, -1, false},
        {"huge vertex count", vertexCount, 0x7fffffff, false},
        {"negative index count", indexCount, -4, false},
        {"huge index count", indexCount, 0x40000000, false},
        {"index beyond the node's vertices", firstIndex, 4, true},
        {"negative box count", boxCount, -1, false},
        {"huge box count", boxCount, 0x10000000, false},
        {"negative child count", childCount, -1, false},
        {"huge child count", childCount, 0x7fffffff, false},
        {"huge node count", 4, 0x7fffffff, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = good;
        // An index is 16 bits, so only two bytes are written. Index 4 is past the quad's vertices
        // 0 to 3.
        if (c.asIndex) {
            const std::uint16_t index = static_cast<std::uint16_t>(c.value);
            std::memcpy(&bad[c.at], &index, 2);
        } else {
            std::memcpy(&bad[c.at], &c.value, 4);
        }
        EXPECT_TRUE(refused(bad, false)) << c.what;
    }

    // A node of 65,536 vertices cannot be indexed with 16 bits.
    Node big;
    big.name = "big";
    // 65,536 vertices need an index of 65,535 or more for the last ones past what 16 bits hold.
    // 65,535 vertices is the largest count the test expects to load.
    big.vertices.resize(65536);
    EXPECT_TRUE(refused(meshgen::EncodeMesh({big}), false));
    big.vertices.resize(65535);
    EXPECT_FALSE(refused(meshgen::EncodeMesh({big}), false));

    // A tree deeper than any model is refused, not followed down the stack.
    Node deep = QuadNode("leaf");
    // kMaxDepth + 2 empty parents above the leaf, so the tree is deeper than the loader accepts.
    for (int i = 0; i < CPModelLoader::kMaxDepth + 2; ++i) {
        Node parent;
        parent.name = "n";
        parent.children.push_back(std::move(deep));
        deep = std::move(parent);
    }
    EXPECT_TRUE(refused(meshgen::EncodeMesh({deep}), false));

    // A node count of 0 is an empty group named after the description.
    WriteModel("none.rdf", "mesh = none.msh\n", "none.msh", meshgen::EncodeMesh({}));
    // EncodeMesh of no nodes writes a node count of 0. The result is a childless group named after
    // the description file.
    CPPtr<CPGameObject> none = Load("none.rdf");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetName(), "none.rdf");
    EXPECT_EQ(none->GetDrawableKind(), DrawableGroup);
    EXPECT_TRUE(none->GetChildren().empty());

    // A damaged named-matrix table at the end leaves the model whole.
    std::vector<std::uint8_t> tail = good;
    // A table count of 3 followed by a length of 0x7fffffff, appended after whole nodes. The model
    // must still load.
    const std::int32_t count = 3, length = 0x7fffffff;
    tail.insert(tail.end(), reinterpret_cast<const std::uint8_t*>(&count), reinterpret_cast<const std::uint8_t*>(&count) + 4);
    tail.insert(tail.end(), reinterpret_cast<const std::uint8_t*>(&length), reinterpret_cast<const std::uint8_t*>(&length) + 4);
    EXPECT_FALSE(refused(tail, false));
}

// A mesh file that does not read (empty, cut, random bytes, a node count
// below 0) leaves its model out and is named once with its model, however
// often the model is loaded; so is a table of named matrices after whole
// nodes that does not read, though the model is kept.
TEST_F(ModelLoaderTest, DamagedMeshFilesAreNamedOnceWithTheirModel)
{
    const std::vector<std::uint8_t> good = meshgen::EncodeMesh({QuadNode("root"), QuadNode("other")});
    Node body = QuadNode("body");
    body.shapes.resize(1);
    const std::vector<std::uint8_t> goodP3D = meshgen::EncodeP3D({body, QuadNode("fr")});
    std::vector<std::uint8_t> random(3000);
    // Fixed, repeatable filler bytes from i·7919 + 13 mod 251, so the file reads as no valid mesh.
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<std::uint8_t>((i * 7919 + 13) % 251);
    // Overwrites the node count, which sits right after the 4-byte header field at offset 4.
    auto withCount = [](std::vector<std::uint8_t> bytes, std::int32_t count) {
        std::memcpy(&bytes[4], &count, 4);
        return bytes;
    };
    std::vector<std::uint8_t> badTable = good;
    for (std::int32_t word : {3, 0x7fffffff})
        badTable.insert(badTable.end(), reinterpret_cast<std::uint8_t*>(&word), reinterpret_cast<std::uint8_t*>(&word) + 4);

    // Each case has the mesh file, its bytes, whether the model is kept, and the text expected
    // once in the log (null means nothing may be logged).
    const struct {
        const char* mesh;
        std::vector<std::uint8_t> bytes;
        bool kept;
        const char* message;
    } cases[] = {
        {"empty.msh", {}, false, "is damaged (model empty.rdf)"},
        {"cut.msh", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2), false,
         "is damaged (model cut.rdf)"},
        {"random.msh", random, false, "is damaged (model random.rdf)"},
        {"negative.msh", withCount(good, -1), false, "is damaged (model negative.rdf)"},
        {"negative.p3d", withCount(goodP3D, -2), false, "is damaged (model negative_p3d.rdf)"},
        {"table.msh", badTable, true,
         "(model table.rdf) ends in bytes that do not read as its table of named matrices"},
        {"whole.msh", good, true, nullptr},
    };
    for (const auto& c : cases) {
        std::string rdf = c.mesh;
        // "negative.p3d" becomes "negative_p3d.rdf" so it does not overwrite "negative.rdf" from
        // the previous case.
        rdf = rdf.substr(0, rdf.find('.')) + (rdf.ends_with(".p3d") ? "_p3d.rdf" : ".rdf");
        WriteModel(rdf, std::string("mesh = ") + c.mesh + "\n", c.mesh, c.bytes);
        testing::internal::CaptureStderr();
        // Loading twice and still counting one message shows the damage is reported once per
        // model, not once per load.
        const bool kept = static_cast<bool>(Load(rdf));
        Load(rdf);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(kept, c.kept) << c.mesh;
        if (!c.message) {
            EXPECT_EQ(log, "") << c.mesh;
            continue;
        }
        EXPECT_EQ(Count(log, std::string("The mesh file Data\\Meshes\\") + c.mesh + " " + c.message), 1)
            << c.mesh << ": " << log;
    }
}

// The lines of a description that do not read as a section or a key the
// loader knows, with a value of its kind, are named once with the file;
// the model takes what it can of the rest.
TEST_F(ModelLoaderTest, DescriptionLinesThatDoNotReadAreNamedOnceWithTheFile)
{
    m_dir.Write("Data/Meshes/m.msh", meshgen::EncodeMesh({QuadNode("m")}));
    // The shared start of most cases: the mesh line, which is not counted as a record, then the
    // section [m] and a known effect file, which count as two records.
    const std::string head = "mesh = m.msh\n[m]\neffectfile = holey.fx\n";
    const struct {
        const char* file;
        std::string text;
        // The record count in the message counts the lines after the mesh line. For example, head
        // plus "texturefile1 = bo" is 3 records.
        const char* first;  // the first line that does not read; none: silent
        int records;
    } cases[] = {
        {"whole.rdf",
         head + "texturefile1 = bark.tga\ntexturefile2 = video\ntype = 1\nvisible = 0\nparam = Any Text\n"
                "animation = idle,door.anm\nsprite = s, 0, 0, 0, 1,\npsystem = p, m, 0, 0, 0, 1, fire\n"
                "light = l, m, x, 0, 0, 4, 1, 1, 1, 0.1, 12\n",
         nullptr, 0},
        {"texture.rdf", head + "texturefile1 = bo", "texturefile1 = bo", 3},
        {"key.rdf", head + "texturefile1 = bark.tga\nshad", "shad", 4},
        {"section.rdf", head + "[cro", "[cro", 3},
        {"effect.rdf", "mesh = m.msh\n[m]\neffectfile = holey.f\n", "effectfile = holey.f", 2},
        {"number.rdf", head + "visible = yes\n", "visible = yes", 3},
        {"entry.rdf", head + "sprite = glow, 0, 0\n", "sprite = glow, 0, 0", 3},
        {"animation.rdf", head + "animation = idle,do", "animation = idle,do", 3},
        {"outside.rdf", "mesh = m.msh\neffectfile = holey.fx\n[m]\n", "effectfile = holey.fx", 2},
        {"random.rdf", head + "\x8f\x01\xfe\x7fq\xd3=\x9a\x10\x04", "????q?=???", 3},
    };
    for (const auto& c : cases) {
        m_dir.Write(std::string("Data/Meshes/") + c.file, c.text);
        testing::internal::CaptureStderr();
        // Every case still yields a model. Only the line that does not read is skipped.
        EXPECT_TRUE(Load(c.file)) << c.file;
        Load(c.file);
        const std::string log = testing::internal::GetCapturedStderr();
        if (!c.first) {
            EXPECT_EQ(log.find("do not read"), std::string::npos) << c.file << ": " << log;
            continue;
        }
        // Each description is loaded twice but must be named once, with the first bad line quoted
        // and the number of records.
        EXPECT_EQ(Count(log, std::string("Data\\Meshes\\") + c.file + ": 1 of its " + std::to_string(c.records) +
                                 " records do not read (the first: \"" + c.first + "\")"),
                  1)
            << c.file << ": " << log;
    }

    // The first line names the animated mesh files: an animation without
    // one, or none at all, is named too.
    m_dir.Write("Data/Meshes/nofile.rdf", "mesh = anim;run,\n");
    // No separator and no animation after the mesh name, so the first line names no mesh, and no
    // model loads.
    m_dir.Write("Data/Meshes/noanimation.rdf", "mesh = anim\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Load("nofile.rdf"));
    EXPECT_FALSE(Load("noanimation.rdf"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(log, "Data\\Meshes\\nofile.rdf names no mesh file for its animation \"run\""), 1) << log;
    EXPECT_EQ(Count(log, "Data\\Meshes\\noanimation.rdf names no mesh on its first line"), 1) << log;
}

// The loader reads each mesh file into the memory the last one left: a
// shorter file after a longer one is read as itself, never with the longer
// one's bytes beyond its end.
TEST_F(ModelLoaderTest, AShortMeshFileAfterALongOneIsReadAsItself)
{
    Node root = QuadNode("root");
    root.children.push_back(QuadNode("child"));
    const std::vector<std::uint8_t> whole = meshgen::EncodeMesh({root});
    WriteModel("whole.rdf", "mesh = whole.msh\n", "whole.msh", whole);
    WriteModel("cut.rdf", "mesh = cut.msh\n", "cut.msh", std::vector<std::uint8_t>(whole.begin(), whole.end() - 10));
    WriteModel("small.rdf", "mesh = small.msh\n", "small.msh", meshgen::EncodeMesh({QuadNode("small")}));
    // The second round loads the long file right after the short one from the first round, so the
    // reading memory holds each order at least once.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CPPtr<CPGameObject> model = Load("whole.rdf");
        ASSERT_TRUE(model);
        EXPECT_TRUE(model->FindChild("child"));
        // The cut file is refused even though the longer file just read left the missing 10 bytes
        // in memory.
        EXPECT_FALSE(Load("cut.rdf"));
        model = Load("small.rdf");
        ASSERT_TRUE(model);
        EXPECT_EQ(model->GetName(), "small");
        EXPECT_TRUE(model->GetChildren().empty());
    }
}

TEST_F(ModelLoaderTest, MissingDescriptionFallsBackToWrongOnceOnly)
{
    // The fallback is tried once. Without wrong.rdf the result is empty rather than a repeated
    // attempt.
    CPPtr<CPGameObject> nothing = Load("missing.rdf");
    EXPECT_FALSE(nothing);  // no wrong.rdf either: tried once, no recursion

    WriteModel("wrong.rdf", "mesh = wrong.msh\n", "wrong.msh", meshgen::EncodeMesh({QuadNode("Wrong")}));
    CPPtr<CPGameObject> replaced = Load("missing.rdf");
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->GetName(), "wrong");

    // A description whose mesh is missing gives nothing, not the replacement.
    WriteModel("hollow.rdf", "mesh = hollow.msh\n", "", {});
    // The fallback covers only a missing description. A present description whose mesh is missing
    // gives nothing.
    EXPECT_FALSE(Load("hollow.rdf"));
}

TEST_F(ModelLoaderTest, DescriptionEntriesSectionsAndFlameTypes)
{
    Node root = QuadNode("lamp");
    root.children.push_back(QuadNode("head"));
    // The first line is "[lamp]", taken as the mesh name, and no mesh is written, so this version
    // must fail to load.
    WriteModel("lamp.rdf",
               "[lamp]\n"  // the first line names the mesh, whatever it is
               "SPRITE = glow, 1, 2, 3, 0.5,\n"
               "sprite = far, 0, 0, 0, 1, head\n"
               "sprite = lost, 0, 0, 0, 1, nowhere\n"
               "light = bulb, lamp, x, 0, 0, 4, 1, 0.5, 0.25, 0.1, 12\n"
               "light = orphan, , x, 0, 0, 0, 1, 1, 1, 0, 5\n"
               "psystem = smoke, lamp, 0, 0, 0, 1\n"
               "[glow]\neffectfile = flat.fx\ntexturefile1 = tan.tga\nscale = 3\n"
               "[head]\nflametype = 2\nparam = Hello\ncollision = 0\nshadow = 0\n",
               "", {});
    // The first line is the mesh line even though it looks like a section.
    CPPtr<CPGameObject> missing = Load("lamp.rdf");
    EXPECT_FALSE(missing);

    // Sprite keywords are matched in any case. An empty last field puts "glow" under the root,
    // "far" goes under head, and "lost" names an unknown parent and is dropped. The light "orphan"
    // has an empty parent and is dropped too.
    WriteModel("lamp.rdf",
               "mesh = lamp.msh\n"
               "SPRITE = glow, 1, 2, 3, 0.5,\n"
               "sprite = far, 0, 0, 0, 1, head\n"
               "sprite = lost, 0, 0, 0, 1, nowhere\n"
               "light = bulb, lamp, x, 0, 0, 4, 1, 0.5, 0.25, 0.1, 12\n"
               "light = orphan, , x, 0, 0, 0, 1, 1, 1, 0, 5\n"
               "[glow]\neffectfile = flat.fx\ntexturefile1 = tan.tga\nscale = 3\n"
               "[head]\nflametype = 2\nparam = Hello\ncollision = 0\nshadow = 0\n"
               "[far]\nflametype = 500\n",
               "lamp.msh", meshgen::EncodeMesh({root}));
    CPPtr<CPGameObject> lamp = Load("lamp.rdf");
    ASSERT_TRUE(lamp);
    CPPtr<CPGameObject> glow = Child(lamp, "glow"), bulb = Child(lamp, "bulb"), head = Child(lamp, "head");
    ASSERT_TRUE(glow && bulb && head);
    EXPECT_FALSE(Child(lamp, "lost"));
    EXPECT_FALSE(Child(lamp, "orphan"));
    // The mesh child head comes first, then the entries glow and bulb. far is under head, not
    // counted here.
    EXPECT_EQ(lamp->GetChildren().size(), 3u);  // head, glow, bulb

    EXPECT_EQ(glow->GetDrawableKind(), DrawableSprite);
    EXPECT_FALSE(glow->HasShadow());
    // The sprite's fields 1, 2, 3 place it and 0.5 becomes its half size. Its material comes from
    // the [glow] section at the base type 20.
    EXPECT_FLOAT_EQ(glow->GetPosition().z, 3);
    auto* sprite = dynamic_cast<CPSprite*>(glow->GetDrawable());
    ASSERT_TRUE(sprite);
    EXPECT_FLOAT_EQ(sprite->GetHalfSize(), 0.5f);
    EXPECT_EQ(sprite->GetMaterial(), Material(20, "flat.fx", {"tan.tga"}));

    EXPECT_EQ(bulb->GetDrawableKind(), DrawableLight);
    ASSERT_TRUE(bulb->GetLight());
    // The three colour fields 1, 0.5, 0.25 are checked on both diffuse and ambient (diffuse g and
    // ambient b), with alpha 0, attenuation 0.1 and range 12.
    const plat::Light& light = bulb->GetLight()->GetLightRecord();
    EXPECT_EQ(light.type, plat::LightPoint);
    EXPECT_FLOAT_EQ(light.diffuse.g, 0.5f);
    EXPECT_FLOAT_EQ(light.ambient.b, 0.25f);
    EXPECT_FLOAT_EQ(light.diffuse.a, 0);
    EXPECT_FLOAT_EQ(light.attenuation1, 0.1f);
    EXPECT_FLOAT_EQ(light.range, 12);
    // The light's main box spans its range, so the half size is 12.
    EXPECT_FLOAT_EQ(bulb->GetMainBox().halfSize.x, 12);
    lamp->SetDirty();
    lamp->UpdateTransform();
    // The light's position of 4 on z reaches the light only after the tree is marked dirty and its
    // transform updated.
    EXPECT_FLOAT_EQ(bulb->GetLight()->GetLight()->position.z, 4);

    ASSERT_EQ(head->GetChildren().size(), 1u);
    CPPtr<CPGameObject> far = head->GetChildren()[0];
    EXPECT_EQ(far->GetName(), "far");
    // A flame type of 500 on far gives flame index 3, class 3 and health 500. On head, 2 gives
    // flame index 2 and a reward of 2.
    EXPECT_EQ(far->flameIndex, 3);
    EXPECT_EQ(far->objectClass, 3);
    EXPECT_FLOAT_EQ(far->health, 500);
    EXPECT_EQ(head->flameIndex, 2);
    EXPECT_FLOAT_EQ(head->reward, 2);
    // param is lower-cased, so "Hello" becomes "hello".
    EXPECT_EQ(head->param, "hello");
    EXPECT_FALSE(head->HasCollision());
    EXPECT_FALSE(head->HasShadow());
    // The shadow material was taken before the section's own shadow key.
    EXPECT_TRUE(head->GetShadowMaterial());
}

TEST_F(ModelLoaderTest, HoleyShadowsDamagedLookFromLooseTexturesAndScripts)
{
    // Only red has a _fire variant on disk, so only the wall can take a damaged look.
    m_dir.Write("Data/Textures/red_fire.tga", SolidTga(4, 4, 0xff000000));
    CPScriptManager* scripts = new CPScriptManager();
    CPPtr<CPLuaScript> script = new CPLuaScript();
    ASSERT_EQ(script->LoadSource("door", "while true do Update() end"), 0);
    scripts->AddScript(script, {});

    Node root = QuadNode("wall");
    root.children = {QuadNode("door", 2), QuadNode("plain", 4)};
    WriteModel("wall.rdf",
               "mesh = wall.msh\n[wall]\neffectfile = holey.fx\ntexturefile1 = red.tga\n"
               "[door]\neffectfile = flat.fx\ntexturefile1 = tan.tga\nscript = door\n"
               "[plain]\nscript = nobody\n",
               "wall.msh", meshgen::EncodeMesh({root}));
    CPPtr<CPGameObject> wall = Load("wall.rdf");
    ASSERT_TRUE(wall);
    // A part drawn with holey.fx gets a shadow material on holey_shadow.fx with its own texture
    // and type 16.
    EXPECT_EQ(wall->GetShadowMaterial(), Material(16, "holey_shadow.fx", {"red.tga"}));
    // The damaged material keeps the wall's effect and type but swaps red.tga for red_fire.tga.
    EXPECT_EQ(wall->GetDamagedMaterial(), Material(20, "holey.fx", {"red_fire.tga"}));
    CPPtr<CPGameObject> door = Child(wall, "door"), plain = Child(wall, "plain");
    // A part on any other effect shares the renderer's shadow material.
    EXPECT_EQ(door->GetShadowMaterial(), m_render->GetShadowMaterial());
    EXPECT_FALSE(door->GetDamagedMaterial());  // no tan_fire.tga
    // The section's script name must match a script registered with the manager. "nobody" matches
    // none and leaves no script.
    EXPECT_EQ(door->GetScript(), script);
    EXPECT_FALSE(plain->GetScript());
    // Every reference to the objects and the script is dropped before the manager is deleted.
    wall = nullptr;
    door = nullptr;
    plain = nullptr;
    script = nullptr;
    delete scripts;
}

TEST_F(ModelLoaderTest, SeveralNodesDrawThroughTheQueueOneBatchPerMaterial)
{
    Node root = QuadNode("a");
    root.children = {QuadNode("b", 2), QuadNode("c", 4), QuadNode("land", 6)};
    WriteModel("three.rdf",
               "mesh = three.msh\n[a]\neffectfile = flat.fx\n[b]\neffectfile = flat.fx\n"
               "[c]\neffectfile = flat.fx\ntexturefile1 = red.tga\n[land]\neffectfile = flat.fx\ntexturefile1 = red.tga\n",
               "three.msh", meshgen::EncodeMesh({root}));
    CPPtr<CPGameObject> model = Load("three.rdf");
    ASSERT_TRUE(model);
    m_block->Clear();
    m_block->AddObject(model);
    // a and b share flat.fx with no texture, and c and land share it with red.tga, so four parts
    // give two batches.
    EXPECT_EQ(m_block->GetFrameBatchCount(), 2u);
    CPIVBlock* plain = m_block->GetFrameBatch(Material(20, "flat.fx", {""}).Get());
    CPIVBlock* red = m_block->GetFrameBatch(Material(20, "flat.fx", {"red.tga"}).Get());
    ASSERT_TRUE(plain && red);
    // Each batch lists both of its parts, whether baked or not.
    EXPECT_EQ(plain->drawables.size(), 2u);
    EXPECT_EQ(red->drawables.size(), 2u);
    // The baked part costs the shared buffer nothing; "land" writes its quad.
    EXPECT_EQ(red->vertexCount, 4);
}

}  // namespace
