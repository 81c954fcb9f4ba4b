/*
 * Records a game as its seed, its settings and the player's inputs by tick, and plays such a
 * recording back. BeginGame seeds the random numbers and starts the tick count, the Sample calls
 * and Add collect inputs, and EndGame closes the record with its result. Write and Read turn a
 * record into lines of text and back, Compress and Uncompress wrap that text in gzip, and Keep and
 * Load move it to and from disk. In playback the same Recorder hands out the stored inputs through
 * the Due calls and records none, so Play has to come before the BeginGame of the game it drives.
 */
#include "game/play/Replay.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <iterator>
#include <system_error>
#include <utility>

#include <zlib.h>

#include "engine/core/Lifetime.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/io/DataDir.h"
#include "engine/io/FileWrite.h"

namespace replay {
namespace {
constexpr const char* kTag = "Replay";
// Read compares the whole first line with this, and its error message spells the same text out
// again: change both together.
constexpr std::string_view kMagic = "pomelade-replay 1";
constexpr int kKeptLast = 20;

// to_chars ignores the locale, so the decimal sign is always a point, as from_chars in ReadFloat
// expects. The shortest form of a float fits well within 32 bytes.
std::string Num(float v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back exactly
    return std::string(buf, r.ptr);
}

// Splits at spaces only; a tab stays part of its word. The words are views into the line, so they
// must not outlive the text behind it.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        // Spaces at the end of the line leave start equal to i, and no empty word is added.
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The whole word must be the number: "12x", an empty word and "+5" all fail. After a failure out
// may still have changed ("12x" leaves 12 in it), so callers must not use it then.
template <class T>
bool ReadNumber(std::string_view word, T& out) {
    const auto r = std::from_chars(word.data(), word.data() + word.size(), out);
    return r.ec == std::errc() && r.ptr == word.data() + word.size();
}

// from_chars also accepts "inf" and "nan", hence the test for a finite value.
bool ReadFloat(std::string_view word, float& out) {
    return ReadNumber(word, out) && std::isfinite(out) && std::fabs(out) < 1e7f;
}

// Expects the upper-case letter; Read raises the case before asking. Read casts an accepted letter
// straight to Kind, so this list has to match the values of that enum.
bool KnownKind(char c) { return std::string_view("DAMKRSXYCHG").find(c) != std::string_view::npos; }

// Write and Read share this one table, so a start is written and recognised by the same word.
constexpr std::pair<Start, std::string_view> kStarts[] = {{Start::Fresh, "fresh"},
                                                          {Start::RestartInInput, "restart-input"},
                                                          {Start::RestartInUpdate, "restart-update"},
                                                          {Start::RestartLate, "restart-late"}};
}  // namespace

// Part of the file name of the best game: 3 gives "checkpoint-3", 0 or less "endless".
std::string ModeName(int checkPoint) { return checkPoint > 0 ? "checkpoint-" + std::to_string(checkPoint) : "endless"; }

// The order of the parts matters to Read: the inputs must come before "end" and the pile after it.
// The version must be a single word, as Read takes exactly two words on that line.
std::string Write(const Replay& r) {
    std::string out;
    // Only an estimate; a longer text just grows the string.
    out.reserve(256 + r.events.size() * 12 + r.pile.size() * 24);
    out += kMagic;
    out += "\nversion " + r.version + "\nseed " + std::to_string(r.seed) + "\nmode ";
    out += r.checkPoint > 0 ? "checkpoint " + std::to_string(r.checkPoint) : std::string("endless");
    out += "\nscreen " + std::to_string(r.screenWidth) + " " + std::to_string(r.screenHeight);
    // The weights are joined by commas without spaces because Read takes them as one word. It
    // needs that word, so there must be at least one weight, and it accepts at most 11.
    out += "\nsettings " + Num(r.nextFruitSeconds) + " ";
    for (size_t i = 0; i < r.weights.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(r.weights[i]);
    }
    out += "\nguide " + std::string(r.guide ? "1" : "0") + "\n";
    for (const auto& [start, name] : kStarts)
        if (start == r.start) out += "start " + std::string(name) + "\n";
    for (const Event& e : r.events) {
        const char kind = static_cast<char>(e.kind);
        // The case of the letter carries the early flag: lower case for an input taken during the
        // input step, upper case for the others.
        out += "e " + std::to_string(e.tick) + " " + (e.early ? static_cast<char>(std::tolower(kind)) : kind);
        // Read has the same list of kinds with a value; a kind added to one must be added to the
        // other, or the line is refused.
        if (e.kind == Kind::Drop || e.kind == Kind::Aim || e.kind == Kind::Move || e.kind == Kind::Hold) {
            out += ' ';
            out += Num(e.value);
        }
        out += "\n";
    }
    out += "end " + std::to_string(r.ticks) + " " + std::to_string(r.score) + " " + std::to_string(r.drops) + "\n";
    for (const Fruit& f : r.pile) out += "fruit " + std::to_string(f.level) + " " + Num(f.x) + " " + Num(f.y) + "\n";
    return out;
}

// On failure out is left empty and error says why, with the line number where one applies. Numbers
// are checked against their ranges here, so the callers need not repeat that.
bool Read(std::string_view text, Replay& out, std::string& error) {
    out = {};
    if (text.size() > kMaxBytes) {
        error = "the replay is larger than " + std::to_string(kMaxBytes) + " bytes";
        return false;
    }
    int lineNo = 0;
    bool haveVersion = false, haveSeed = false, haveMode = false, haveEnd = false, haveStart = false;
    // Returns false itself, so a branch can end with "return fail(...)", and clears what was read
    // so far so that no half-read replay gets out.
    auto fail = [&](const std::string& why) {
        error = "replay line " + std::to_string(lineNo) + ": " + why;
        out = {};
        return false;
    };
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        // The last line may lack its line break; pos then lands past the end and the loop stops.
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        // Accepts a file saved with Windows line ends.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (lineNo == 1) {
            if (line != kMagic) return fail("not a replay of this game (it must begin with \"pomelade-replay 1\")");
            continue;
        }
        const std::vector<std::string_view> w = Words(line);
        // Blank lines are skipped but still counted, so the line numbers in errors match the file.
        if (w.empty()) continue;
        const std::string_view key = w[0];
        // This also refuses a second "end".
        if (haveEnd && key != "fruit") return fail("only the final pile may follow \"end\"");
        if (key == "e") {
            Event e;
            // The word count is tested first, because the tests after it read w[1] and w[2].
            if (w.size() < 3 || w.size() > 4 || !ReadNumber(w[1], e.tick) || e.tick < 0 || e.tick > kMaxTicks ||
                w[2].size() != 1 || !KnownKind(static_cast<char>(std::toupper(static_cast<unsigned char>(w[2][0])))))
                return fail("an input needs a tick from 0 to " + std::to_string(kMaxTicks) + " and a known kind");
            // The cast to unsigned char is needed: a negative char passed to these functions is
            // undefined behaviour.
            e.early = std::islower(static_cast<unsigned char>(w[2][0])) != 0;
            e.kind = static_cast<Kind>(std::toupper(static_cast<unsigned char>(w[2][0])));
            const bool valued =
                e.kind == Kind::Drop || e.kind == Kind::Aim || e.kind == Kind::Move || e.kind == Kind::Hold;
            // Exactly four words for a kind with a value, exactly three for one without; a value
            // too many is refused like a missing one.
            if (valued != (w.size() == 4) || (valued && !ReadFloat(w[3], e.value)))
                return fail("a drop, an aim and a hold need one finite value, the other inputs none");
            if (e.kind == Kind::Hold && e.value != 0 && e.value != 1) return fail("a hold is 0 or 1");
            // Several inputs may share a tick, but none may go back: playback walks the list
            // forward and stops at the first later tick.
            if (!out.events.empty() && e.tick < out.events.back().tick) return fail("the inputs go back in time");
            if (out.events.size() >= kMaxEvents) return fail("more than " + std::to_string(kMaxEvents) + " inputs");
            out.events.push_back(e);
        } else if (key == "fruit") {
            Fruit f;
            if (!haveEnd) return fail("the final pile comes after \"end\"");
            if (w.size() != 4 || !ReadNumber(w[1], f.level) || f.level < 1 || f.level > 11 || !ReadFloat(w[2], f.x) ||
                !ReadFloat(w[3], f.y))
                return fail("a fruit needs a level from 1 to 11 and a finite x and y");
            if (out.pile.size() >= kMaxFruits) return fail("more than " + std::to_string(kMaxFruits) + " fruits");
            out.pile.push_back(f);
        } else if (key == "version" && w.size() == 2 && !haveVersion) {
            // A second version line fails the test for haveVersion and ends in the last branch as
            // a repeated line; the seed, mode and start lines work the same way.
            out.version = std::string(w[1]);
            haveVersion = true;
        } else if (key == "seed" && w.size() == 2 && !haveSeed) {
            if (!ReadNumber(w[1], out.seed)) return fail("the seed must be a whole number");
            haveSeed = true;
        } else if (key == "mode" && !haveMode) {
            if (w.size() == 2 && w[1] == "endless") {
                out.checkPoint = 0;
            } else if (w.size() != 3 || w[1] != "checkpoint" || !ReadNumber(w[2], out.checkPoint) || out.checkPoint < 1 ||
                       out.checkPoint > 10000) {
                return fail("the mode is \"endless\" or \"checkpoint N\"");
            }
            haveMode = true;
        } else if (key == "screen") {
            if (w.size() != 3 || !ReadNumber(w[1], out.screenWidth) || !ReadNumber(w[2], out.screenHeight) ||
                out.screenWidth < 16 || out.screenWidth > 16384 || out.screenHeight < 16 || out.screenHeight > 16384)
                return fail("the screen is two sizes from 16 to 16384 pixels");
        } else if (key == "settings") {
            if (w.size() != 3 || !ReadFloat(w[1], out.nextFruitSeconds) || out.nextFruitSeconds < 0 ||
                out.nextFruitSeconds > 60)
                return fail("the settings are the seconds to the next fruit (0 to 60) and the weights");
            std::string_view list = w[2];
            // Takes one number a turn. "5,0,3" reads 5 and leaves "0,3", then reads 0 and leaves
            // "3"; with no comma left, the min calls stop at the end of the list. An empty entry,
            // as in "5,,3", is not a number and fails.
            while (!list.empty()) {
                const size_t comma = std::min(list.find(','), list.size());
                int v = 0;
                if (!ReadNumber(list.substr(0, comma), v) || v < 0 || v > 1000000 || out.weights.size() >= 11)
                    return fail("the weights are up to 11 whole numbers from 0");
                out.weights.push_back(v);
                list.remove_prefix(std::min(comma + 1, list.size()));
            }
        } else if (key == "guide" && w.size() == 2 && (w[1] == "0" || w[1] == "1")) {
            out.guide = w[1] == "1";
        } else if (key == "start" && !haveStart) {
            const auto* found = w.size() == 2 ? std::find_if(std::begin(kStarts), std::end(kStarts),
                                                             [&](const auto& s) { return s.second == w[1]; })
                                              : std::end(kStarts);
            if (found == std::end(kStarts))
                return fail("the start is \"fresh\", \"restart-input\", \"restart-update\" or \"restart-late\"");
            out.start = found->first;
            haveStart = true;
        } else if (key == "end" && w.size() == 4) {
            if (!ReadNumber(w[1], out.ticks) || out.ticks < 0 || out.ticks > kMaxTicks || !ReadNumber(w[2], out.score) ||
                out.score < 0 || !ReadNumber(w[3], out.drops) || out.drops < 0)
                return fail("the end is the ticks (up to " + std::to_string(kMaxTicks) + "), the score and the drops");
            // Comparing the last input is enough, since the inputs are in order and none may
            // follow this line.
            if (!out.events.empty() && out.events.back().tick > out.ticks) return fail("an input comes after the end");
            haveEnd = true;
        } else {
            return fail("unknown or repeated line \"" + std::string(key.substr(0, 40)) + "\"");
        }
    }
    if (lineNo == 0) return fail("the replay is empty");
    // The screen, settings, guide and start lines may be absent; their fields then keep the
    // defaults of Replay.
    if (!haveVersion || !haveSeed || !haveMode || !haveEnd) {
        error = "the replay lacks its version, seed, mode or end";
        out = {};
        return false;
    }
    return true;
}

