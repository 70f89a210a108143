// The server log: formatting and the serialised write of each line to standard error.
#include "server/log.hpp"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace pelmora::server {

namespace {

constexpr const char* kLevelNames[4] = {"DEBUG", "INFO", "WARN", "ERROR"};

std::atomic<std::int32_t> minLevel{LogInfo};
std::atomic<std::uint8_t> enabled{1};
// Constant-initialised, so it is usable from any static constructor as well.
std::mutex logMutex;

}  // namespace

const char* logLevelName(LogLevel level) {
    // Callers pass only the four codes; anything else is shown as the nearest one rather than read
    // out of bounds.
    std::int32_t index = level < LogDebug ? LogDebug : (level > LogError ? LogError : level);
    return kLevelNames[index];
}

std::string formatLogTime(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[32];
    std::size_t size = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(text, size);
}

void logLine(LogLevel level, const std::string& message) {
    if (enabled.load() == 0 || level < minLevel.load()) return;
    // The time is taken before the lock: lines of two threads in one second may swap places.
    std::string stamp = formatLogTime(std::time(nullptr));
    std::lock_guard<std::mutex> lock(logMutex);
    std::fprintf(stderr, "%s %-5s %s\n", stamp.c_str(), logLevelName(level), message.c_str());
    std::fflush(stderr);
}

void setMinLogLevel(LogLevel level) { minLevel.exchange(level); }

void setLogEnabled(bool on) { enabled.exchange(on ? 1 : 0); }

}  // namespace pelmora::server
