/*
 * Writes two line-based logs through stdio and caps how many refusal and access lines go out per
 * second. A service line is one call to Line(); an access line takes two, TakeAccess() for
 * permission and then Access() for the text. One mutex guards the FILE pointers and both windows,
 * while atomics let TakeAccess() turn callers away without it. A window closes when Roll() sees a
 * different second, so drop counts come out with a later throttled call or with Flush().
 */
#include "server/RankLog.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "engine/core/TimeText.h"

namespace rankd {

namespace {

int64_t NowSecond() { return static_cast<int64_t>(std::time(nullptr)); }


/// Opens `path` for appending, line-buffered; nullptr and `error` when it cannot.
FILE* OpenAppend(const std::string& path, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "a");
    if (!f) {
        error = "cannot open the log file " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    std::setvbuf(f, nullptr, _IOLBF, 0);
    return f;
}

}  // namespace

std::string LogSafe(const std::string& text, size_t max) {
    std::string out = text.substr(0, max);
    // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative, pass
    // the < 0x20 test and turn into '?'.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '"') c = '?';
    return out;
}

RankLog::RankLog(RankLogDef def) : m_Def(std::move(def)) {}

RankLog::~RankLog() {
    Flush();
    if (m_Log != stderr) std::fclose(m_Log);
    if (m_Access != stderr && m_Access != m_Log && m_Access) std::fclose(m_Access);
}

bool RankLog::Open(std::string& error) {
    FILE* log = stderr;
    FILE* access = stderr;
    // The new files are opened before the lock is taken and before the old ones are closed, so a
    // failure leaves the current logs in use.
    if (!m_Def.file.empty() && !(log = OpenAppend(m_Def.file, error))) return false;
    if (m_Def.accessFile == "off") {
        access = nullptr;
    } else if (!m_Def.accessFile.empty()) {
        if (m_Def.accessFile == m_Def.file) access = log;
        else if (!(access = OpenAppend(m_Def.accessFile, error))) {
            if (log != stderr) std::fclose(log);
            return false;
        }
    }
    std::lock_guard lock(m_Mutex);
    // Compared with the old m_Log before that is closed and replaced: a FILE shared by both logs
    // must be closed only once.
    if (m_Access && m_Access != stderr && m_Access != m_Log) std::fclose(m_Access);
    if (m_Log != stderr) std::fclose(m_Log);
    m_Log = log;
    m_Access = access;
    m_AccessOn = access != nullptr;
    return true;
}

void RankLog::WriteStamped(FILE* out, const std::string& text) {
    std::fprintf(out, "%s pomelade-rankd: %s\n", eng::FormatTime(std::chrono::system_clock::now(), eng::TimeForm::Iso).c_str(), text.c_str());
}

void RankLog::Roll(Window& window, FILE* out, const char* what, int64_t now) {
    if (window.second == now) return;
    // Adds the drops counted without the lock. At 1000 a second, the 1001st request is dropped
    // under the lock; if 500 more follow through the atomic, the line reports 501.
    if (&window == &m_Accesses) window.dropped += m_AccessDroppedFast.exchange(0);
    if (window.dropped > 0 && out)
        WriteStamped(out, std::to_string(window.dropped) + " more " + what + " not logged in the last second");
    window = Window{now, 0, 0};
}

bool RankLog::Admit(Window& window, int perSecond, FILE* out, const char* what, int64_t now) {
    Roll(window, out, what, now);
    // A limit of zero or less means no limit.
    if (perSecond > 0 && window.written >= perSecond) {
        ++window.dropped;
        return false;
    }
    ++window.written;
    return true;
}

void RankLog::Line(const std::string& text) {
    std::lock_guard lock(m_Mutex);
    if (text.rfind("refused ", 0) == 0 && !Admit(m_Refusals, m_Def.refusalsPerSecond, m_Log, "refusals", NowSecond()))
        return;
    WriteStamped(m_Log, text);
    // A warning in a file must still reach someone who only watches standard error.
    if (m_Log != stderr && text.rfind("refused ", 0) != 0) WriteStamped(stderr, text);
}

bool RankLog::TakeAccess() {
    if (!m_AccessOn.load(std::memory_order_relaxed)) return false;
    const int64_t now = NowSecond();
    if (m_AccessFullSecond.load(std::memory_order_relaxed) == now) {
        m_AccessDroppedFast.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    std::lock_guard lock(m_Mutex);
    if (!m_Access) return false;
    if (Admit(m_Accesses, m_Def.accessPerSecond, m_Access, "requests", now)) return true;
    // Until the second changes, further calls return early above and touch only the atomic
    // counter.
    m_AccessFullSecond = now;
    return false;
}

void RankLog::Access(const std::string& line) {
    std::lock_guard lock(m_Mutex);
    if (!m_Access) return;
    std::fputs(line.c_str(), m_Access);
    std::fputc('\n', m_Access);
}

void RankLog::Flush() {
    std::lock_guard lock(m_Mutex);
    const int64_t now = NowSecond();
    Roll(m_Refusals, m_Log, "refusals", now);
    Roll(m_Accesses, m_Access, "requests", now);
}

}  // namespace rankd