// When zlib fails the text comes back uncompressed. Load copes with both forms, because Uncompress
// passes plain text through.
std::string Compress(std::string_view text) {
    z_stream z{};
    // 15 + 16: a gzip header and trailer around the deflated text.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return std::string(text);
    // deflateBound gives the room the worst case needs, so the single deflate call below can
    // finish the stream.
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 32, '\0');
    // zlib declares its input pointer without const, but deflate does not write through it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string(text);
}

bool Uncompress(std::string_view bytes, std::string& text, std::string& error) {
    // 1f 8b is the mark every gzip file starts with. A replay's text starts with the letters of
    // kMagic, so the two cannot be confused.
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0x1f || static_cast<unsigned char>(bytes[1]) != 0x8b) {
        text.assign(bytes);
        return true;
    }
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) {
        error = "the compressed replay cannot be opened (zlib)";
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    // A small file may inflate to a great deal: never past the text's own cap.
    text.assign(kMaxBytes + 1, '\0');
    z.next_out = reinterpret_cast<Bytef*>(text.data());
    // The buffer is one byte larger than the cap, so a text that is too long shows as more than
    // kMaxBytes written. A text of exactly one byte too many still succeeds here and is refused by
    // Read for its size.
    z.avail_out = static_cast<uInt>(text.size());
    const int rc = inflate(&z, Z_FINISH);
    const size_t got = z.total_out;
    inflateEnd(&z);
    // Bytes left over after the end of the gzip stream count as damage too.
    if (rc == Z_STREAM_END && z.avail_in == 0) {
        text.resize(got);
        return true;
    }
    text.clear();
    error = got > kMaxBytes ? "the compressed replay holds more than " + std::to_string(kMaxBytes) + " bytes"
                            : "the compressed replay is damaged or cut short";
    return false;
}

