#include <cstdlib>

#include "core/CPApplication.h"
#include "core/CPRandom.h"
#include "platform/system/Clock.h"
#include "platform/system/Shell.h"

int main(int /*argc*/, char** /*argv*/)
{
    const std::uint32_t seed = plat::TimeGetTime();
    PSRand(seed);
    std::srand(seed);  // the scripts' math.random draws from libc

    CPApplication* application = new CPApplication();
    application->Init();
    application->Run();
    delete application;

    g_appExiting = 1;
    plat::OpenWebPage(GetPublisherPage());
    return 0;
}
