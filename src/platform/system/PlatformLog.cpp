#include "platform/system/PlatformLog.h"

#include <cstring>

#include <atomic>
#include <cstdio>

namespace plat {

namespace {

void WriteToStderr(int /*level*/, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    std::fflush(stderr);
}

// Sound and video threads report too.
std::atomic<LogSink> g_sink{WriteToStderr};

}  // namespace

void SetLogSink(LogSink sink)
{
    g_sink.store(sink ? sink : WriteToStderr);
}

void LogWrite(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    g_sink.load()(level, format, args);
    va_end(args);
}

void LogError(const char* module, int line, const char* call, const char* description)
{
    // A module given as a source path is cut to its part below src/, so no
    // message carries the build machine's folders.
    const char* shown = module ? module : "";
    if (shown[0] == '/') {
        const char* below = std::strstr(shown, "/src/");
        const char* last = below;
        while (below) {
            last = below;
            below = std::strstr(below + 1, "/src/");
        }
        shown = last ? last + 5 : std::strrchr(shown, '/') + 1;
    }
    LogWrite(0, "DXError if %s on line %d\n%s\n%s\n", shown, line, call, description ? description : "");
}

}  // namespace plat
