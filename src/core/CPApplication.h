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

private:
    static CPApplication* s_instance;
};

// The main window procedure.
void MainWndProc(const plat::Message& message);

// The publisher page address: VEXMOOR_PUBLISHER_PAGE in the environment,
// empty (nothing opened) when unset.
const char* GetPublisherPage();
