#pragma once
// The engine's logger: three levels, lines to standard error. Warnings and errors always reach
// it, each cause once; information only with `--log`.
#include <sstream>   // Required for: std::ostringstream in StrFormat
#include <string>
#include <string_view>
#include <functional>

namespace eng {

enum class LogLevel { Info, Warning, Error };

/// Process-wide logger. Start-up switches information off; `--log` keeps it on. Warnings and
/// errors are written whatever the switch says, but each line only once a run on standard error:
/// a fault met every frame says so once, not sixty times a second. (A sink gets every line.)
class Log {
public:
    /// When false information is dropped (the sink is not called for it either).
    static void SetEnabled(bool enabled);
    [[nodiscard]] static bool IsEnabled();

    /// Replaces where lines go (tests capture them). An empty sink restores standard error.
    /// Either way the record of lines already written starts again.
    using Sink = std::function<void(LogLevel, std::string_view tag, std::string_view message)>;
    static void SetSink(Sink sink);

    /// A warning or error written only the first time `cause` is met in the run, whatever its
    /// text (several files on one full disk: one line). False when it was dropped.
    static bool Once(std::string_view cause, LogLevel level, std::string_view tag, std::string_view message);

    static void Info(std::string_view tag, std::string_view message);
    static void Warning(std::string_view tag, std::string_view message);
    static void Error(std::string_view tag, std::string_view message);
    static void Write(LogLevel level, std::string_view tag, std::string_view message);
};

namespace detail {
template <class T>
std::string ToFormatArg(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}
inline std::string ToFormatArg(const std::string& s) { return s; }
inline std::string ToFormatArg(std::string_view s) { return std::string(s); }
inline std::string ToFormatArg(const char* s) { return s ? s : ""; }
inline std::string ToFormatArg(bool b) { return b ? "True" : "False"; }
std::string FormatIndexed(std::string_view pattern, const std::string* args, size_t count);
}  // namespace detail

/// Replaces "{0}", "{1}", ... in `pattern` by the arguments, as the game's messages are written.
/// A placeholder without an argument is kept as it stands.
template <class... Args>
std::string StrFormat(std::string_view pattern, const Args&... args) {
    const std::string list[] = {std::string(), detail::ToFormatArg(args)...};
    return detail::FormatIndexed(pattern, list + 1, sizeof...(Args));
}

}  // namespace eng
