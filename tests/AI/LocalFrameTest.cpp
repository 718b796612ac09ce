#include <gtest/gtest.h>

#include <random>

#include "AI/LocalFrame.h"
#include "AI/VectorExpect.h"

namespace {

class Frame : public LocalFrame {
public:
    Frame() { ResetFrame(); }
};

TEST(LocalFrameTest, ConstructionZeroesAndResetLooksAlongY)
{
    LocalFrame raw;
    ExpectNear(raw.GetSide(), Vector3::Zero);
    ExpectNear(raw.GetForward(), Vector3::Zero);

    Frame f;
    ExpectNear(f.GetSide(), {-1, 0, 0});
    ExpectNear(f.GetUp(), {0, 0, 1});
    ExpectNear(f.GetForward(), {0, 1, 0});
    ExpectNear(f.GetPosition(), Vector3::Zero);
    EXPECT_TRUE(f.IsRightHanded());

    // The first rebuild with the same heading flips the side.
    f.RebuildFromUnitForward({0, 1, 0});
    ExpectNear(f.GetSide(), {1, 0, 0});
    ExpectNear(f.GetUp(), {0, 0, 1});
}

TEST(LocalFrameTest, LocalAndWorldRoundTrip)
{
    Frame f;
    f.SetPosition(10, -4, 2);
    f.RebuildFromForward({3, 4, 0});
    ExpectNear(f.GetForward(), {0.6f, 0.8f, 0});
    ExpectNear(f.ToLocalDirection(f.GetForward()), {0, 1, 0});
    ExpectNear(f.ToLocalDirection(f.GetSide()), {1, 0, 0});
    ExpectNear(f.ToLocalPoint(f.GetPosition()), Vector3::Zero);
    ExpectNear(f.ToWorldPoint({0, 5, 0}), {13, 0, 2});

    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-50, 50);
    for (int i = 0; i < 100; ++i) {
        f.RebuildFromForward({u(rng), u(rng), u(rng) * 0.1f});
        Vector3 p(u(rng), u(rng), u(rng));
        ExpectNear(f.ToWorldPoint(f.ToLocalPoint(p)), p, 1e-4f);
        ExpectNear(f.ToWorldDirection(f.ToLocalDirection(p)), p, 1e-4f);
    }
}

TEST(LocalFrameTest, TurnForwardToSide)
{
    Frame f;
    ExpectNear(f.TurnForwardToSideLocal({1, 2, 3}), {-2, 1, 3});
    f.RebuildFromUnitForward({1, 0, 0});  // forward +x, side −y, up +z
    ExpectNear(f.GetSide(), {0, -1, 0});
    // World forward turned into the frame's own side.
    ExpectNear(f.TurnForwardToSideWorld({1, 0, 0}), {0, 1, 0});
}

TEST(LocalFrameTest, RebuildEdgeCases)
{
    Frame f;
    // Forward along up: no side to be had.
    f.RebuildFromUnitForward({0, 0, 1});
    ExpectNear(f.GetSide(), Vector3::Zero);

    // A short unit forward is taken as it is, and up follows its length.
    Frame g;
    g.RebuildFromUnitForward({0, 0.5f, 0});
    ExpectNear(g.GetForward(), {0, 0.5f, 0});
    ExpectNear(g.GetSide(), {1, 0, 0});
    ExpectNear(g.GetUp(), {0, 0, 0.5f});

    // Forward and up: forward normalised, side from the given up.
    Frame h;
    h.RebuildFromForwardUp({0, 0, -2}, {0, 1, 0});
    ExpectNear(h.GetForward(), {0, 0, -1});
    ExpectNear(h.GetSide(), {1, 0, 0});
    ExpectNear(h.GetUp(), {0, 1, 0});

    // A zero forward passes on unchanged.
    Frame z;
    z.RebuildFromForward(Vector3::Zero);
    ExpectNear(z.GetForward(), Vector3::Zero);
}

// The operations reach one another through the virtual table.
class LeftFrame : public LocalFrame {
public:
    bool IsRightHanded() const override { return false; }
};

TEST(LocalFrameTest, OverridesChangeEverythingBuiltOnThem)
{
    LeftFrame f;
    f.ResetFrame();
    ExpectNear(f.GetSide(), {1, 0, 0});
    f.RebuildFromUnitForward({0, 1, 0});
    ExpectNear(f.GetSide(), {-1, 0, 0});
    ExpectNear(f.GetUp(), {0, 0, 1});
}

}  // namespace
