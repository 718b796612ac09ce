#pragma once
#include <cstdint>

union SDL_Event;

namespace plat {

class Window;

// What the keyboard and the mouse share: they read the window's events as
// SDL collects them, and only while acquired. Like any foreground device
// they lose the acquisition when the window loses the focus, and must be
// acquired again.
class InputDevice {
public:
    virtual ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    // False when the window is gone.
    bool Acquire();
    void Unacquire();
    bool IsAcquired() const { return m_acquired; }

protected:
    explicit InputDevice(Window* window);

    // Whether there is a window to read from; devices without one are not
    // made.
    static bool CheckWindow(Window* window, const char* device);

    // Brings in what SDL has waiting, so a read sees this moment.
    static void PumpEvents();

    virtual void OnAcquire() {}
    virtual void OnUnacquire() {}
    virtual void OnEvent(const SDL_Event& event) = 0;

private:
    static int Watch(void* userdata, SDL_Event* event);

    std::uint32_t m_windowId;
    bool m_acquired = false;
};

}  // namespace plat
