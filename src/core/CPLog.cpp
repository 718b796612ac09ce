/*
 * Writes formatted diagnostic lines to stderr at a threshold taken from VEXMOOR_LOG, and writes
 * each error or warning text only once. GetLog builds the single log on first use and runs Init
 * once, which also sends the platform layer's log output through it.
 */
#include "core/CPLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Enough for every distinct failure a run could have; beyond it lines are
// written again rather than remembered.
constexpr std::size_t kMaxRemembered = 4096;

int ThresholdFromEnvironment()
{
    const char* setting = std::getenv("VEXMOOR_LOG");
    // With "verbose" every level shows; with "quiet" the threshold is kLogError, so only errors
    // show.
    if (setting && std::strcmp(setting, "verbose") == 0) return kLogVerbose;
    if (setting && std::strcmp(setting, "quiet") == 0) return kLogError;
    return kLogWarning;
}

}  // namespace

namespace {

void WriteFromPlatform(int level, const char* format, va_list args)
{
    GetLog()->WriteV(level, format, args);
}

}  // namespace

bool CPLog::Init()
{
    m_threshold = ThresholdFromEnvironment();
    // The platform layer reports through the log from here on.
    plat::SetLogSink(WriteFromPlatform);
    return true;
}

bool CPLog::Shows(int level) const
{
    if (level == kLogError) return true;
    // Info's number sits below warning's, so it is checked apart from the others. At the default
    // threshold of 2, an info line shows and a verbose line (3) does not.
    if (level == kLogInfo) return m_threshold > kLogError;
    return level <= m_threshold;
}

void CPLog::Write(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteV(level, format, args);
    va_end(args);
}

void CPLog::WriteV(int level, const char* format, va_list args)
{
    if (!Shows(level)) return;
    char buffer[2048];
    va_list copy;
    va_copy(copy, args);
    // Formats from a copy because args is needed again when the text is longer than 2048 bytes. In
    // that case the text is formatted a second time into n+1 bytes, and the added terminator is
    // dropped.
    const int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (n < 0) return;
    std::string text(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
    if (static_cast<std::size_t>(n) >= sizeof buffer) {
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.pop_back();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (level == kLogError || level == kLogWarning) {
        // The repeat check runs under the lock. Past 4096 remembered texts, new ones are written
        // every time.
        if (m_written.count(text)) return;
        if (m_written.size() < kMaxRemembered) m_written.insert(text);
    }
    std::fputs(text.c_str(), stderr);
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
    plat::LogError(module, line, call, description);
}

void LogNoRecords(const std::string& fileName)
{
    GetLog()->Write(kLogWarning, "%s holds no records the game can use; it is taken as empty\n", fileName.c_str());
}