// out is touched only once the bytes are read and uncompressed; an earlier failure leaves it as it
// was.
bool Load(const std::filesystem::path& file, Replay& out, std::string& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = "cannot read the replay " + file.string() + ": " + ec.message();
        return false;
    }
    // Checked before the buffer is made, so a huge file costs no memory. The cap is the same for
    // the compressed file and for the text inside it.
    if (size > kMaxBytes) {
        error = "the replay " + file.string() + " is larger than " + std::to_string(kMaxBytes) + " bytes";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    // A file that became shorter since its size was taken fails this read.
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        error = "cannot read the replay " + file.string();
        return false;
    }
    std::string text;
    if (!Uncompress(bytes, text, error) || !Read(text, out, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

std::filesystem::path Folder() { return eng::DataDir::Path() / "replays"; }

// Stores the game twice over: as the newest of the last games, and as the best of its mode if it
// beats the one kept there. A failed write returns false with the reason in error.
bool Keep(const std::filesystem::path& folder, const Replay& r, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot make the replay folder " + folder.string() + ": " + ec.message();
        return false;
    }
    // The newest gets the next serial after the highest kept; the oldest beyond 20 go.
    std::vector<std::pair<long long, std::filesystem::path>> last;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        long long serial = 0;
        // 12 is the length of "last-" and ".replay" together, so at least one character is left
        // for the serial. "last-00000007.replay" has 20 characters: the 8 from position 5 are read
        // as 7. Names with anything but a number there are ignored and so never deleted.
        if (name.rfind("last-", 0) == 0 && name.size() > 12 && name.ends_with(".replay") &&
            ReadNumber(std::string_view(name).substr(5, name.size() - 12), serial))
            last.emplace_back(serial, entry.path());
    }
    // Pairs sort by serial first, as numbers, so a serial that outgrows its eight digits still
    // sorts last.
    std::sort(last.begin(), last.end());
    const long long next = last.empty() ? 1 : last.back().first + 1;
    char name[40];
    std::snprintf(name, sizeof name, "last-%08lld.replay", next);
    const std::string text = Compress(Write(r));
    if (!eng::WriteWholeFile(folder / name, text, error)) return false;
    last.emplace_back(next, folder / name);
    // Runs after the new file is written, so a failed write costs no older game. With 21 files
    // only i = 0 passes (0 + 20 < 21); adding on the left avoids a size that wraps below zero. A
    // file that cannot be removed is tried again next time.
    for (size_t i = 0; i + kKeptLast < last.size(); ++i) std::filesystem::remove(last[i].second, ec);

    const std::filesystem::path best = folder / ("best-" + ModeName(r.checkPoint) + ".replay");
    Replay kept;
    std::string keptError;
    // An equal score keeps the older game. With no best file Load is not called and keptError
    // stays empty; a best file that cannot be read sets it, and is replaced after the warning.
    if (std::filesystem::exists(best, ec) && Load(best, kept, keptError) && kept.score >= r.score) return true;
    if (!keptError.empty()) eng::Log::Warning(kTag, keptError + "; the new game takes its place");
    if (!eng::WriteWholeFile(best, text, error)) return false;
    eng::DataDir::Persist();
    return true;
}

