// The demo's screens as a player meets them at 640 × 480: where Esc leads
// from each of them.
#include <gtest/gtest.h>

#include <string>

#include "support/DemoSession.h"
#include "support/Sanitizers.h"

namespace {

using namespace demo;

// The display over a level: its panel's light top edge at the lower left.
bool PanelEdge(plat::Color c) { return Red(c) > 180 && Green(c) > 190 && Blue(c) > 200; }

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!session.Available()) GTEST_SKIP() << "Xvfb could not start";
        if (kUnderSanitizers) {
            // Relative mouse motion does not reach the slowed program's cursor
            // on this display (see the menu's test).
            GTEST_SKIP() << "relative mouse motion under the sanitizers";
        }
    }

    // Esc, then the screen it leads to: a button that only that screen has
    // lights under the cursor and is clicked. The click comes a good while
    // after the key, so a screen left again at once does not pass.
    void EscTo(const Box& button, const char* screen)
    {
        session.Key("Escape");
        ASSERT_TRUE(session.WaitForLook(button, NormalLook)) << "Esc did not lead to " << screen << "\n"
                                                            << session.Output();
        ASSERT_TRUE(session.Click(button)) << "Esc led past " << screen << "\n" << session.Output();
    }

    void Open(const Box& button, const Box& shown)
    {
        ASSERT_TRUE(session.Click(button)) << session.Output();
        ASSERT_TRUE(session.WaitForLook(shown, NormalLook)) << session.Output();
    }

    DemoSession session;
};

TEST_F(ScreensTest, EscGoesBackOneScreenFromEveryScreen)
{
    ASSERT_TRUE(session.Start()) << session.Output();
    // The score table first: its script then hears every key from here on.
    ASSERT_NO_FATAL_FAILURE(Open(kScores, kScoresBack));
    // Scores → main menu, whose Options open the options.
    ASSERT_NO_FATAL_FAILURE(EscTo(kOptions, "the main menu"));
    ASSERT_TRUE(session.WaitForLook(kOptionsKeys, NormalLook)) << session.Output();
    // Keys → options (their sound up and down, back as it was).
    ASSERT_NO_FATAL_FAILURE(Open(kOptionsKeys, kFirstKey));
    ASSERT_NO_FATAL_FAILURE(EscTo(kOptionsSoundUp, "the options"));
    ASSERT_TRUE(session.Click(kOptionsSoundDown));
    // Options → main menu; the load slots → main menu.
    ASSERT_NO_FATAL_FAILURE(EscTo(kLoad, "the main menu"));
    ASSERT_TRUE(session.WaitForLook(SaveRow(13), NormalLook)) << session.Output();
    ASSERT_NO_FATAL_FAILURE(EscTo(kNewGame, "the main menu"));

    // A new game's shop: the save slots → shop, the missions → shop.
    ASSERT_TRUE(session.WaitForLook(kShopMissions, NormalLook)) << session.Output();
    ASSERT_NO_FATAL_FAILURE(Open(kShopSave, SaveRow(13)));
    ASSERT_NO_FATAL_FAILURE(EscTo(ShopTab(2), "the shop"));
    ASSERT_NO_FATAL_FAILURE(Open(kShopMissions, Mission(1)));
    ASSERT_NO_FATAL_FAILURE(EscTo(ShopTab(1), "the shop"));
    // Shop → main menu, whose Continue goes back to the shop.
    ASSERT_NO_FATAL_FAILURE(EscTo(kContinue, "the main menu"));

    // A mission → shop, unsaved; the shop → main menu, and out.
    ASSERT_TRUE(session.WaitForLook(kShopMissions, NormalLook)) << session.Output();
    ASSERT_NO_FATAL_FAILURE(Open(kShopMissions, Mission(1)));
    ASSERT_TRUE(session.Click(Mission(1))) << session.Output();
    const Screen play = WaitForRegion(session.X(), 8, 410, 408, 416, PanelEdge, 600, 240);
    ASSERT_GT(CountPixels(play, 8, 410, 408, 416, PanelEdge), 600) << "no mission\n" << session.Output();
    ASSERT_NO_FATAL_FAILURE(EscTo(ShopTab(3), "the shop"));
    session.Key("Escape");
    EXPECT_EQ(session.ExitFromMainMenu(), 0) << session.Output();
}

}  // namespace
