/*
 * Creates the single SDL window, kept in a file-level pointer that Get and IsMinimized read and
 * that the destructor clears. Create starts SDL video and events when video is not up yet. It
 * chooses a window, an exclusive full-screen mode, or a borderless full screen at desktop size. It
 * then replaces any earlier window, turns on text input and hides the cursor. ShutdownSystem
 * deletes the window before it quits SDL.
 */
#include "platform/system/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "platform/system/PlatformLog.h"

namespace plat {

namespace {

Window* g_window = nullptr;

bool HasDisplayMode(int width, int height)
{
    SDL_DisplayMode mode;
    // Only display 0 is searched for an exact mode.
    for (int m = 0; m < SDL_GetNumDisplayModes(0); ++m)
        if (SDL_GetDisplayMode(0, m, &mode) == 0 && mode.w == width && mode.h == height) return true;
    return false;
}

}  // namespace

Window* Window::Create(const char* title, int width, int height, bool windowed)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        LOG_PLATFORM_ERROR("SDL_InitSubSystem(SDL_INIT_VIDEO)", SDL_GetError());
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    // A full-screen window is placed at the origin; a windowed one is centred.
    const int x = windowed ? SDL_WINDOWPOS_CENTERED : 0;
    const int y = windowed ? SDL_WINDOWPOS_CENTERED : 0;
    int windowWidth = width, windowHeight = height;
    SDL_DisplayMode desktop;
    // When the desktop mode cannot be read either, the code falls back to exclusive full screen at
    // the requested size.
    const bool keepDesktop = !windowed && !HasDisplayMode(width, height) && SDL_GetDesktopDisplayMode(0, &desktop) == 0;
    if (keepDesktop) {
        // A full-screen size the display has no mode for covers the desktop
        // as it is, borderless and at its size (so that the window is that
        // size also where no window manager acts on a full-screen request);
        // the graphics device scales its back buffer to it.
        flags |= SDL_WINDOW_BORDERLESS;
        windowWidth = desktop.w;
        windowHeight = desktop.h;
    } else if (!windowed) {
        flags |= SDL_WINDOW_FULLSCREEN;
    }
    SDL_Window* native = SDL_CreateWindow(title, x, y, windowWidth, windowHeight, flags);
    // Desktop full screen is asked for only after creation, at the desktop size already given.
    if (native && keepDesktop) SDL_SetWindowFullscreen(native, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (!native) {
        LOG_PLATFORM_ERROR("SDL_CreateWindow", SDL_GetError());
        return nullptr;
    }
    // The old window's destructor clears g_window before the new one is stored.
    delete g_window;
    g_window = new Window(native, windowed);
    // Text input makes SDL send the text events that the message queue turns into characters.
    SDL_StartTextInput();
    HideCursor();
    return g_window;
}

bool Window::DisplayAvailable()
{
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

bool Window::GetLargestSize(int& width, int& height)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    int w = 0, h = 0;
    for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(d, &mode) == 0) {
            // Width and height are maximised separately: for example, displays of 2560x1080 and
            // 1920x1200 give 2560x1200, which no single display shows.
            w = std::max(w, mode.w);
            h = std::max(h, mode.h);
        }
        for (int m = 0; m < SDL_GetNumDisplayModes(d); ++m)
            if (SDL_GetDisplayMode(d, m, &mode) == 0) {
                w = std::max(w, mode.w);
                h = std::max(h, mode.h);
            }
    }
    if (w <= 0 || h <= 0) return false;
    width = w;
    height = h;
    return true;
}

Window* Window::Get()
{
    return g_window;
}

bool Window::IsMinimized()
{
    return g_window && (SDL_GetWindowFlags(g_window->m_window) & SDL_WINDOW_MINIMIZED);
}

Window::~Window()
{
    // Deleting a window that is not the current one leaves the current pointer alone.
    if (g_window == this) g_window = nullptr;
    SDL_DestroyWindow(m_window);
}

int Window::GetClientWidth() const
{
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    return w;
}

int Window::GetClientHeight() const
{
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    return h;
}

void Window::ShutdownSystem()
{
    // The window is destroyed through its destructor before SDL shuts down.
    delete g_window;
    SDL_Quit();
}

void Window::HideCursor()
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_DISABLE);
}

}  // namespace plat
