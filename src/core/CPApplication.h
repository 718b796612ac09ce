#pragma once
#include <cstdint>

#include "core/CPAppState.h"

namespace plat {
struct Message;
}

// The program's outermost frame: brings up the engine, runs the main loop,
// tears everything down in order.
class CPApplication {
public:
    CPApplication();
    virtual ~CPApplication();
    CPApplication(const CPApplication&) = delete;
    CPApplication& operator=(const CPApplication&) = delete;

    void Init();
    void Run();

    static CPApplication* Get() { return s_instance; }
    // 0 after a normal end; not 0 when the game could not start.
    int GetExitCode() const { return m_exitCode; }

private:
    int m_exitCode = 0;
    static CPApplication* s_instance;
};

// The main window procedure.
void MainWndProc(const plat::Message& message);

// The publisher page address: VEXMOOR_PUBLISHER_PAGE in the environment,
// empty (nothing opened) when unset.
const char* GetPublisherPage();
