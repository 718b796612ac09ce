/*
 * Tests for the game object: how transforms chain down a tree, when the dirty and bounds flags are
 * set or cleared, how rays meet part boxes, deep copies, copied lights, child lookup, and the
 * messages sent to scripts. The helpers build positioned objects, axis rotations, boxes and rays
 * with a unit direction. The base fixture collects garbage after each test. The script fixture
 * builds a kernel, a script manager and a loaded Lua script before each test, and destroys them in
 * reverse order afterwards. World matrices, part boxes and ray results are only read after
 * UpdateTransform has run on the tree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/CPApplication.h"
#include "core/CPKernel.h"
#include "game/CPGameObject.h"
#include "platform/math/Matrix.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "script/ScriptHandles.h"
#include "scene/CPLight.h"

namespace {

// A quarter turn in radians, passed to About and MatrixRotationZ.
constexpr float kHalfPi = std::numbers::pi_v<float> / 2;

// Only sets position and rotation and does not update the object, so callers must run
// UpdateTransform before reading any world data.
CPPtr<CPGameObject> Make(const std::string& name, Vector3 position = {0, 0, 0},
                         plat::Quaternion rotation = {})
{
    CPPtr<CPGameObject> object = new CPGameObject(name);
    object->SetPosition(position);
    object->SetRotation(rotation);
    return object;
}

// The angle is in radians, so About({0, 0, 1}, kHalfPi) turns x onto y.
plat::Quaternion About(plat::Vec3 axis, float angle)
{
    return plat::QuaternionRotationAxis(axis, angle);
}

// Takes a centre and half extents and pads each with a zero fourth component; the box's
// localMatrix keeps its default unless the test sets it afterwards.
CPObb Box(plat::Vec3 centre, plat::Vec3 half)
{
    return CPObb({centre.x, centre.y, centre.z, 0}, {half.x, half.y, half.z, 0});
}

// Checks each component to within 1e-4, and each message names the point that failed.
void ExpectNear(const plat::Vec3& got, const plat::Vec3& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// The direction is normalised so that length is a true distance; a hit shortens length to the
// distance of the nearest face met.
RayQuery Ray(plat::Vec3 origin, plat::Vec3 direction, float length)
{
    RayQuery query;
    query.origin = origin;
    query.direction = plat::Vec3Normalize(direction);
    query.length = length;
    return query;
}

class GameObjectTest : public ::testing::Test {
protected:
    // Runs after every test, so objects released by their CPPtr are freed before the next test
    // starts.
    void TearDown() override { CPManagedObject::CollectGarbage(); }
};

TEST_F(GameObjectTest, NewObjectIsDirtyUntilItsFirstUpdate)
{
    CPPtr<CPGameObject> object = new CPGameObject("crate");
    EXPECT_EQ(object->GetTypeName(), "CPGameObject - crate");
    EXPECT_TRUE(object->IsDirty());
    EXPECT_TRUE(object->IsBoundsValid());
    EXPECT_EQ(object->GetRotation().w, 1.0f);
    EXPECT_EQ(object->GetDrawableKind(), DrawableGroup);
    // The first update clears the dirty flag and leaves the bounds valid.
    object->UpdateTransform();
    EXPECT_FALSE(object->IsDirty());
    EXPECT_TRUE(object->IsBoundsValid());
    // No part boxes and no children: nothing a ray could hit.
    EXPECT_GT(object->GetPartsBox().minimum.x, object->GetPartsBox().maximum.x);
    RayQuery query = Ray({0, -5, 0}, {0, 1, 0}, 100);
    EXPECT_FALSE(object->IntersectRay(query));
}

// Worked chain: the root's quarter turn about z maps x to y, so the child at (1, 0, 0) lands at
// (10, 1, 0). The child's quarter turn about x maps y to z, so the grandchild's (0, 2, 0) becomes
// (0, 0, 2) and stays so under the z turn, giving (10, 1, 2).
TEST_F(GameObjectTest, TransformsChainThroughThreeLevels)
{
    // Root turned a quarter about z at (10, 0, 0); child a quarter about x at
    // (1, 0, 0); grandchild at (0, 2, 0) with a flat box along its x.
    CPPtr<CPGameObject> root = Make("root", {10, 0, 0}, About({0, 0, 1}, kHalfPi));
    CPPtr<CPGameObject> child = Make("child", {1, 0, 0}, About({1, 0, 0}, kHalfPi));
    CPPtr<CPGameObject> grandchild = Make("grandchild", {0, 2, 0});
    grandchild->GetPartBoxes().push_back(Box({0, 0, 0}, {1, 0.5f, 0.25f}));
    root->AddChild(child);
    child->AddChild(grandchild);
    root->UpdateTransform();

    const plat::Matrix& world = grandchild->GetWorldMatrix();
    ExpectNear(plat::Vec3TransformCoord({0, 0, 0}, world), {10, 1, 2}, "grandchild origin");
    ExpectNear(plat::Vec3TransformNormal({1, 0, 0}, world), {0, 1, 0}, "grandchild x");
    ExpectNear(plat::Vec3TransformNormal({0, 1, 0}, world), {0, 0, 1}, "grandchild y");
    ExpectNear(plat::Vec3TransformCoord({0, 0, 0}, child->GetWorldMatrix()), {10, 1, 0}, "child origin");
    EXPECT_FALSE(grandchild->IsDirty());

    // The box turns with the chain and the root's parts box holds it.
    const CPObb& box = grandchild->GetPartBoxes()[0];
    // The half extents land on world axes as follows: the grandchild's x (1) becomes world y, so 0
    // to 2; its y (0.5) becomes world z, so 1.5 to 2.5; its z (0.25) becomes world x, so 9.75 to
    // 10.25.
    ExpectNear(box.worldMin, {9.75f, 0, 1.5f}, "box min");
    ExpectNear(box.worldMax, {10.25f, 2, 2.5f}, "box max");
    ExpectNear(root->GetPartsBox().minimum, box.worldMin, "root parts min");
    ExpectNear(root->GetPartsBox().maximum, box.worldMax, "root parts max");
    ExpectNear(root->GetPartsBox().centre, {10, 1, 2}, "root parts centre");

    // A moved child is brought up to date through its own update; the clean
    // root does not visit it.
    child->SetPosition({1, 0, 1});
    // SetPosition marks the moved object's bounds invalid until that object itself is updated.
    EXPECT_FALSE(child->IsBoundsValid());
    root->UpdateTransform();
    ExpectNear(plat::Vec3TransformCoord({0, 0, 0}, grandchild->GetWorldMatrix()), {10, 1, 2}, "stale");
    child->UpdateTransform();
    // The child now sits at (1, 0, 1) in the root's frame; the z turn leaves z alone, so it is at
    // (10, 1, 1) and the grandchild is 2 above it.
    ExpectNear(plat::Vec3TransformCoord({0, 0, 0}, grandchild->GetWorldMatrix()), {10, 1, 3}, "moved");
    EXPECT_TRUE(child->IsBoundsValid());
}

TEST_F(GameObjectTest, RayRecordsTheNearestPartAndItsOwner)
{
    struct Case {
        const char* what;
        float parentY, childY;
        bool parentCollision, childCollision, skipParent;
        const char* hit;  // nullptr: no hit
        float length;
    };
    // Each box has half size 1, so a box centred at y 5 shows its face at 4 to a ray going up from
    // the origin. With the child off, the parent at 10 is met at 9. When nothing is hit, length
    // stays at 100.
    const Case cases[] = {
        {"child nearer", 10, 5, true, true, false, "child", 4},
        {"parent nearer", 5, 10, true, true, false, "parent", 4},
        {"child without collision", 10, 5, true, false, false, "parent", 9},
        {"parent without collision hides its child", 10, 5, false, true, false, nullptr, 100},
        {"skipped parent hides its child", 10, 5, true, true, true, nullptr, 100},
    };
    for (const Case& c : cases) {
        CPPtr<CPGameObject> parent = Make("parent");
        CPPtr<CPGameObject> child = Make("child");
        parent->GetPartBoxes().push_back(Box({0, c.parentY, 0}, {1, 1, 1}));
        child->GetPartBoxes().push_back(Box({0, c.childY, 0}, {1, 1, 1}));
        parent->AddChild(child);
        parent->SetCollision(c.parentCollision);
        child->SetCollision(c.childCollision);
        parent->UpdateTransform();

        RayQuery query = Ray({0, 0, 0}, {0, 1, 0}, 100);
        // Skipping the parent skips its whole subtree, so the child is not tested either.
        if (c.skipParent) query.skip = parent;
        EXPECT_EQ(parent->IntersectRay(query), c.hit != nullptr) << c.what;
        EXPECT_NEAR(query.length, c.length, 1e-4f) << c.what;
        if (!c.hit) {
            EXPECT_FALSE(query.hitObject) << c.what;
            continue;
        }
        ASSERT_TRUE(query.hitObject) << c.what;
        EXPECT_EQ(query.hitObject->GetName(), c.hit) << c.what;
        EXPECT_EQ(query.hitOwner, parent) << c.what;  // no scripts: the root
        plat::Plane face = plat::PlaneNormalize(query.plane);
        // The plane is normalised first, so b = -1 means the face's normal points along -y.
        EXPECT_NEAR(face.b, -1.0f, 1e-4f) << c.what;  // the face looking back at the origin
    }
}

// One script object is shared by both passes. Each pass swaps the order of the two boxes, so the
// test shows that the nearest face wins regardless of which box comes first in the list.
TEST_F(GameObjectTest, NearerPartWinsWhateverTheOrderAndOwnerIsTheScriptedAncestor)
{
    CPPtr<CPLuaScript> script = new CPLuaScript();
    for (bool nearFirst : {true, false}) {
        CPPtr<CPGameObject> root = Make("root");
        CPPtr<CPGameObject> turret = Make("turret");
        CPPtr<CPGameObject> barrel = Make("barrel");
        root->AddChild(turret);
        turret->AddChild(barrel);
        turret->SetScript(script);
        CPObb nearBox = Box({0, 0, 0}, {1, 1, 1});
        // The box is centred at the origin, but its local matrix moves it to y 5, so its face is
        // at 4; the far box's face is at 11.
        nearBox.localMatrix = plat::MatrixTranslation(0, 5, 0);  // placed, not centred
        CPObb farBox = Box({0, 12, 0}, {1, 1, 1});
        auto& boxes = barrel->GetPartBoxes();
        boxes.push_back(nearFirst ? nearBox : farBox);
        boxes.push_back(nearFirst ? farBox : nearBox);
        root->UpdateTransform();

        RayQuery query = Ray({0, 0, 0}, {0, 1, 0}, 50);
        EXPECT_TRUE(root->IntersectRay(query));
        EXPECT_NEAR(query.length, 4, 1e-4f);
        EXPECT_EQ(query.hitObject, barrel);
        EXPECT_EQ(query.hitOwner, turret);
        // The scripted turret's child is no longer static, while the root above it still is.
        EXPECT_TRUE(root->IsStatic());  // SetScript does not reach up
        EXPECT_FALSE(barrel->IsStatic());
    }
}

// The start point (0.2, 5.3, -0.1) lies inside the object's box, which spans y 4 to 6. The ray
// leaves that box unhit and keeps its full length of 30.
TEST_F(GameObjectTest, RayStartingInsideABoxPassesItAndHitsWhatLiesAhead)
{
    // A rocket launched inside its own box, or a wreck's blast, is not
    // stopped by the box it starts in.
    CPPtr<CPGameObject> object = Make("object", {0, 5, 0});
    object->GetPartBoxes().push_back(Box({0, 0, 0}, {1, 1, 1}));
    object->UpdateTransform();
    RayQuery query = Ray({0.2f, 5.3f, -0.1f}, {1, 0, 0}, 30);
    EXPECT_FALSE(object->IntersectRay(query));
    EXPECT_EQ(query.length, 30.0f);
    EXPECT_FALSE(query.hitObject);

    CPPtr<CPGameObject> wall = Make("wall", {10, 5, 0});
    wall->GetPartBoxes().push_back(Box({0, 0, 0}, {1, 1, 1}));
    wall->UpdateTransform();
    // The same query is reused. The wall's face is at x 9, so the new length is 9 - 0.2 = 8.8.
    EXPECT_TRUE(wall->IntersectRay(query));
    EXPECT_FLOAT_EQ(query.length, 8.8f);
    EXPECT_EQ(query.hitObject, wall);
}

TEST_F(GameObjectTest, CopyIsDeepAndItsPartBoxesStandWhereTheOriginalsDo)
{
    CPPtr<CPGameObject> original = Make("jeep", {3, -2, 1}, About({0, 0, 1}, 0.7f));
    CPPtr<CPGameObject> gun = Make("gun", {0, 1, 0.5f});
    original->AddChild(gun);
    CPObb hull = Box({0, 0, 0}, {2, 0.5f, 0.5f});
    hull.localMatrix = plat::MatrixRotationZ(kHalfPi / 2) * plat::MatrixTranslation(4, 0, 0);
    original->GetPartBoxes().push_back(hull);
    CPObb barrel = Box({0, 0.5f, 0}, {0.1f, 1, 0.1f});
    barrel.localMatrix = plat::MatrixRotationX(0.3f);
    gun->GetPartBoxes().push_back(barrel);
    original->SetObb(Box({0, 0, 0}, {3, 3, 1}));
    // Collision is turned off here so that the copy's default of collision on shows that the flag
    // is not carried over.
    original->SetCollision(false);
    original->flameIndex = 2;
    original->objectClass = 3;
    original->health = 40;
    original->UpdateTransform();

    // Starts with an empty name; CopyFrom supplies "jeep".
    CPPtr<CPGameObject> copy = new CPGameObject("");
    copy->CopyFrom(original);
    EXPECT_EQ(copy->GetName(), "jeep");
    EXPECT_TRUE(copy->HasCollision());  // not copied
    EXPECT_EQ(copy->flameIndex, 2);
    EXPECT_EQ(copy->objectClass, 3);
    EXPECT_EQ(copy->health, 40);
    // CopyFrom leaves the copy already up to date, with no update needed.
    EXPECT_FALSE(copy->IsDirty());

    ASSERT_EQ(copy->GetChildren().size(), 1u);
    CPPtr<CPGameObject> copiedGun = copy->GetChildren()[0];
    // The child is a new object whose parent is the copy, not the original gun.
    EXPECT_NE(copiedGun, gun);
    EXPECT_EQ(copiedGun->GetParent(), copy.Get());
    EXPECT_EQ(copy->GetChild("gun"), copiedGun);

    // Every box of the copy stands where the original's does.
    const CPObb& ours = copy->GetPartBoxes()[0];
    ExpectNear(ours.worldMin, original->GetPartBoxes()[0].worldMin, "hull min");
    ExpectNear(ours.worldMax, original->GetPartBoxes()[0].worldMax, "hull max");
    ExpectNear(copiedGun->GetPartBoxes()[0].worldMin, gun->GetPartBoxes()[0].worldMin, "barrel min");
    ExpectNear(copiedGun->GetPartBoxes()[0].worldMax, gun->GetPartBoxes()[0].worldMax, "barrel max");
    ExpectNear(copy->GetBounds().minimum, original->GetBounds().minimum, "bounds");

    // A ray through the turned hull meets the copy as it meets the original.
    plat::Vec3 hullCentre = plat::Vec3TransformCoord({0, 0, 0}, original->GetPartBoxes()[0].worldMatrix);
    // Turned back on so that the original can be hit at all.
    original->SetCollision(true);
    RayQuery a = Ray(hullCentre - plat::Vec3{0, 0, 10}, {0, 0, 1}, 50);
    // b starts as a copy of a, so both rays begin with the same origin and length and their
    // results can be compared.
    RayQuery b = a;
    EXPECT_TRUE(original->IntersectRay(a));
    EXPECT_TRUE(copy->IntersectRay(b));
    EXPECT_NEAR(b.length, a.length, 1e-4f);
    EXPECT_EQ(b.hitObject, copy);

    // Independent: changing the copy leaves the original alone.
    copiedGun->SetPosition({5, 5, 5});
    copy->GetPartBoxes().push_back(Box({0, 0, 0}, {1, 1, 1}));
    copy->UpdateTransform();
    EXPECT_EQ(gun->GetPosition().x, 0.0f);
    EXPECT_EQ(original->GetPartBoxes().size(), 1u);
    EXPECT_EQ(original->GetChildren()[0], gun);
}

TEST_F(GameObjectTest, CopiedLightShinesFromTheCopy)
{
    CPPtr<CPGameObject> lamp = Make("lamp", {1, 2, 3});
    CPPtr<CPLight> light = new CPLight();
    light->SetOwner(lamp.Get());
    light->GetLightRecord().type = plat::LightPoint;
    light->GetLightRecord().range = 25;
    lamp->SetDrawable(light, DrawableLight);
    lamp->UpdateTransform();

    CPPtr<CPGameObject> copy = new CPGameObject("");
    // The copy gets a light of its own rather than the original's, and no drawable.
    copy->CopyFrom(lamp);
    copy->SetPosition({-4, 0, 9});
    copy->UpdateTransform();
    ASSERT_NE(copy->GetLight(), nullptr);
    EXPECT_NE(copy->GetLight(), light.Get());
    EXPECT_EQ(copy->GetDrawable(), nullptr);
    const plat::Light* shone = copy->GetLight()->GetLight();
    EXPECT_EQ(shone->type, plat::LightPoint);
    EXPECT_EQ(shone->range, 25.0f);
    // After the copy is moved and updated, its light shines from (-4, 0, 9) while the original
    // still shines from (1, 2, 3).
    ExpectNear(shone->position, {-4, 0, 9}, "copy's light");
    ExpectNear(light->GetLight()->position, {1, 2, 3}, "original's light");
}

TEST_F(GameObjectTest, ChildLookupAndCollection)
{
    CPPtr<CPGameObject> root = Make("root");
    CPPtr<CPGameObject> a = Make("a");
    CPPtr<CPGameObject> b = Make("b");
    CPPtr<CPGameObject> c = Make("c");
    CPPtr<CPGameObject> d = Make("c");  // same name in a later branch
    root->AddChild(a);
    root->AddChild(b);
    a->AddChild(c);
    b->AddChild(d);

    std::vector<CPPtr<CPGameObject>> all;
    // Order is depth first, each parent before its children: root, a, c, b, d.
    root->CollectObjects(all);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0], root);
    EXPECT_EQ(all[1], a);
    EXPECT_EQ(all[2], c);
    EXPECT_EQ(all[3], b);
    EXPECT_EQ(all[4], d);

    EXPECT_EQ(root->FindChild("c"), c);  // the earlier branch wins
    EXPECT_FALSE(root->FindChild("root"));  // its own name is not compared
    EXPECT_FALSE(root->GetChild("c"));  // not a direct child: an empty entry is filed
    EXPECT_FALSE(root->FindChild("c"));  // which now hides the grandchild

    // Hiding the root also hides the grandchild d, two levels down.
    root->SetVisible(false);
    EXPECT_FALSE(d->IsVisible());
}

class GameObjectScriptTest : public GameObjectTest {
protected:
    // The kernel is built before the manager; the script loops forever calling Update, and its
    // load must return 0.
    void SetUp() override
    {
        g_appActive = 1;
        kernel = new CPKernel();
        manager = new CPScriptManager();
        script = new CPLuaScript();
        ASSERT_EQ(script->LoadSource("jeep", "while true do Update() end"), 0);
        manager->AddScript(script, {});
    }
    void TearDown() override
    {
        // The script reference is dropped first, then the manager is deleted before the kernel,
        // and garbage is collected last.
        script = nullptr;
        delete manager;
        delete kernel;
        GameObjectTest::TearDown();
    }

    // The commands queued on the script, oldest first.
    std::vector<ScriptCommand> Drain()
    {
        std::vector<ScriptCommand> commands;
        while (script->SetNextCommand()) commands.push_back(*script->GetCurrentCommand());
        return commands;
    }

    CPKernel* kernel = nullptr;
    CPScriptManager* manager = nullptr;
    CPPtr<CPLuaScript> script;
};

TEST_F(GameObjectScriptTest, ActivationTellsTheScript)
{
    CPPtr<CPGameObject> jeep = Make("jeep");
    CPPtr<CPGameObject> wheel = Make("wheel");
    jeep->AddChild(wheel);
    jeep->SetScript(script);
    const std::string handle = HandleToString(jeep.Get());

    // Activation sets the script's priority to 250, activates the child too, adds the script to
    // the kernel and takes one reference.
    jeep->Activate(250);
    EXPECT_TRUE(jeep->IsActive());
    EXPECT_TRUE(wheel->IsActive());
    EXPECT_TRUE(kernel->IsActive(script.Get()));
    EXPECT_EQ(script->GetPriority(), 250);
    EXPECT_EQ(jeep->GetRefCount(), 2);  // one held for the script
    jeep->Activate(250);                // already active: nothing
    EXPECT_EQ(jeep->GetRefCount(), 2);

    jeep->Deactivate();
    jeep->Deactivate();
    EXPECT_FALSE(wheel->IsActive());
    EXPECT_EQ(jeep->GetRefCount(), 2);  // the script gives it back itself
    jeep->OnAnimationEnd();

    std::vector<ScriptCommand> commands = Drain();
    // Only three commands arrive, so the repeated Activate and Deactivate calls queued nothing.
    ASSERT_EQ(commands.size(), 3u);
    const char* names[] = {"add_object", "delete_object", "animation_end"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(commands[i].name, names[i]);
        ASSERT_EQ(commands[i].params.size(), 1u);
        EXPECT_EQ(commands[i].params[0], handle);
    }

    jeep->Activate(250);
    // The two Release calls below give back the references taken by the two activations.
    EXPECT_EQ(jeep->GetRefCount(), 3);  // each activation takes one more
    jeep->Release();
    jeep->Release();
}

TEST_F(GameObjectScriptTest, ScriptsReachAGameObjectsScriptByItsHandle)
{
    CPPtr<CPGameObject> jeep = Make("jeep");
    jeep->SetScript(script);
    // Both scripts run as kernel tasks; RunPass lets the sender turn the handle string back into
    // the jeep and send it a command.
    kernel->AddTask(script);
    CPPtr<CPLuaScript> sender = new CPLuaScript();
    ASSERT_EQ(sender->LoadSource("sender", "SendCommandByObject(StringToPointer('" +
                                               HandleToString(jeep.Get()) +
                                               "'), 'set_car_params', '1,2') while true do Update() end"),
              0);
    kernel->AddTask(sender);
    kernel->RunPass();

    std::vector<ScriptCommand> commands = Drain();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].name, "set_car_params");
    // The parameter string '1,2' arrives split at the comma into two parameters.
    EXPECT_EQ(commands[0].params, (std::vector<std::string>{"1", "2"}));
}

}  // namespace
