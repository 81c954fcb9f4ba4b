#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>   // Required for: fprintf(), stderr
#include <mutex>
#include <string>
#include <unordered_set>

namespace eng {
namespace {
std::atomic<bool> g_enabled{true};
std::mutex g_sinkMutex;
Log::Sink g_sink;
// The warnings and errors already written, and the causes already met (under g_sinkMutex). Past
// the cap new lines are still written, just no longer remembered.
std::unordered_set<std::string> g_seen;
constexpr std::size_t kSeenCap = 4096;

// True the first time `key` comes by.
bool FirstTime(std::string key) {
    if (g_seen.size() >= kSeenCap) return g_seen.find(key) == g_seen.end();
    return g_seen.insert(std::move(key)).second;
}

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}
}  // namespace

void Log::SetEnabled(bool enabled) { g_enabled = enabled; }
bool Log::IsEnabled() { return g_enabled; }

void Log::SetSink(Sink sink) {
    std::lock_guard lock(g_sinkMutex);
    g_sink = std::move(sink);
    g_seen.clear();
}

void Log::Info(std::string_view tag, std::string_view message) { Write(LogLevel::Info, tag, message); }
void Log::Warning(std::string_view tag, std::string_view message) { Write(LogLevel::Warning, tag, message); }
void Log::Error(std::string_view tag, std::string_view message) { Write(LogLevel::Error, tag, message); }

namespace {
// With the log off (a player's run) a problem reads like the program's other messages; with
// `--log` every line says its level and where it comes from.
void Emit(LogLevel level, std::string_view tag, std::string_view message) {
    if (g_sink) {
        g_sink(level, tag, message);
    } else if (!g_enabled) {
        std::fprintf(stderr, "pomelade: %.*s\n", static_cast<int>(message.size()), message.data());
    } else {
        std::fprintf(stderr, "[%s] %.*s: %.*s\n", LevelName(level), static_cast<int>(tag.size()), tag.data(),
                     static_cast<int>(message.size()), message.data());
    }
}

std::string LineKey(LogLevel level, std::string_view tag, std::string_view message) {
    std::string key;
    key.reserve(tag.size() + message.size() + 3);
    key += static_cast<char>('0' + static_cast<int>(level));
    key.append(tag);
    key += '\n';
    key.append(message);
    return key;
}
}  // namespace

bool Log::Once(std::string_view cause, LogLevel level, std::string_view tag, std::string_view message) {
    if (level == LogLevel::Info && !g_enabled) return false;
    std::lock_guard lock(g_sinkMutex);
    if (!FirstTime("cause\n" + std::string(cause))) return false;
    Emit(level, tag, message);
    return true;
}

void Log::Write(LogLevel level, std::string_view tag, std::string_view message) {
    if (level == LogLevel::Info && !g_enabled) return;
    std::lock_guard lock(g_sinkMutex);
    // A sink (a test) sees every line; standard error each problem once.
    if (!g_sink && level != LogLevel::Info && !FirstTime(LineKey(level, tag, message))) return;
    Emit(level, tag, message);
}
namespace detail {
std::string FormatIndexed(std::string_view pattern, const std::string* args, size_t count) {
    std::string out;
    out.reserve(pattern.size() + 16);
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{') {
            size_t close = pattern.find('}', i + 1);
            if (close != std::string_view::npos && close > i + 1) {
                size_t index = 0;
                bool digits = true;
                for (size_t k = i + 1; k < close; ++k) {
                    if (pattern[k] < '0' || pattern[k] > '9') { digits = false; break; }
                    index = index * 10 + static_cast<size_t>(pattern[k] - '0');
                }
                if (digits && index < count) {
                    out += args[index];
                    i = close;
                    continue;
                }
            }
        }
        out += pattern[i];
    }
    return out;
}
}  // namespace detail
}  // namespace eng
