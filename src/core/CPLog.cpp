#include "core/CPLog.h"

#include <cstdio>

namespace {

void WriteFromPlatform(int level, const char* format, va_list args)
{
    GetLog()->WriteV(level, format, args);
}

}  // namespace

bool CPLog::Init()
{
    // The platform layer reports through the log from here on.
    plat::SetLogSink(WriteFromPlatform);
    return true;
}

void CPLog::Write(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteV(level, format, args);
    va_end(args);
}

void CPLog::WriteV(int /*level*/, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    std::fflush(stderr);
}

CPLog* GetLog()
{
    static CPLog log;
    static const bool hooked = log.Init();
    (void)hooked;
    return &log;
}

void LogPlatformError(const char* module, int line, const char* call, const char* description)
{
    GetLog()->Write(0, "DXError if %s on line %d\n%s\n%s\n", module, line, call,
                    description ? description : "");
}
