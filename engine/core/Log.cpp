/*
 * Sends lines to a sink or, without one, to standard error, and fills the numbered placeholders in
 * messages. Write obeys the on/off switch while Problem ignores it. Both hold the sink mutex
 * during the output, so lines from several threads come one at a time, and a sink must not log or
 * call SetSink itself.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>   // Required for: fprintf(), stderr
#include <mutex>

namespace eng {
namespace {
std::atomic<bool> g_enabled{true};
std::mutex g_sinkMutex;
Log::Sink g_sink;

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
}

void Log::Info(std::string_view tag, std::string_view message) { Write(LogLevel::Info, tag, message); }
void Log::Warning(std::string_view tag, std::string_view message) { Write(LogLevel::Warning, tag, message); }
void Log::Error(std::string_view tag, std::string_view message) { Write(LogLevel::Error, tag, message); }

void Log::Problem(std::string_view tag, std::string_view message) {
    std::lock_guard lock(g_sinkMutex);
    if (g_sink) {
        g_sink(LogLevel::Error, tag, message);
        return;
    }
    // Only a sink receives the tag; this line leaves it out.
    std::fprintf(stderr, "pomelade: %.*s\n", static_cast<int>(message.size()), message.data());
}

void Log::Write(LogLevel level, std::string_view tag, std::string_view message) {
    if (!g_enabled) return;
    std::lock_guard lock(g_sinkMutex);
    if (g_sink) {
        g_sink(level, tag, message);
        return;
    }
    // A string_view need not end in a null, so the lengths are passed along.
    std::fprintf(stderr, "[%s] %.*s: %.*s\n", LevelName(level), static_cast<int>(tag.size()), tag.data(),
                 static_cast<int>(message.size()), message.data());
}

namespace detail {
// Works in one pass, so inserted text is not searched for placeholders again. "{0} of {1}" with 3
// and 8 gives "3 of 8"; "{}", "{x}" and an index without an argument are copied as written.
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
                    // Stops on the closing brace; the loop's own step then moves past it.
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
