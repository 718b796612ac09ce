#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/CPApplication.h"
#include "core/CPGlobalTimer.h"
#include "files/CPFileReader.h"
#include "game/CPGameObject.h"
#include "scene/CPPartAnimation.h"
#include "scene/CPRenderObject.h"
#include "support/ScratchDir.h"
#include "ModelFixture.h"

namespace {

struct Key {
    float duration;
    float tx, ty, tz;  // a translation key
};
struct PartRecord {
    std::string name;
    std::vector<Key> keys;
};

// The part-animation file layout: parts, each a named list of keys of a
// duration and the first three matrix columns.
std::vector<std::uint8_t> EncodeParts(const std::vector<PartRecord>& parts)
{
    std::vector<std::uint8_t> out;
    auto raw = [&out](const void* p, std::size_t n) {
        out.insert(out.end(), static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
    };
    auto i32 = [&raw](std::int32_t v) { raw(&v, 4); };
    auto f32 = [&raw](float v) { raw(&v, 4); };
    i32(static_cast<std::int32_t>(parts.size()));
    for (const PartRecord& part : parts) {
        i32(static_cast<std::int32_t>(part.name.size()));
        raw(part.name.data(), part.name.size());
        i32(static_cast<std::int32_t>(part.keys.size()));
        for (const Key& k : part.keys) {
            f32(k.duration);
            for (float f : {1.0f, 0.0f, 0.0f, k.tx, 0.0f, 1.0f, 0.0f, k.ty, 0.0f, 0.0f, 1.0f, k.tz}) f32(f);
        }
    }
    return out;
}

// Counts the ends of passes it is told about.
class Counting : public CPGameObject {
public:
    Counting() : CPGameObject("counting") {}
    void OnAnimationEnd() override { ++ends; }
    int ends = 0;
};

CPPtr<CPPartAnimation> Animation(std::vector<float> durations, bool loop)
{
    std::vector<plat::Matrix> keys(durations.size());
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i].m[3][0] = static_cast<float>(i);
    CPPtr<CPPartAnimation> animation = new CPPartAnimation();
    animation->SetKeys(keys, durations);
    animation->SetLoop(loop);
    animation->Start();
    return animation;
}

void Step(CPPartAnimation& animation, float dt)
{
    g_frameTime = dt;
    animation.Update();
}

TEST(PartAnimationTest, PassesEndAtTheSecondToLastKeyAndLoopsTellEveryPass)
{
    CPPtr<Counting> target = new Counting();
    // Three keys of a second each: the pass ends after one second.
    CPPtr<CPPartAnimation> once = Animation({1, 1, 1}, false);
    once->SetTarget(target.Get());
    Step(*once, 0.5f);
    EXPECT_FLOAT_EQ(target->GetLocalMatrix().m[3][0], 0.5f);  // halfway between keys 0 and 1
    Step(*once, 0.5f);  // exactly the duration: stays in the segment
    EXPECT_EQ(target->ends, 0);
    EXPECT_TRUE(once->IsRunning());
    Step(*once, 0.01f);
    EXPECT_EQ(target->ends, 1);
    EXPECT_FALSE(once->IsRunning());
    EXPECT_TRUE(once->IsKilled());

    // Looping, four keys (a pass of two seconds): one long frame crosses
    // several segments and passes, each pass told, the rest kept.
    target->ends = 0;
    CPPtr<CPPartAnimation> loop = Animation({1, 1, 1, 1}, true);
    loop->SetTarget(target.Get());
    Step(*loop, 7.5f);
    EXPECT_EQ(target->ends, 3);
    EXPECT_EQ(loop->GetKeyIndex(), 1);
    EXPECT_NEAR(loop->GetTime(), 0.5f, 1e-5);
    EXPECT_TRUE(loop->IsRunning());
    // An exact multiple of the pass, in one frame or in many: the walk ends
    // three passes and stops in the second segment at its full duration,
    // as key by key it would.
    const struct {
        float dt;
        int frames;
    } exact[] = {{8.0f, 1}, {0.5f, 16}};
    for (const auto& c : exact) {
        target->ends = 0;
        CPPtr<CPPartAnimation> walk = Animation({1, 1, 1, 1}, true);
        walk->SetTarget(target.Get());
        for (int i = 0; i < c.frames; ++i) Step(*walk, c.dt);
        EXPECT_EQ(target->ends, 3) << c.dt;
        EXPECT_EQ(walk->GetKeyIndex(), 1) << c.dt;
        EXPECT_FLOAT_EQ(walk->GetTime(), 1.0f) << c.dt;
    }
    // A stall of ages: bounded, and it plays on.
    Step(*loop, 1e30f);
    EXPECT_LE(target->ends, 3 + CPPartAnimation::kMaxPassesPerUpdate);
    EXPECT_TRUE(loop->IsRunning());
}

TEST(PartAnimationTest, PassesWithoutLengthEndOncePerUpdateAndTooFewKeysNeverRun)
{
    CPPtr<Counting> target = new Counting();
    for (std::vector<float> durations : {std::vector<float>{0, 0, 0}, std::vector<float>{0, 0, 5, 5}}) {
        target->ends = 0;
        CPPtr<CPPartAnimation> loop = Animation(durations, true);
        loop->SetTarget(target.Get());
        for (int i = 0; i < 3; ++i) Step(*loop, 0.1f);
        EXPECT_EQ(target->ends, 3);
        EXPECT_TRUE(loop->IsRunning());
    }
    for (std::vector<float> durations : {std::vector<float>{}, std::vector<float>{1}, std::vector<float>{1, 1}}) {
        CPPtr<CPPartAnimation> shortOne = Animation(durations, true);
        shortOne->SetTarget(target.Get());
        Step(*shortOne, 5);
        EXPECT_FALSE(shortOne->IsRunning()) << durations.size();
    }
}

TEST(PartAnimationTest, FileRefusesPartsWithFewerThanThreeKeysAndStopsAtTruncation)
{
    ScratchDir dir;
    const std::vector<std::uint8_t> file =
        EncodeParts({{"Door", {{1, 0, 0, 0}, {1, 2, 0, 0}, {1, 0, 0, 0}}},
                     {"short", {{1, 0, 0, 0}, {1, 1, 0, 0}}},
                     {"lift", {{1, 0, 0, 0}, {2, 0, 0, 3}, {1, 0, 0, 0}, {1, 0, 0, 0}}}});
    dir.Write("Data/Animations/a.anm", file);
    CPModelLoader loader;
    PartAnimationTable table(100);
    loader.LoadPartAnimations("a.anm", table);
    EXPECT_EQ(table.Size(), 2u);
    ASSERT_TRUE(table.Find("door") && table.Find("lift"));
    EXPECT_FALSE(table.Find("short"));
    const CPPtr<CPPartAnimation>& lift = *table.Find("lift");
    EXPECT_EQ(lift->GetDurations(), (std::vector<float>{1, 2, 1, 1}));
    EXPECT_FLOAT_EQ(lift->GetKeys()[1].m[3][2], 3);
    EXPECT_FLOAT_EQ(lift->GetKeys()[1].m[3][3], 1);

    // Cut anywhere: the whole parts before the cut, never a read past it.
    for (std::size_t cut = 0; cut < file.size(); ++cut) {
        dir.Write("Data/Animations/cut.anm", std::vector<std::uint8_t>(file.begin(), file.begin() + cut));
        PartAnimationTable partial(100);
        loader.LoadPartAnimations("cut.anm", partial);
        EXPECT_LE(partial.Size(), 1u) << cut;
    }
    PartAnimationTable none(100);
    loader.LoadPartAnimations("missing.anm", none);
    EXPECT_EQ(none.Size(), 0u);
}

// A file that does not read whole is named once with the number of its
// parts that still play; a whole one, or one of no parts, says nothing.
TEST(PartAnimationTest, AFileThatDoesNotReadWholeIsNamedOnce)
{
    ScratchDir dir;
    const std::vector<std::uint8_t> door = EncodeParts(
        {{"door", {{1, 0, 0, 0}, {1, 0, 0, 2}, {1, 0, 0, 0}}}, {"lid", {{1, 0, 0, 0}, {1, 0, 1, 0}, {1, 0, 0, 0}}}});
    std::vector<std::uint8_t> random(600);
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<std::uint8_t>((i * 7919 + 13) % 251);
    auto withWord = [](std::vector<std::uint8_t> bytes, std::size_t at, std::int32_t word) {
        std::memcpy(&bytes[at], &word, 4);
        return bytes;
    };
    std::vector<std::uint8_t> trailing = door;
    trailing.push_back(7);
    // The part count, "door" with its three keys, then "lid"'s name.
    const std::size_t secondKeyCount = 4 + (4 + 4 + 4 + 3 * 52) + 4 + 3;

    const struct {
        const char* file;
        std::vector<std::uint8_t> bytes;
        std::size_t used;  // the parts that play
        bool named;
    } cases[] = {
        {"whole.anm", door, 2, false},
        {"none.anm", EncodeParts({}), 0, false},
        {"empty.anm", {}, 0, true},
        {"halved.anm", std::vector<std::uint8_t>(door.begin(), door.end() - 30), 1, true},
        {"random.anm", random, 0, true},
        {"negative.anm", withWord(door, 0, -1), 0, true},
        {"huge.anm", withWord(door, 0, 0x7fffffff), 0, true},
        {"keys.anm", withWord(door, secondKeyCount, -3), 1, true},
        {"trailing.anm", trailing, 2, true},
    };
    ASSERT_EQ(std::string(door.begin() + static_cast<std::ptrdiff_t>(secondKeyCount) - 3,
                          door.begin() + static_cast<std::ptrdiff_t>(secondKeyCount)),
              "lid");
    CPModelLoader loader;
    for (const auto& c : cases) {
        dir.Write(std::string("Data/Animations/") + c.file, c.bytes);
        testing::internal::CaptureStderr();
        for (int i = 0; i < 2; ++i) {
            PartAnimationTable table(100);
            loader.LoadPartAnimations(c.file, table);
            EXPECT_EQ(table.Size(), c.used) << c.file;
        }
        const std::string log = testing::internal::GetCapturedStderr();
        const std::string named = std::string("The part animation file Data\\Animations\\") + c.file +
                                  " is damaged; " + std::to_string(c.used) + " of its parts are used\n";
        EXPECT_EQ(log, c.named ? named : "") << c.file;
    }
}

using PartAnimationModelTest = ModelFixture;

TEST_F(PartAnimationModelTest, IdleAnimationMovesTheDoorOfAnActiveModelAndItsCopy)
{
    meshgen::Node frame = QuadNode("frame");
    frame.children.push_back(QuadNode("door", 0, 0, 2));
    m_dir.Write("Data/Animations/door.anm",
                EncodeParts({{"door", {{1, 0, 0, 0}, {1, 0, 0, 2}, {1, 0, 0, 0}, {1, 0, 0, 0}}}}));
    WriteModel("door.rdf", "mesh = door.msh\n[frame]\nanimation = idle,door.anm;open,door.anm;x,missing.anm\n",
               "door.msh", meshgen::EncodeMesh({frame}));
    CPPtr<CPGameObject> model = Load("door.rdf");
    ASSERT_TRUE(model);
    model->SetPosition({10, 0, 0});
    model->UpdateTransform();
    CPPtr<CPGameObject> door = model->GetChildren().at(0);
    ASSERT_TRUE(door->GetCurrentPartAnimation());
    EXPECT_TRUE(door->GetCurrentPartAnimation()->IsLooping());
    EXPECT_TRUE(door->GetPartAnimation("open"));
    EXPECT_FALSE(model->GetCurrentPartAnimation());
    EXPECT_FALSE(door->IsStatic());

    CPPtr<CPGameObject> copy = new CPGameObject("copy");
    copy->CopyFrom(model);
    CPPtr<CPGameObject> copiedDoor = copy->GetChildren().at(0);
    ASSERT_TRUE(copiedDoor->GetCurrentPartAnimation());
    EXPECT_NE(copiedDoor->GetCurrentPartAnimation(), door->GetCurrentPartAnimation());
    EXPECT_EQ(copiedDoor->GetCurrentPartAnimation()->GetTarget(), copiedDoor.Get());

    g_appActive = 1;
    model->Activate(100);
    g_frameTime = 0.5f;
    m_kernel->RunPass();
    // Halfway up on its first segment, under its parent's placement; the
    // baked part is drawn with the same matrix.
    EXPECT_FLOAT_EQ(door->GetWorldMatrix().m[3][0], 10);
    EXPECT_FLOAT_EQ(door->GetWorldMatrix().m[3][2], 1);
    EXPECT_FLOAT_EQ(door->GetDrawable()->GetWorldMatrix().m[3][2], 1);
    m_kernel->RunPass();
    EXPECT_NEAR(door->GetWorldMatrix().m[3][2], 2, 1e-5);  // 1 s: at the top key
    m_kernel->RunPass();
    EXPECT_NEAR(door->GetWorldMatrix().m[3][2], 1, 1e-5);  // on its way down
    // The copy was not activated: it stays where it was.
    EXPECT_FLOAT_EQ(copiedDoor->GetWorldMatrix().m[3][2], 0);

    model->Deactivate();
    m_kernel->RunPass();
    EXPECT_FALSE(door->GetCurrentPartAnimation()->IsRunning());
    EXPECT_FALSE(m_kernel->IsActive(door->GetCurrentPartAnimation().Get()));
    g_frameTime = 0;
}

}  // namespace
