#pragma once

namespace plat {

// What the main window procedure is told, with the meanings of the
// classic window messages.
struct Message {
    enum Kind {
        None,       // nothing: a pump that found no message
        Activate,   // param: ActivateState; minimized: the window is minimized
        Size,       // param: SizeType
        Close,
        Char,       // param: character code
        SetCursor,  // the cursor is over the window
    };
    enum ActivateState { Inactive = 0, Active = 1, ClickActive = 2 };
    enum SizeType { Restored = 0, Minimized = 1, Maximized = 2, MaxHide = 4 };

    Kind kind = None;
    int param = 0;
    bool minimized = false;
};

using WindowProc = void (*)(const Message& message);

void SetWindowProc(WindowProc proc);

// True when a message is waiting (the quit message included).
bool PeekMessage();
// Takes the next message; false for the quit message.
bool GetMessage(Message& message);
// Sleeps until a message is waiting or timeoutMs have passed (a signal's
// quit is seen at the latest then); true when one is waiting.
bool WaitMessage(int timeoutMs);
void DispatchMessage(const Message& message);

void PostMessage(const Message& message);
void PostQuitMessage();

// Drops every waiting message and the quit flag.
void ResetMessages();

}  // namespace plat
