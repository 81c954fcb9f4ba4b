#pragma once
// Every game as a replay: the build's version, the seed, the mode, the play settings and the inputs
// that changed the game, tick by tick, with what the game ended as. Game logic runs in fixed ticks
// and draws its random numbers from the seed, so playing the inputs back at their ticks plays the
// same game again: to watch it, or for the leaderboard service to check a score.
//
// The replay is text, one line a record, numbers written so they read back exactly; the files in
// the data folder hold it compressed (gzip), and every reader takes either form:
//   pomelade-replay 1
//   version 1.2.3
//   seed 123456789
//   mode endless                (or: mode checkpoint 5)
//   screen 450 800              (the screen in pixels when the game began)
//   settings 0.2 9,8,7,6,5,0,0,0,0,0,0   (seconds to the next fruit, the draw weights)
//   guide 0                     (1: the game began with the first-game demonstration)
//   start fresh                 (or: start restart-input, restart-update, restart-late: the game
//                                began by a restart of the one before, in the tick's input step, in
//                                its update before the game's own, or after it; missing: fresh)
//   e TICK KIND [VALUE]         (inputs, ticks counted from the game's start, never decreasing)
//   end TICKS SCORE DROPS       (the recorded end)
//   fruit LEVEL X Y             (the final pile, in the pile's own units)
// KIND: D drop (VALUE: the dropper's x), A a new fruit hangs (VALUE: the dropper's x),
// M the dropper stands elsewhere at the end of the tick (VALUE: its x), K knife granted, R revival taken, S steps taken,
// X revival declined, Y steps declined, C achievement card (or a check point's start card) closed, H hold (VALUE: 1 on, 0 off),
// G the first-game demonstration skipped;
// a kind in lower case came in the tick's input step (a click), before its physics step.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace replay {

/// Files above this size are refused before they are read.
inline constexpr std::size_t kMaxBytes = 1 << 20;
/// Inputs and pile fruits a replay may hold.
inline constexpr std::size_t kMaxEvents = 200000;
inline constexpr std::size_t kMaxFruits = 2000;
/// The longest game a replay may hold: three hours of ticks.
inline constexpr int kMaxTicks = 3 * 3600 * 50;

enum class Kind : char {
    Drop = 'D',
    Aim = 'A',
    Move = 'M',
    Knife = 'K',
    Revive = 'R',
    Refill = 'S',
    DeclineRevive = 'X',
    DeclineRefill = 'Y',
    CardClosed = 'C',
    Hold = 'H',
    GuideSkipped = 'G',
};

/// How a game began: in a new game window, or by restarting the game before it in the same window
/// (Restart, Next, a retry), and where in its tick the restart came. A restarted game starts
/// differently (the doomed fruit of the game before still hangs in that tick), so a replay of one
/// plays a new window's game for a tick and restarts it at the same point.
enum class Start : char {
    Fresh,
    RestartInInput,
    RestartInUpdate,
    RestartLate,
};

struct Event {
    int tick = 0;
    Kind kind = Kind::Drop;
    float value = 0;
    bool early = false;  ///< came in the tick's input step, before its physics step
    bool operator==(const Event&) const = default;
};

struct Fruit {
    int level = 0;
    float x = 0, y = 0;
    bool operator==(const Fruit&) const = default;
};

struct Replay {
    std::string version;
    uint64_t seed = 0;
    int checkPoint = 0;  ///< 0: endless
    int screenWidth = 450, screenHeight = 800;
    float nextFruitSeconds = 0.2f;
    std::vector<int> weights;
    bool guide = false;
    Start start = Start::Fresh;
    std::vector<Event> events;
    // The recorded end.
    int ticks = 0;
    int score = 0;
    int drops = 0;
    std::vector<Fruit> pile;
    bool operator==(const Replay&) const = default;
};

/// The replay's text.
[[nodiscard]] std::string Write(const Replay& r);
/// `text` in gzip's form (what the files hold).
[[nodiscard]] std::string Compress(std::string_view text);
/// The text of a replay file's bytes: as they are, or inflated when they are gzip's (to at most
/// kMaxBytes). False with `error` for damaged or oversized compressed bytes.
bool Uncompress(std::string_view bytes, std::string& text, std::string& error);
/// Reads a replay; false with `error` saying what is wrong (the line) for anything else.
bool Read(std::string_view text, Replay& out, std::string& error);
/// Reads a replay file (text or compressed), refusing one above kMaxBytes before reading it.
bool Load(const std::filesystem::path& file, Replay& out, std::string& error);
/// "endless" or "checkpoint-N": the mode in file names.
[[nodiscard]] std::string ModeName(int checkPoint);

