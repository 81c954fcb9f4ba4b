#pragma once
// Checks a game's replay by playing it: pomelade-rankd starts the game program itself
// (`pomelade --headless --replay FILE --report -`) as a child process under hard limits (address
// space, processor time, file size, a wall-clock time-out after which it is killed) and reads its
// report. The service and the game share no code this way (server/ never includes game/), a
// hostile replay can at worst use up its own child's limits, and a crash stays in the child.
#include <cstddef>
#include <mutex>
#include <condition_variable>
#include <string>

namespace rankd {

struct VerifierDef {
    std::string player;                    ///< the game program; empty: replays are not checked
    double seconds = 10;                   ///< wall-clock time a replay may take before it is killed
    size_t memoryBytes = size_t(1) << 30;  ///< the child's address space
    size_t maxReplayBytes = 1 << 20;       ///< larger replays are refused unread
    int workers = 2;                       ///< replays played at once; more wait their turn
};

struct VerifyResult {
    bool ended = false;   ///< played to its recorded end with the recorded score
    long long score = -1; ///< the score it played to (-1: none)
    std::string why;      ///< what went wrong, for the answer and the log
};

class ReplayVerifier {
public:
    explicit ReplayVerifier(VerifierDef def) : m_Def(std::move(def)) {}
    [[nodiscard]] bool Enabled() const { return !m_Def.player.empty(); }
    [[nodiscard]] const VerifierDef& Def() const { return m_Def; }
    /// Plays `replay` in a bounded child process and says how it ended. Safe from several
    /// threads; at most `workers` children run at once.
    VerifyResult Verify(const std::string& replay);

private:
    VerifyResult Run(const std::string& replay);
    VerifierDef m_Def;
    std::mutex m_Mutex;
    std::condition_variable m_Free;
    int m_Running = 0;
};

}  // namespace rankd
