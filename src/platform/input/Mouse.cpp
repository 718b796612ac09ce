/*
 * Collects relative motion, wheel and button presses from SDL events into m_collected while the
 * mouse is acquired, and tracks the buttons held now in m_held. GetState returns the collected
 * values with the held buttons ORed in, then starts a fresh collection. So x, y and wheel are
 * deltas since the previous read. Acquiring resets both and tries SDL's relative mode; unacquiring
 * turns that mode off if it was turned on.
 */
#include "platform/input/Mouse.h"

#include <SDL.h>

namespace plat {

namespace {

// SDL's button numbers to ours: left 0, right 1, middle 2; -1 for others.
int ButtonIndex(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}

}  // namespace

Mouse* Mouse::Create(Window* window)
{
    if (!CheckWindow(window, "Mouse::Create")) return nullptr;
    return new Mouse(window);
}

Mouse::~Mouse()
{
    // Unacquiring here runs Mouse::OnUnacquire while the object is still a Mouse, so relative mode
    // is turned off before destruction.
    Unacquire();
}

void Mouse::OnAcquire()
{
    m_collected = MouseState{};
    m_held.fill(0);
    // Without relative mode (the offscreen driver has none) the motion
    // still arrives, only the cursor is not held in the window.
    m_relativeMode = SDL_SetRelativeMouseMode(SDL_TRUE) == 0;
}

void Mouse::OnUnacquire()
{
    // Only what OnAcquire actually managed to turn on is undone.
    if (m_relativeMode) SDL_SetRelativeMouseMode(SDL_FALSE);
    m_relativeMode = false;
    m_collected = MouseState{};
    m_held.fill(0);
}

void Mouse::OnEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_MOUSEMOTION:
        m_collected.x += event.motion.xrel;
        m_collected.y += event.motion.yrel;
        break;
    case SDL_MOUSEWHEEL: {
        // A flipped wheel reports reversed notches, so they are negated first. One flipped notch
        // with y = 1 adds −120.
        const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        m_collected.wheel += notches * kWheelNotch;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int index = ButtonIndex(event.button.button);
        if (index < 0) break;
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        m_held[static_cast<std::size_t>(index)] = down ? 0x80 : 0;
        // A press is also latched into m_collected, so a click released before the read still
        // reports down.
        if (down) m_collected.buttons[static_cast<std::size_t>(index)] = 0x80;
        break;
    }
    default:
        break;
    }
}

bool Mouse::GetState(MouseState& state)
{
    PumpEvents();
    if (!IsAcquired()) return false;
    state = m_collected;
    // Buttons held now are ORed in, so a button held across reads stays down even though
    // m_collected was reset.
    for (std::size_t i = 0; i < m_held.size(); ++i) state.buttons[i] |= m_held[i];
    m_collected = MouseState{};
    return true;
}

}  // namespace plat