// --- Recorder -------------------------------------------------------------------------------------

Recorder::Recorder() = default;

Recorder& Recorder::Instance() {
    // Made with new and never deleted, so it stays usable while other static objects are destroyed
    // at exit.
    static Recorder* instance = [] {
        auto* r = new Recorder();
        return r;
    }();
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        eng::Lifetime::AtShutdown([] {
            // hooked is still true during this call, so Instance does not register a second hook.
            // Clearing it afterwards lets a later use register again.
            Instance().Reset();
            hooked = false;
        });
    }
    return *instance;
}

// Drops the game under way, the last result and a loaded replay. m_LastMove is not cleared here:
// BeginGame does that before a move can be recorded.
void Recorder::Reset() {
    m_Recording = false;
    m_AwaitingRestart = false;
    m_StartFrame = 0;
    m_LastHold = -1;
    m_Current = {};
    m_LastFinished.reset();
    m_Playing.reset();
    m_Next = 0;
    m_Finished.reset();
}

// Returns the seed it has already given to eng::Random. Random numbers drawn for the game must
// come after this call, or playback would not see the same sequence.
uint64_t Recorder::BeginGame(int checkPoint, int screenWidth, int screenHeight, float nextFruitSeconds,
                             const std::vector<int>& weights, bool guide, Start start) {
    uint64_t seed = 0;
    if (m_Playing) {
        seed = m_Playing->seed;
        m_Next = 0;
        // The window's own game, before the restart the replayed game began with.
        m_AwaitingRestart = m_Playing->start != Start::Fresh && start == Start::Fresh;
        // Leaves m_Recording false, so the Due calls hand out nothing during this first game. The
        // restart calls BeginGame again with another start, and only then do the ticks and inputs
        // begin.
        if (m_AwaitingRestart) {
            eng::Random::Seed(seed);
            m_Recording = false;
            return seed;
        }
    } else {
        seed = eng::Random::NextU64() >> 16;  // 48 bits: the file keeps it as a plain number
    }
    eng::Random::Seed(seed);
    m_Current = {};
    m_Current.version = POMELADE_VERSION;
    m_Current.seed = seed;
    m_Current.checkPoint = checkPoint;
    m_Current.screenWidth = screenWidth;
    m_Current.screenHeight = screenHeight;
    m_Current.nextFruitSeconds = nextFruitSeconds;
    m_Current.weights = weights;
    m_Current.guide = guide;
    m_Current.start = start;
    // Ticks count from this frame: whatever happens in the rest of it has tick 0.
    m_StartFrame = eng::Time::frameCount();
    // -1 is neither held nor free, so the first SampleHold of a game is always recorded.
    m_LastHold = -1;
    m_LastMove.reset();
    // Set in playback as well, where it means that the replayed game runs: the Due calls require
    // it, while Add and the Sample calls refuse because m_Playing is set.
    m_Recording = true;
    return seed;
}

