#pragma once

namespace plat {

// SIGTERM, SIGINT and SIGHUP ask the program to quit, as the window's close
// does: the message queue turns the first into a Close message. Installed
// before the window system starts, which then keeps its own handlers out.
void InstallQuitSignals();

// True once a quit was asked for, by a signal or by the window's close
// waiting in the window system's queue (which stays queued). Cheap enough
// to call from a long-running script: the window system is asked at most
// every few tens of milliseconds.
bool QuitRequested();

// A signal's quit not yet turned into a Close message; true once per signal.
bool TakeQuitSignal();

}  // namespace plat
