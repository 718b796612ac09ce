/*
 * Keeps one process-wide queue of Message values, fed by SDL events and by PostMessage, with a
 * separate quit flag standing for the quit message. Pump first turns a signal's quit into a Close
 * message, then translates SDL events only while the queue is empty, so one pump stops once
 * anything is queued. PeekMessage, GetMessage and WaitMessage pump only when the queue is empty.
 * GetMessage hands out queued messages before it reports the quit flag, and hands out a None
 * message when nothing waits. DispatchMessage passes a message to the procedure set by
 * SetWindowProc.
 */
#include "platform/system/MessageQueue.h"

#include <SDL.h>

#include <deque>

#include "platform/system/QuitSignal.h"
#include "platform/system/Window.h"

namespace plat {

namespace {

// The quit flag lives apart from the deque, so every message queued before or after
// PostQuitMessage is still delivered ahead of the quit.
struct Queue {
    std::deque<Message> messages;
    bool quitPosted = false;
    WindowProc proc = nullptr;
};

Queue& TheQueue()
{
    // Built on first use and shared by every function here.
    static Queue queue;
    return queue;
}

void PushChar(int code)
{
    Message m;
    m.kind = Message::Char;
    m.param = code;
    TheQueue().messages.push_back(m);
}

// Decodes UTF-8 text input into character messages.
void PushText(const char* text)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        int code = *s;
        int extra = 0;
        // The lead byte sets how many continuation bytes follow and keeps only its payload bits. A
        // byte below 0xC0 is taken whole as its own code.
        if (code >= 0xF0) { code &= 0x07; extra = 3; }
        else if (code >= 0xE0) { code &= 0x0F; extra = 2; }
        else if (code >= 0xC0) { code &= 0x1F; extra = 1; }
        ++s;
        // For example "é" arrives as 0xC3 0xA9: 0xC3 keeps 0x03 and expects one more byte, then
        // (0x03 << 6) | 0x29 gives 233. A missing continuation byte stops the loop early and the
        // partial code is pushed. The terminating zero fails the continuation test, so reading
        // never passes it.
        for (; extra > 0 && (*s & 0xC0) == 0x80; --extra, ++s) code = (code << 6) | (*s & 0x3F);
        PushChar(code);
    }
}

void Translate(const SDL_Event& event)
{
    Queue& q = TheQueue();
    Message m;
    switch (event.type) {
    // The system's quit and a window close both become the same Close message.
    case SDL_QUIT:
        m.kind = Message::Close;
        q.messages.push_back(m);
        break;
    case SDL_TEXTINPUT:
        PushText(event.text.text);
        break;
    case SDL_KEYDOWN:
        // Control characters arrive as characters, as they do on Windows.
        switch (event.key.keysym.sym) {
        // Printable keys are ignored here because their text comes through SDL_TEXTINPUT. Only
        // these four keys give ASCII control codes.
        case SDLK_BACKSPACE: PushChar(8); break;
        case SDLK_TAB: PushChar(9); break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: PushChar(13); break;
        case SDLK_ESCAPE: PushChar(27); break;
        default: break;
        }
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            m.kind = Message::Activate;
            m.param = Message::Active;
            // The minimized state is read when the event is translated, not when it was raised.
            m.minimized = Window::IsMinimized();
            q.messages.push_back(m);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            m.kind = Message::Activate;
            m.param = Message::Inactive;
            m.minimized = Window::IsMinimized();
            q.messages.push_back(m);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            m.kind = Message::Size;
            m.param = Message::Minimized;
            q.messages.push_back(m);
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            m.kind = Message::Size;
            m.param = Message::MaxHide;
            q.messages.push_back(m);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            m.kind = Message::Size;
            m.param = event.window.event == SDL_WINDOWEVENT_MAXIMIZED ? Message::Maximized
                                                                      : Message::Restored;
            q.messages.push_back(m);
            break;
        case SDL_WINDOWEVENT_ENTER:
            m.kind = Message::SetCursor;
            q.messages.push_back(m);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            m.kind = Message::Close;
            q.messages.push_back(m);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void Pump()
{
    // A quit signal arrives as the window's close does.
    if (TakeQuitSignal()) {
        Message m;
        m.kind = Message::Close;
        TheQueue().messages.push_back(m);
    }
    // Without SDL's event subsystem, only a signal's quit can reach the queue.
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event event;
    while (TheQueue().messages.empty() && SDL_PollEvent(&event)) Translate(event);
}

}  // namespace

void SetWindowProc(WindowProc proc)
{
    TheQueue().proc = proc;
}

bool PeekMessage()
{
    Queue& q = TheQueue();
    if (q.messages.empty()) Pump();
    return !q.messages.empty() || q.quitPosted;
}

bool GetMessage(Message& message)
{
    Queue& q = TheQueue();
    if (q.messages.empty()) Pump();
    // Messages posted before the quit message are still delivered.
    if (!q.messages.empty()) {
        message = q.messages.front();
        q.messages.pop_front();
        return true;
    }
    // The quit is reported once: clearing the flag makes the next call pump again.
    if (q.quitPosted) {
        q.quitPosted = false;
        return false;
    }
    // Nothing waiting is still a success, with an empty message.
    message = Message{};
    return true;
}

bool WaitMessage(int timeoutMs)
{
    Queue& q = TheQueue();
    if (q.messages.empty()) Pump();
    if (!q.messages.empty() || q.quitPosted) return true;
    // With no event subsystem, the whole timeout is slept, since no event could end the wait
    // early.
    if (!SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Delay(static_cast<Uint32>(timeoutMs));
    } else {
        SDL_Event event;
        // Only the first event to arrive is translated here; the pump below picks up any others
        // and a signal's quit.
        if (SDL_WaitEventTimeout(&event, timeoutMs)) Translate(event);
    }
    Pump();
    return !q.messages.empty() || q.quitPosted;
}

void DispatchMessage(const Message& message)
{
    // With no procedure set, the message is dropped.
    if (TheQueue().proc) TheQueue().proc(message);
}

void PostMessage(const Message& message)
{
    TheQueue().messages.push_back(message);
}

void PostQuitMessage()
{
    TheQueue().quitPosted = true;
}

void ResetMessages()
{
    TheQueue().messages.clear();
    TheQueue().quitPosted = false;
}

}  // namespace plat