int Recorder::Tick() const { return eng::Time::frameCount() - m_StartFrame; }

void Recorder::Add(Kind kind, float value) {
    if (!m_Recording || m_Playing) return;
    if (m_Current.events.size() >= kMaxEvents) return;  // a game that long is not kept whole anyway
    // Hold and Move are samples of a state and are never marked early; playback reads them through
    // calls that ignore the flag.
    const bool early = eng::Time::Current().inInput && kind != Kind::Hold && kind != Kind::Move;
    m_Current.events.push_back({Tick(), kind, value, early});
}

// Records changes only: samples of free, free, held, held, free become three inputs, 0, 1 and 0.
void Recorder::SampleHold(bool held) {
    if (!m_Recording || m_Playing) return;
    const int now = held ? 1 : 0;
    if (now == m_LastHold) return;
    m_LastHold = now;
    Add(Kind::Hold, static_cast<float>(now));
}

// In playback the outcome goes to m_Finished and m_LastFinished stays untouched, so a replayed
// game never passes for a newly recorded one.
Replay Recorder::EndGame(int score, int drops, std::vector<Fruit> pile) {
    Replay r = std::move(m_Current);
    r.ticks = Tick();
    r.score = score;
    r.drops = drops;
    r.pile = std::move(pile);
    // Read refuses a longer pile, so the rest is cut off to keep the file readable.
    if (r.pile.size() > kMaxFruits) r.pile.resize(kMaxFruits);
    m_Current = {};
    // Without a game being recorded, m_LastFinished keeps the game before.
    const bool wasRecording = m_Recording;
    m_Recording = false;
    if (m_Playing) {
        m_Finished = Result{r.ticks, r.score, r.drops, r.pile};
    } else if (wasRecording) {
        m_LastFinished = r;
    }
    return r;
}

