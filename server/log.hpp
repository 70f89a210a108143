// The server log: one line per event on standard error, UTC time stamp, padded level, message.
// Safe to call from any thread; no log file, no rotation, no configuration.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace pelmora::server {

// Codes 0 DEBUG, 1 INFO, 2 WARN, 3 ERROR.
enum LogLevel : std::int32_t {
    LogDebug = 0,
    LogInfo = 1,
    LogWarn = 2,
    LogError = 3,
};

// Writes "TIME LEVEL MESSAGE\n" when the log is enabled and `level` is at least the minimum level.
void logLine(LogLevel level, const std::string& message);

// Minimum level (initially INFO) and the enabled switch (initially on); both atomic.
void setMinLogLevel(LogLevel level);
void setLogEnabled(bool on);

// The 20-character UTC time stamp of a log line, e.g. 2031-05-09T14:03:27Z.
std::string formatLogTime(std::time_t when);

// The level name of a line ("DEBUG", "INFO", "WARN", "ERROR").
const char* logLevelName(LogLevel level);

}  // namespace pelmora::server
