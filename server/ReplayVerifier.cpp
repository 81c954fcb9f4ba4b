/*
 * Plays a replay in a child process and turns the child's exit status and JSON report into a
 * VerifyResult. Verify turns away replays it will not play, then waits for a free slot under
 * m_Mutex, and Run does the work with the mutex released. Run writes the replay to a temporary
 * folder, forks, and reads the child's stdout through a pipe until it ends or the deadline passes.
 * The child is reaped before the report is parsed, and the folder goes when Run returns.
 */
#include "server/ReplayVerifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

namespace rankd {
namespace {
constexpr size_t kMaxReport = 64 * 1024;

/// A folder of the child's own (its data folder and the replay), removed with what is in it,
/// also after the child was killed.
struct TempFolder {
    std::string path;
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// A write may take only part of the text, so the loop goes on from what is done; an interrupted
// call is repeated.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

VerifyResult ReplayVerifier::Verify(const std::string& replay) {
    if (!Enabled()) return {false, -1, "this service does not check replays"};
    if (replay.size() > m_Def.maxReplayBytes)
        return {false, -1, "the replay is over " + std::to_string(m_Def.maxReplayBytes) + " bytes"};
    {
        std::unique_lock lock(m_Mutex);
        // A configured worker count of 0 or less still lets one replay play, otherwise this wait
        // would never end.
        m_Free.wait(lock, [this] { return m_Running < std::max(1, m_Def.workers); });
        ++m_Running;
    }
    VerifyResult r = Run(replay);
    {
        std::lock_guard lock(m_Mutex);
        --m_Running;
    }
    m_Free.notify_one();
    return r;
}

VerifyResult ReplayVerifier::Run(const std::string& replay) {
    TempFolder folder;
    // mkdtemp overwrites the six X in place, so `pattern` holds the real folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "rankd-replay-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {false, -1, std::string("cannot keep the replay to play it: ") + std::strerror(errno)};
    folder.path = pattern;
    const std::string file = folder.path + "/game.replay";
    const std::string data = folder.path + "/data";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return {false, -1, std::string("cannot keep the replay to play it: ") + std::strerror(errno)};
    const bool written = WriteAll(fd, replay);
    ::close(fd);
    if (!written) return {false, -1, "cannot keep the replay to play it"};

    int out[2];
    // Close-on-exec keeps these ends out of other children started meanwhile, whose copy of the
    // write end would hold back the end of file. The dup2 onto stdout clears the flag for this
    // child's copy.
    if (::pipe2(out, O_CLOEXEC) != 0) return {false, -1, "cannot start the replay player"};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return {false, -1, "cannot start the replay player"};
    }
    if (pid == 0) {
        // The child: its own process group (killed whole), hard limits, the report on the pipe.
        ::setpgid(0, 0);
        ::dup2(out[1], STDOUT_FILENO);
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, STDIN_FILENO);
            ::dup2(devnull, STDERR_FILENO);
        }
        // Whole seconds, rounded up with one to spare: 2.5 gives 4, so a child that waits or runs
        // one busy thread meets the wall-clock limit first.
        const rlim_t cpu = static_cast<rlim_t>(std::ceil(m_Def.seconds)) + 1;
        const rlimit mem{m_Def.memoryBytes, m_Def.memoryBytes}, cpus{cpu, cpu}, fsize{16 << 20, 16 << 20},
            core{0, 0}, procs{64, 64};
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // (A sanitizer build's player reserves terabytes of address space for its shadow memory
        // and cannot start under an address-space cap; there only time, files and processes
        // are capped.)
        ::setrlimit(RLIMIT_AS, &mem);
#else
        (void)mem;
#endif
        ::setrlimit(RLIMIT_CPU, &cpus);
        ::setrlimit(RLIMIT_FSIZE, &fsize);
        ::setrlimit(RLIMIT_CORE, &core);
        ::setrlimit(RLIMIT_NPROC, &procs);
        const char* argv[] = {m_Def.player.c_str(), "--headless", "--data-dir", data.c_str(), "--replay", file.c_str(),
                              "--report", "-", nullptr};
        const char* envp[] = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", nullptr};
        ::execve(m_Def.player.c_str(), const_cast<char* const*>(argv), const_cast<char* const*>(envp));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string report;
    bool timedOut = false;
    // One deadline for the whole run: each poll gets only the time left, so a child that keeps
    // printing cannot extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(m_Def.seconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        char buf[4096];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Past the cap the output is still read but dropped, so the child does not block on a full
        // pipe. The size is checked before appending, so the report can end up to one buffer over.
        if (report.size() < kMaxReport) report.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    // The negative pid addresses the whole process group, which takes the child's own children
    // too.
    if (timedOut) ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Checked before the signal, since our own SIGKILL would otherwise be reported as the player
    // stopping on a signal.
    if (timedOut) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", m_Def.seconds);
        return {false, -1, std::string("the replay did not finish within ") + seconds + " s"};
    }
    if (WIFSIGNALED(status)) return {false, -1, "the replay player stopped on signal " + std::to_string(WTERMSIG(status))};
    // Status 127 is also what the child returns when execve fails, for instance on a wrong player
    // path.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {false, -1, "the replay was refused (the player exited with " + std::to_string(WEXITSTATUS(status)) + ")"};
    // With exceptions off, malformed or empty text gives a discarded value, which is not an object
    // and so is refused below.
    const auto json = nlohmann::json::parse(report, nullptr, false);
    if (!json.is_object() || !json.contains("ended") || !json["ended"].is_boolean())
        return {false, -1, "the replay player's report cannot be read"};
    VerifyResult r;
    r.ended = json["ended"].get<bool>();
    // A missing or non-integer score leaves -1 and does not change `ended`.
    if (json.contains("score") && json["score"].is_number_integer()) r.score = json["score"].get<long long>();
    if (!r.ended) r.why = "the replay does not play to its recorded end";
    return r;
}

}  // namespace rankd
