#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/input/InputDevice.h"
#include "platform/input/KeyCodes.h"

namespace plat {

// The system keyboard, read as one byte per key code (0x80 = down).
class Keyboard : public InputDevice {
public:
    // Null, logged, without the main window.
    static Keyboard* Create(Window* window);

    // A key is down when it is held now or was pressed since the last
    // read, so a key tapped between two reads is seen down for one. False
    // when the keyboard is not acquired; the keys are then left as they are.
    bool GetState(std::uint8_t keys[kKeyCodeCount]);

private:
    explicit Keyboard(Window* window);

    void OnAcquire() override;
    void OnUnacquire() override;
    void OnEvent(const SDL_Event& event) override;

    // By SDL scancode, since several scancodes may share a key code.
    std::vector<std::uint8_t> m_held;
    std::array<std::uint8_t, kKeyCodeCount> m_pressed{};
};

}  // namespace plat
