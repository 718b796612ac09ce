#pragma once
#include <cstdarg>
#include <mutex>
#include <string>
#include <unordered_set>

// The levels a line is written at. Errors and warnings always reach
// stderr, the few info lines (the main loop's start and end, the end of
// the shutdown) unless VEXMOOR_LOG=quiet; verbose lines (start-up detail,
// the per-object release report) only with VEXMOOR_LOG=verbose.
enum CPLogLevel { kLogError = 0, kLogInfo = 1, kLogWarning = 2, kLogVerbose = 3 };

#include "platform/system/PlatformLog.h"

// The process-wide log. Lines go to stderr; every part writes its
// diagnostics through it.
class CPLog {
public:
    // Reads VEXMOOR_LOG: "verbose", "quiet", or anything else for the default.
    bool Init();
    void Write(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void WriteV(int level, const char* format, va_list args);
    bool IsVerbose() const { return m_threshold >= kLogVerbose; }

private:
    bool Shows(int level) const;

    int m_threshold = kLogWarning;
    // Error and warning texts already written: a failure repeated every
    // frame is reported once.
    std::unordered_set<std::string> m_written;
    std::mutex m_mutex;  // the music stream's thread writes too
};

CPLog* GetLog();

// A failed platform call, in the log's error form:
// "DXError if <module> on line <line>\n<call>\n<description>\n". A module
// given as a source path is cut to its part below src/, so no message
// carries the build machine's folders.
// LOG_PLATFORM_ERROR (platform/system/PlatformLog.h) writes it the same way.
void LogPlatformError(const char* module, int line, const char* call, const char* description);

// The one warning for a data file of records that was read but yields none
// (an empty file, random bytes): the game goes on without them, and the
// player learns which file to look at.
void LogNoRecords(const std::string& fileName);
