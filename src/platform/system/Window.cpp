#include "platform/system/Window.h"

#include <SDL.h>

#include "platform/system/PlatformLog.h"

namespace plat {

namespace {
Window* g_window = nullptr;
}

Window* Window::Create(const char* title, int width, int height, bool windowed)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        LOG_PLATFORM_ERROR("SDL_InitSubSystem(SDL_INIT_VIDEO)", SDL_GetError());
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (!windowed) flags |= SDL_WINDOW_FULLSCREEN;
    const int x = windowed ? SDL_WINDOWPOS_CENTERED : 0;
    const int y = windowed ? SDL_WINDOWPOS_CENTERED : 0;
    SDL_Window* native = SDL_CreateWindow(title, x, y, width, height, flags);
    if (!native) {
        LOG_PLATFORM_ERROR("SDL_CreateWindow", SDL_GetError());
        return nullptr;
    }
    delete g_window;
    g_window = new Window(native, windowed);
    SDL_StartTextInput();
    HideCursor();
    return g_window;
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
    delete g_window;
    SDL_Quit();
}

void Window::HideCursor()
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_DISABLE);
}

}  // namespace plat