/// Keeps a finished game's replay in `folder`: as the newest of the last 20 ("last-<serial>.replay",
/// the oldest beyond 20 removed) and as "best-<mode>.replay" when it beats the kept one's score.
/// Written whole or not at all. False with `error` when the file could not be written.
bool Keep(const std::filesystem::path& folder, const Replay& r, std::string& error);

/// The replays folder in the data folder.
[[nodiscard]] std::filesystem::path Folder();

/// The game's recorder and player. The main game window tells it when a game begins and ends and
/// what the player did; while a replay plays it hands the inputs back at their ticks.
class Recorder {
public:
    static Recorder& Instance();

    /// A game begins in this tick: returns the seed its random draws start from (drawn anew, or
    /// the playing replay's) after reseeding the random stream with it.
    /// While a replay of a restarted game plays, the new window's own game is not the replayed one:
    /// nothing records or plays back until the restart (see RestartDue).
    uint64_t BeginGame(int checkPoint, int screenWidth, int screenHeight, float nextFruitSeconds,
                       const std::vector<int>& weights, bool guide, Start start = Start::Fresh);
    /// A replay of a restarted game plays and its window's own game waits for the restart, which
    /// the recording did at `where` in its tick.
    [[nodiscard]] bool RestartDue(Start where) const {
        return m_AwaitingRestart && m_Playing && m_Playing->start == where;
    }
    /// Ticks since the game began.
    [[nodiscard]] int Tick() const;
    /// An input of the game being played (ignored while a replay plays or no game runs).
    void Add(Kind kind, float value = 0);
    /// Once a tick: notes when game time starts or stops standing still.
    void SampleHold(bool held);
    /// The game ended: the replay, also kept as LastFinished. While a replay plays nothing is
    /// kept and `Finished` is set instead.
    Replay EndGame(int score, int drops, std::vector<Fruit> pile);
    /// The last game finished and recorded in this run, if any.
    [[nodiscard]] const std::optional<Replay>& LastFinished() const { return m_LastFinished; }
    [[nodiscard]] bool Recording() const { return m_Recording; }

    // Playing back.
    /// Plays `r` back: the next BeginGame takes its seed, and its inputs come at their ticks.
    void Play(Replay r);
    [[nodiscard]] bool Playing() const { return m_Playing.has_value(); }
    [[nodiscard]] const Replay* PlayingReplay() const { return m_Playing ? &*m_Playing : nullptr; }
    /// The inputs of the current tick that `DueDrop`, `DueAim` and `DueMove` do not give, in order:
    /// those that came in the input step (`early`) or the others.
    std::vector<Event> DueInputs(bool early);
    /// The drop of the current tick, with the dropper's x, if the replay has one.
    std::optional<float> DueDrop();
    /// Where the dropper stood when a fruit began to hang in this tick, if the replay has it.
    std::optional<float> DueAim() { return Due(Kind::Aim); }
    /// Where the dropper stood at the end of this tick, if it moved in it.
    std::optional<float> DueMove() { return Due(Kind::Move); }
    /// Once a tick, at its end: notes where the dropper stands when it moved.
    void SampleMove(float x);
    /// Whether the replay holds game time in the tick after this one (-1: no change known).
    [[nodiscard]] int HoldForTick(int tick) const;
    /// What the played-back game ended as (set by EndGame while playing).
    struct Result {
        int ticks = 0;
        int score = 0;
        int drops = 0;
        std::vector<Fruit> pile;
    };
    [[nodiscard]] const std::optional<Result>& Finished() const { return m_Finished; }

    /// Back to nothing recorded or played (the runtime's shutdown does this too).
    void Reset();

private:
    Recorder();
    std::optional<float> Due(Kind kind) const;
    std::optional<float> m_LastMove;
    bool m_Recording = false;
    bool m_AwaitingRestart = false;
    int m_StartFrame = 0;
    int m_LastHold = -1;
    Replay m_Current;
    std::optional<Replay> m_LastFinished;
    std::optional<Replay> m_Playing;
    std::size_t m_Next = 0;  // the next playing event not yet handed out
    std::optional<Result> m_Finished;
};

}  // namespace replay
