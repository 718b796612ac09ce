#pragma once
#include <SDL.h>

// Keyboard, mouse and window events queued as SDL would queue them from
// the devices, for tests of the input on a headless window.
void PushKey(SDL_Scancode scancode, bool down, bool repeat = false);
void PushButton(Uint8 button, bool down);
void PushMotion(int dx, int dy);
void PushWheel(int y, bool flipped = false);
void PushFocusLost(SDL_Window* window);
