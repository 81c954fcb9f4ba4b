#pragma once
// pomelade-rankd's two logs: the service's lines (warnings, refusals, start and stop) and the
// access log (one line per answered request, in the Combined Log Format with the time taken).
// Both go to standard error unless given a file; SIGHUP reopens the files (log rotation). Under a
// flood neither may drown the disk: refusals beyond a few a second and access lines beyond a rate
// are counted instead, and the count is written once a second.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace rankd {

struct RankLogDef {
    std::string file;              ///< the service's lines; empty: standard error
    std::string accessFile;        ///< access lines; empty: standard error; "off": none
    int refusalsPerSecond = 20;    ///< refusal lines written a second at most, the rest counted
    int accessPerSecond = 1000;    ///< access lines written a second at most, the rest counted
};

class RankLog {
public:
    explicit RankLog(RankLogDef def);
    ~RankLog();
    RankLog(const RankLog&) = delete;
    RankLog& operator=(const RankLog&) = delete;

    /// Opens (or reopens, after a rotation) the files. False and the reason in `error` when one
    /// cannot be opened; the old one is kept then.
    bool Open(std::string& error);
    /// A line of the service, time-stamped. Lines starting with "refused " are throttled.
    void Line(const std::string& text);
    /// Whether one more access line may be written now (at most accessPerSecond a second; the
    /// others are counted). Cheap when the answer is no, so a request asks before it writes its line.
    bool TakeAccess();
    /// Writes an access line that TakeAccess() let through.
    void Access(const std::string& line);
    /// Writes the counts of lines left out in the past second (called every few hundred ms).
    void Flush();

private:
    struct Window {
        int64_t second = 0;
        int written = 0;
        long long dropped = 0;
    };
    /// Starts a new window when the second has turned, writing the count of the one that closed.
    void Roll(Window& window, FILE* out, const char* what, int64_t now);
    /// True when a line may be written now; writes the count of the last window when it closes.
    bool Admit(Window& window, int perSecond, FILE* out, const char* what, int64_t now);
    void WriteStamped(FILE* out, const std::string& text);

    RankLogDef m_Def;
    std::mutex m_Mutex;
    FILE* m_Log = stderr;
    FILE* m_Access = stderr;
    Window m_Refusals;
    Window m_Accesses;
    // Read without the lock: whether access lines are written at all, the second whose lines are
    // all written (the rest of it is counted without the lock), and that count.
    std::atomic<bool> m_AccessOn{true};
    std::atomic<int64_t> m_AccessFullSecond{-1};
    std::atomic<long long> m_AccessDroppedFast{0};
};

/// `text` made safe for a log line: control characters and quotes as '?', at most `max` bytes.
[[nodiscard]] std::string LogSafe(const std::string& text, size_t max = 200);

}  // namespace rankd
