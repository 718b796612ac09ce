#pragma once

struct SDL_Window;

namespace plat {

// The main window: one per process.
class Window {
public:
    // A window whose client area is width × height, or a full-screen mode
    // of that size; the cursor is hidden over it. Null on failure, logged.
    static Window* Create(const char* title, int width, int height, bool windowed);
    static Window* Get();
    // False when no video driver is asked for by name (SDL_VIDEODRIVER) and
    // no display is named (DISPLAY, WAYLAND_DISPLAY): the window system
    // would then fall back to an invisible window.
    static bool DisplayAvailable();
    // The largest window the displays can show (the biggest desktop or
    // mode); false, sizes untouched, when the window system cannot tell.
    static bool GetLargestSize(int& width, int& height);
    static bool IsMinimized();

    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    int GetClientWidth() const;
    int GetClientHeight() const;
    bool IsWindowed() const { return m_windowed; }
    SDL_Window* GetNative() const { return m_window; }

    static void HideCursor();
    // Closes the window system at exit, after the window is gone.
    static void ShutdownSystem();

private:
    Window(SDL_Window* window, bool windowed) : m_window(window), m_windowed(windowed) {}

    SDL_Window* m_window;
    bool m_windowed;
};

}  // namespace plat
