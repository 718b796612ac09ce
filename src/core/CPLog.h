#pragma once
#include <cstdarg>

#include "platform/system/PlatformLog.h"

// The process-wide log. Lines go to stderr; every part writes its
// diagnostics through it.
class CPLog {
public:
    bool Init();
    void Write(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void WriteV(int level, const char* format, va_list args);
};

CPLog* GetLog();

// A failed platform call, in the log's error form:
// "DXError if <module> on line <line>\n<call>\n<description>\n".
// LOG_PLATFORM_ERROR (platform/system/PlatformLog.h) writes it the same way.
void LogPlatformError(const char* module, int line, const char* call, const char* description);
