/*
 * Drives Keyboard and Mouse only through SDL events queued by the support helpers on a headless
 * window. The fixture creates the window, then both devices on it, and acquires them. Key codes
 * index a state array where 0x80 means down. Motion and wheel are sums since the last read, clicks
 * between reads are latched for one read, and a lost focus unacquires until Acquire is called
 * again.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <memory>

#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/system/Window.h"
#include "support/InputEvents.h"

namespace {

// The devices read the events SDL queues; these tests queue them by hand
// on a headless window.
class InputDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = plat::Window::Create("input", 64, 48, true);
        ASSERT_TRUE(window);
        keyboard.reset(plat::Keyboard::Create(window));
        mouse.reset(plat::Mouse::Create(window));
        ASSERT_TRUE(keyboard && mouse);
        ASSERT_TRUE(keyboard->Acquire());
        ASSERT_TRUE(mouse->Acquire());
    }
    void TearDown() override
    {
        // The devices are released while SDL is still up.
        keyboard.reset();
        mouse.reset();
        plat::Window::ShutdownSystem();  // SDL let go whole, for the leak check
    }

    std::array<std::uint8_t, plat::kKeyCodeCount> Keys()
    {
        std::array<std::uint8_t, plat::kKeyCodeCount> keys{};
        EXPECT_TRUE(keyboard->GetState(keys.data()));
        return keys;
    }
    plat::MouseState MouseRead()
    {
        plat::MouseState state;
        EXPECT_TRUE(mouse->GetState(state));
        return state;
    }

    plat::Window* window = nullptr;
    std::unique_ptr<plat::Keyboard> keyboard;
    std::unique_ptr<plat::Mouse> mouse;
};

TEST_F(InputDeviceTest, KeysAreReadByKeyCodeAndATapIsSeenOnce)
{
    // Space's code is 0x39. The flagged second push is a repeat.
    PushKey(SDL_SCANCODE_SPACE, true);
    PushKey(SDL_SCANCODE_SPACE, true, true);  // repeats change nothing
    EXPECT_EQ(Keys()[0x39], 0x80);
    EXPECT_EQ(Keys()[0x39], 0x80);  // still held
    PushKey(SDL_SCANCODE_SPACE, false);
    EXPECT_EQ(Keys()[0x39], 0);

    // Pressed and released between two reads: down for one read.
    PushKey(SDL_SCANCODE_SEMICOLON, true);
    PushKey(SDL_SCANCODE_SEMICOLON, false);
    // Semicolon's code is 0x27. The down is latched for one read despite the release.
    EXPECT_EQ(Keys()[0x27], 0x80);
    EXPECT_EQ(Keys()[0x27], 0);

    // Keys without a code never show.
    PushKey(SDL_SCANCODE_F24, true);
    // F24 has no code, so every entry must read 0.
    const auto keys = Keys();
    for (int code = 0; code < plat::kKeyCodeCount; ++code) EXPECT_EQ(keys[code], 0) << code;
}

TEST_F(InputDeviceTest, MouseGivesMotionAndWheelSinceTheLastReadAndLatchesClicks)
{
    // One read sums x to 3 + 4 = 7 and y to -2 + 1 = -1.
    PushMotion(3, -2);
    PushMotion(4, 1);
    // For one notch down in total, the flagged push of 1 must count as -1: 1 - 1 - 1.
    PushWheel(1);
    PushWheel(1, true);
    PushWheel(-1);
    PushButton(SDL_BUTTON_RIGHT, true);
    PushButton(SDL_BUTTON_RIGHT, false);
    PushButton(SDL_BUTTON_MIDDLE, true);
    PushButton(SDL_BUTTON_X1, true);  // not one of ours
    plat::MouseState state = MouseRead();
    EXPECT_EQ(state.x, 7);
    EXPECT_EQ(state.y, -1);
    EXPECT_EQ(state.wheel, -plat::Mouse::kWheelNotch);
    EXPECT_EQ(state.buttons[0], 0);
    EXPECT_EQ(state.buttons[1], 0x80);  // clicked between reads
    EXPECT_EQ(state.buttons[2], 0x80);

    // No new events: the deltas reset, the right click's latch is gone, and the middle button is
    // still held.
    state = MouseRead();
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.wheel, 0);
    EXPECT_EQ(state.buttons[1], 0);
    EXPECT_EQ(state.buttons[2], 0x80);  // still held
}

TEST_F(InputDeviceTest, LosingTheFocusUnacquiresAndNothingIsCollectedUntilAcquired)
{
    PushKey(SDL_SCANCODE_A, true);
    PushButton(SDL_BUTTON_LEFT, true);
    // Unacquiring drops the key and button pushed before it.
    PushFocusLost(window->GetNative());
    std::array<std::uint8_t, plat::kKeyCodeCount> keys{};
    keys[5] = 0x11;
    plat::MouseState state;
    state.x = 99;
    // Failed reads leave the caller's buffers as they were, hence the values 0x11 and 99.
    EXPECT_FALSE(keyboard->GetState(keys.data()));
    EXPECT_FALSE(mouse->GetState(state));
    EXPECT_EQ(keys[5], 0x11);  // left as they were
    EXPECT_EQ(state.x, 99);

    // None of these events is collected after reacquiring.
    PushKey(SDL_SCANCODE_B, true);
    PushMotion(5, 5);
    ASSERT_TRUE(keyboard->Acquire());
    ASSERT_TRUE(mouse->Acquire());
    keys = Keys();
    EXPECT_EQ(keys[0x1E], 0);  // dropped with the focus
    EXPECT_EQ(keys[0x30], 0);  // came while unacquired
    state = MouseRead();
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.buttons[0], 0);
}

TEST(InputDeviceCreateTest, NoDeviceWithoutTheWindow)
{
    EXPECT_EQ(plat::Keyboard::Create(nullptr), nullptr);
    EXPECT_EQ(plat::Mouse::Create(nullptr), nullptr);
}

}  // namespace
