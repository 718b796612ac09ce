#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/RunningGame.h"
#include "support/ScratchDir.h"
#include "support/TextCount.h"

namespace {

TEST(ShellTest, HeadlessRunClosesCleanly)
{
    RunningGame game;
    game.Start();
    ASSERT_TRUE(game.WaitFor("Main loop started", 60)) << game.Output();
    // SIGTERM reaches the program as the window's close message.
    EXPECT_EQ(game.Stop(SIGTERM), 0) << game.Output();
    EXPECT_NE(game.Output().find("Shutdown complete"), std::string::npos) << game.Output();
}

TEST(ShellTest, WindowUnderXHasTheTitleAndTheConfiguredSize)
{
    RunningGame game(RunningGame::Display::X);
    if (!game.Available()) GTEST_SKIP() << "Xvfb could not start";
    game.Start();
    ASSERT_TRUE(game.WaitFor("Main loop started", 60)) << game.Output();
    int rc = 0;
    const std::string geometry = game.X().WindowGeometry("Vexmoor", &rc);
    EXPECT_EQ(rc, 0) << geometry;
    EXPECT_NE(geometry.find("Geometry: 640x480"), std::string::npos) << geometry;
    EXPECT_EQ(game.Stop(SIGTERM), 0) << game.Output();
}

// The publisher's page is opened through xdg-open; a stub of that name
// first on the PATH notes each address it is given instead of starting a
// browser.
class PublisherPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_stub.Write("bin/xdg-open", "#!/bin/sh\necho \"$@\" >> '" + m_stub.Path() + "/opened.txt'\n");
        chmod((m_stub.Path() + "/bin/xdg-open").c_str(), 0755);
    }
    std::vector<std::string> Env(const std::string& page) const
    {
        const char* path = std::getenv("PATH");
        return {"PATH=" + m_stub.Path() + "/bin:" + (path ? path : "/usr/bin:/bin"),
                page.empty() ? "-VEXMOOR_PUBLISHER_PAGE" : "VEXMOOR_PUBLISHER_PAGE=" + page};
    }
    // What the stub was given, once it holds `lines` lines (it runs on after
    // the game has ended).
    std::string Opened(int lines) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string text;
        do {
            text = m_stub.Exists("opened.txt") ? m_stub.Read("opened.txt") : std::string();
            if (Count(text, "\n") >= lines) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < end);
        return text;
    }

    ScratchDir m_stub;
};

TEST_F(PublisherPageTest, ThePageOpensOnceAtEveryExitAFailedStartIncluded)
{
    const std::string page = "https://publisher.invalid/vexmoor";
    std::string expected;
    {
        // A normal end.
        RunningGame game;
        game.Start(Env(page));
        ASSERT_TRUE(game.WaitFor("Main loop started", 60)) << game.Output();
        EXPECT_EQ(game.Stop(SIGTERM), 0) << game.Output();
        expected += page + "\n";
        EXPECT_EQ(Opened(1), expected) << "normal end";
    }
    {
        // The renderer refused: a driver without an OpenGL 3.3 context.
        RunningGame game;
        std::vector<std::string> env = Env(page + "?renderer");
        env.push_back("MESA_GL_VERSION_OVERRIDE=2.1");
        game.Start(env);
        EXPECT_EQ(game.Wait(), 1) << game.Output();
    }
    expected += page + "?renderer\n";
    EXPECT_EQ(Opened(2), expected) << "renderer refused";
    {
        // No display at all.
        RunningGame game(RunningGame::Display::None);
        game.Start(Env(page + "?display"));
        EXPECT_EQ(game.Wait(), 2) << game.Output();
    }
    expected += page + "?display\n";
    EXPECT_EQ(Opened(3), expected) << "no display";
}

TEST_F(PublisherPageTest, OnlyAWebAddressIsOpenedAndNothingByDefault)
{
    for (const std::string& page : {std::string(), std::string("file:///etc/passwd"), std::string("xterm")}) {
        RunningGame game(RunningGame::Display::None);
        game.Start(Env(page));
        EXPECT_EQ(game.Wait(), 2) << page << game.Output();
    }
    // A game that opens its page after them: the stub's note of it is the
    // only one.
    const std::string page = "http://publisher.invalid/";
    RunningGame game(RunningGame::Display::None);
    game.Start(Env(page));
    EXPECT_EQ(game.Wait(), 2) << game.Output();
    EXPECT_EQ(Opened(1), page + "\n");
}

}  // namespace
