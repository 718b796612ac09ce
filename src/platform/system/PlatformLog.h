#pragma once
#include <cstdarg>

// How the platform layer reports: through a sink the engine installs (its
// log), or to stderr until one is. The layer includes nothing of the engine,
// so this is the one way its messages go up.
namespace plat {

using LogSink = void (*)(int level, const char* format, va_list args);

// Null restores the stderr default.
void SetLogSink(LogSink sink);
void LogWrite(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A failed platform call, in the log's error form:
// "DXError if <module> on line <line>\n<call>\n<description>\n".
void LogError(const char* module, int line, const char* call, const char* description);

}  // namespace plat

#define LOG_PLATFORM_ERROR(call, description) plat::LogError(__FILE__, __LINE__, call, description)