// Only loads the replay; the next BeginGame takes its seed and starts its ticks.
void Recorder::Play(Replay r) {
    m_Playing = std::move(r);
    m_Next = 0;
    m_Finished.reset();
}

// Call once per tick for each value of early: a second call with the same value returns the same
// inputs again. Drops, aims, moves and holds are left out, as they have calls of their own.
std::vector<Event> Recorder::DueInputs(bool early) {
    std::vector<Event> out;
    if (!m_Playing || !m_Recording) return out;
    const int now = Tick();
    const auto& events = m_Playing->events;
    while (m_Next < events.size() && events[m_Next].tick < now) ++m_Next;  // a tick that never ran
    // m_Next stays at the first input of this tick, because the call with the other value of early
    // and the Due calls still need them. With inputs at ticks 5, 7 and 7 and now at 7, it stops at
    // the second, and both sevens are looked at.
    for (size_t i = m_Next; i < events.size() && events[i].tick == now; ++i)
        if (events[i].kind != Kind::Drop && events[i].kind != Kind::Aim && events[i].kind != Kind::Move &&
            events[i].kind != Kind::Hold && events[i].early == early)
            out.push_back(events[i]);
    return out;
}

std::optional<float> Recorder::DueDrop() {
    if (!m_Playing || !m_Recording) return std::nullopt;
    const int now = Tick();
    const auto& events = m_Playing->events;
    // Passes over inputs of earlier ticks without moving m_Next, so it works whether or not
    // DueInputs ran first this tick. Only the first drop of a tick is returned.
    for (size_t i = m_Next; i < events.size() && events[i].tick <= now; ++i)
        if (events[i].tick == now && events[i].kind == Kind::Drop) return events[i].value;
    return std::nullopt;
}

// The same search for a kind of the caller's choice; it too gives the first match and uses nothing
// up.
std::optional<float> Recorder::Due(Kind kind) const {
    if (!m_Playing || !m_Recording) return std::nullopt;
    const int now = Tick();
    const auto& events = m_Playing->events;
    for (size_t i = m_Next; i < events.size() && events[i].tick <= now; ++i)
        if (events[i].tick == now && events[i].kind == kind) return events[i].value;
    return std::nullopt;
}

void Recorder::SampleMove(float x) {
    if (!m_Recording || m_Playing) return;
    // Compares exactly, so the smallest change is kept while a dropper at rest adds nothing.
    // BeginGame empties m_LastMove, so the first position of a game is always recorded.
    if (m_LastMove && *m_LastMove == x) return;
    m_LastMove = x;
    Add(Kind::Move, x);
}

// Searches from the start each time, so any tick may be asked for in any order. With a hold of 1
// at tick 10 and 0 at tick 25, ticks 10 to 24 give 1 and the others 0. -1 means that no replay is
// loaded.
int Recorder::HoldForTick(int tick) const {
    if (!m_Playing) return -1;
    int held = 0;
    for (const Event& e : m_Playing->events) {
        if (e.tick > tick) break;
        if (e.kind == Kind::Hold) held = e.value != 0 ? 1 : 0;
    }
    return held;
}

}  // namespace replay
