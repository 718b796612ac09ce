#pragma once
#include <array>
#include <cstdint>

#include "platform/input/InputDevice.h"

namespace plat {

// One read of the mouse: the motion and the wheel since the last read, and
// the buttons (left, right, middle; 0x80 = down).
struct MouseState {
    std::int32_t x = 0;
    std::int32_t y = 0;
    // 120 a notch, positive away from the user.
    std::int32_t wheel = 0;
    std::array<std::uint8_t, 3> buttons{};
};

// The system mouse, relative only. While acquired it belongs to the window
// (SDL's relative mode, where the video driver has one).
class Mouse : public InputDevice {
public:
    static constexpr std::int32_t kWheelNotch = 120;

    // Null, logged, without the main window.
    static Mouse* Create(Window* window);
    ~Mouse() override;

    // A button is down when it is held now or was pressed since the last
    // read. False when the mouse is not acquired; the state is then left
    // as it is.
    bool GetState(MouseState& state);

private:
    explicit Mouse(Window* window) : InputDevice(window) {}

    void OnAcquire() override;
    void OnUnacquire() override;
    void OnEvent(const SDL_Event& event) override;

    MouseState m_collected;
    std::array<std::uint8_t, 3> m_held{};
    bool m_relativeMode = false;
};

}  // namespace plat
