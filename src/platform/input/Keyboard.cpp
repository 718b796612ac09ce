/*
 * Keeps two tables that SDL key events fill while the keyboard is acquired. m_held, indexed by
 * scancode, records the keys down now. m_pressed, indexed by key code, latches each key-down until
 * the next GetState. GetState merges the two into the 0x80-per-key array and clears the latches.
 * Acquiring seeds m_held from SDL's current state, and unacquiring clears both tables.
 */
#include "platform/input/Keyboard.h"

#include <SDL.h>

#include <algorithm>

namespace plat {

Keyboard* Keyboard::Create(Window* window)
{
    if (!CheckWindow(window, "Keyboard::Create")) return nullptr;
    return new Keyboard(window);
}

Keyboard::Keyboard(Window* window) : InputDevice(window), m_held(static_cast<std::size_t>(GetScancodeCount()))
{
}

void Keyboard::OnAcquire()
{
    // Keys already held when the window takes the focus count as down.
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    // SDL's state array may differ from the table in size, so only the overlap is copied.
    count = std::min(count, GetScancodeCount());
    for (int i = 0; i < count; ++i) m_held[static_cast<std::size_t>(i)] = state[i];
    m_pressed.fill(0);
}

void Keyboard::OnUnacquire()
{
    std::fill(m_held.begin(), m_held.end(), 0);
    m_pressed.fill(0);
}

void Keyboard::OnEvent(const SDL_Event& event)
{
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return;
    const int scancode = event.key.keysym.scancode;
    if (scancode < 0 || scancode >= GetScancodeCount()) return;
    const bool down = event.type == SDL_KEYDOWN;
    m_held[static_cast<std::size_t>(scancode)] = down ? 1 : 0;
    // The press is latched by key code, so a key pressed and released between two reads still
    // shows down.
    if (down) m_pressed[KeyCodeOfScancode(scancode)] = 1;
}

bool Keyboard::GetState(std::uint8_t keys[kKeyCodeCount])
{
    PumpEvents();
    if (!IsAcquired()) return false;
    std::array<std::uint8_t, kKeyCodeCount> down = m_pressed;
    for (std::size_t i = 0; i < m_held.size(); ++i)
        if (m_held[i]) down[KeyCodeOfScancode(static_cast<int>(i))] = 1;
    down[0] = 0;  // keys without a code
    for (int code = 0; code < kKeyCodeCount; ++code) keys[code] = down[static_cast<std::size_t>(code)] ? 0x80 : 0;
    // Clearing the latches means a tap is reported down in one read only.
    m_pressed.fill(0);
    return true;
}

}  // namespace plat
