#include "platform/input/InputDevice.h"

#include <SDL.h>

#include "platform/system/PlatformLog.h"
#include "platform/system/Window.h"

namespace plat {

InputDevice::InputDevice(Window* window) : m_windowId(SDL_GetWindowID(window->GetNative()))
{
    SDL_AddEventWatch(&InputDevice::Watch, this);
}

InputDevice::~InputDevice()
{
    SDL_DelEventWatch(&InputDevice::Watch, this);
}

bool InputDevice::CheckWindow(Window* window, const char* device)
{
    if (window && window == Window::Get()) return true;
    LOG_PLATFORM_ERROR(device, "There is no window to read the input of");
    return false;
}

bool InputDevice::Acquire()
{
    if (!SDL_GetWindowFromID(m_windowId)) return false;
    if (!m_acquired) {
        m_acquired = true;
        OnAcquire();
    }
    return true;
}

void InputDevice::Unacquire()
{
    if (!m_acquired) return;
    m_acquired = false;
    OnUnacquire();
}

void InputDevice::PumpEvents()
{
    SDL_PumpEvents();
}

// Called as SDL queues each event, before the message pump reads it; the
// pump still gets every event. Keyboard, mouse and window events come from
// the main thread's pump only; others are not looked at.
int InputDevice::Watch(void* userdata, SDL_Event* event)
{
    auto* device = static_cast<InputDevice*>(userdata);
    switch (event->type) {
    case SDL_WINDOWEVENT:
        if (event->window.windowID == device->m_windowId && event->window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            device->Unacquire();
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        if (device->m_acquired) device->OnEvent(*event);
        break;
    default:
        break;
    }
    return 1;
}

}  // namespace plat
