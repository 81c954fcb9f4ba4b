/*
 * Writes events as one JSON text per line to a size-limited local file, to an outbox file that is
 * posted in batches to a collector, and to an optional mirror stream. The outbox is a queue on
 * disk: Record appends a line and may start a post, and sent lines leave the front of the file
 * only after the collector has answered with success, so an event can arrive more than once. The
 * counters in State follow that file and must change with it. Both files have a torn last line cut
 * off before an append.
 */
#include "game/services/EventLog.h"

#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/io/DataDir.h"
#include "engine/io/HttpClient.h"

namespace {
constexpr const char* kTag = "EventLog";

// No indent means one line per event; line breaks inside texts are escaped, which is what lets the
// files be read back with getline.
std::string Dump(const EventLine& line) {
    // Replacement of broken UTF-8 keeps one odd text from losing the whole line.
    return line.dump(-1, ' ', false, EventLine::error_handler_t::replace);
}

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

/// Replaces `file` with `lines` through a temporary file, so a crash leaves the old or the new one.
bool WriteLines(const std::filesystem::path& file, const std::vector<std::string>& lines, std::size_t from) {
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        // The inner scope closes the stream before the rename below, as some systems refuse to
        // rename an open file.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        for (std::size_t i = from; i < lines.size(); ++i) out << lines[i] << '\n';
        out.flush();
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    return !ec;
}
/// Cuts a torn last line (a write the disk took half of) back to the end of the last whole one,
/// so the next line starts a line of its own instead of joining the fragment and being lost.
void RepairTornTail(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return;
    std::streamoff end = in.tellg();
    if (end <= 0) return;
    char last = 0;
    in.seekg(end - 1);
    if (!in.get(last) || last == '\n') return;
    std::streamoff keep = 0;
    char chunk[4096];
    // Searches backwards in 4096-byte steps for the last line break. In a 10000-byte file the
    // reads cover 5904 to 10000, 1808 to 5904, then 0 to 1808, stopping at the first hit. With no
    // line break at all, keep stays 0 and the whole file is emptied.
    for (std::streamoff stop = end; stop > 0 && keep == 0;) {
        const std::streamoff start = stop > static_cast<std::streamoff>(sizeof chunk) ? stop - sizeof chunk : 0;
        in.seekg(start);
        if (!in.read(chunk, stop - start)) return;
        for (std::streamoff i = stop - start; i > 0; --i)
            if (chunk[i - 1] == '\n') {
                keep = start + i;
                break;
            }
        stop = start;
    }
    in.close();
    std::error_code ec;
    std::filesystem::resize_file(file, static_cast<std::uintmax_t>(keep), ec);
    // A torn line is what a full disk leaves, and the full disk has been told.
    if (ec) {
        eng::Log::Info(kTag, eng::StrFormat("{0} ends in a torn line that cannot be cut off: {1}", file.string(),
                                            ec.message()));
    } else {
        eng::Log::Info(kTag, eng::StrFormat("{0} ended in a torn line ({1} bytes); it was cut off", file.string(),
                                            end - keep));
    }
}
}  // namespace

// --- local file -------------------------------------------------------------------------------

LocalEventFile::LocalEventFile(std::filesystem::path file, std::size_t maxBytes)
    : m_File(std::move(file)), m_MaxBytes(maxBytes) {}

// "events.jsonl" becomes "events.1.jsonl". There is one such name, so each rotation replaces the
// file of the one before.
std::filesystem::path LocalEventFile::RotatedFile() const {
    std::filesystem::path rotated = m_File;
    rotated.replace_extension();
    rotated += ".1";
    rotated += m_File.extension();
    return rotated;
}

void LocalEventFile::Record(const EventLine& line) {
    try {
        std::error_code ec;
        if (m_File.has_parent_path()) std::filesystem::create_directories(m_File.parent_path(), ec);
        const std::string text = Dump(line) + '\n';
        const auto size = std::filesystem::file_size(m_File, ec);
        // Rotates before the write that would pass the limit: with a limit of 1000, a file of 950
        // bytes and a line of 60 start a new file. A limit of 0 turns this off, and an empty file
        // is not rotated, so a single line longer than the limit is still written.
        if (!ec && m_MaxBytes > 0 && size > 0 && size + text.size() > m_MaxBytes) {
            std::filesystem::rename(m_File, RotatedFile(), ec);
            if (ec) std::filesystem::remove(m_File, ec);  // still within the limit: start again
        }
        RepairTornTail(m_File);
        std::ofstream out(m_File, std::ios::binary | std::ios::app);
        out << text;
        out.flush();
        if (!out) throw std::runtime_error("the write failed");
        m_Reported = false;
    } catch (const std::exception& e) {
        if (!m_Reported) {
            const std::string problem = eng::StrFormat("events cannot be written to {0}: {1}", m_File.string(), e.what());
            eng::DataDir::LogWriteProblem(kTag, m_File, problem);
        }
        m_Reported = true;
    }
}

// --- collector --------------------------------------------------------------------------------

struct HttpEventBatches::State {
    std::string url;
    std::filesystem::path outbox;
    std::size_t batchSize;
    std::size_t maxBytes;
    double retrySeconds;
    std::size_t waiting = 0;   // lines in the outbox
    std::size_t bytes = 0;     // its size
    std::size_t sending = 0;   // lines of the batch on its way (the outbox's first ones)
    // One post at a time: the batch is known only as a count of lines at the outbox's front, so a
    // second one would overlap the first.
    bool inFlight = false;
    bool failing = false;
    std::chrono::steady_clock::time_point retryAt{};
    bool reportedWrite = false;

    void Load() {
        const std::vector<std::string> lines = ReadLines(outbox);
        waiting = lines.size();
        bytes = 0;
        for (const auto& l : lines) bytes += l.size() + 1;
    }

    void Append(const std::string& text) {
        try {
            std::error_code ec;
            if (outbox.has_parent_path()) std::filesystem::create_directories(outbox.parent_path(), ec);
            RepairTornTail(outbox);
            std::ofstream out(outbox, std::ios::binary | std::ios::app);
            out << text << '\n';
            out.flush();
            if (!out) throw std::runtime_error("the write failed");
            ++waiting;
            bytes += text.size() + 1;
            reportedWrite = false;
        } catch (const std::exception& e) {
            if (!reportedWrite) {
                const std::string line = eng::StrFormat("events cannot be kept in {0}: {1}", outbox.string(), e.what());
                eng::DataDir::LogWriteProblem(kTag, outbox, line);
            }
            reportedWrite = true;
        }
        if (maxBytes > 0 && bytes > maxBytes) Trim();
    }

    /// Drops the oldest lines until the outbox is back to half its limit.
    void Trim() {
        std::vector<std::string> lines = ReadLines(outbox);
        std::size_t size = 0;
        for (const auto& l : lines) size += l.size() + 1;
        // Going down to half the limit leaves room, so the next lines do not each rewrite the
        // file. With a limit of 1000 and ten lines of 101 bytes, six go and 404 bytes stay.
        std::size_t drop = 0;
        while (drop < lines.size() && size > maxBytes / 2) size -= lines[drop++].size() + 1;
        if (drop == 0 || !WriteLines(outbox, lines, drop)) return;
        eng::Log::Warning(kTag, eng::StrFormat("the collector has not taken the events for a while: the {0} oldest "
                                               "waiting ones are dropped", drop));
        waiting = lines.size() - drop;
        bytes = size;
        // Dropped lines may belong to the batch on its way. With 8 sending and 6 dropped, 2 remain
        // for Remove to take on success; with 4 sending, none.
        sending = sending > drop ? sending - drop : 0;
    }

    // Lines appended while the batch was on its way sit behind it, so cutting from the front
    // leaves them; Load then counts afresh.
    void Remove(std::size_t count) {
        std::vector<std::string> lines = ReadLines(outbox);
        count = std::min(count, lines.size());
        if (!WriteLines(outbox, lines, count)) {
            eng::Log::Error(kTag, "the outbox of the collector cannot be rewritten; its lines may be sent again");
            return;
        }
        Load();
    }

    // Static with a shared pointer so that the reply can hold a weak one. No timer starts a retry:
    // it comes with the next Record or Flush once the wait is over. `force` lifts only the batch
    // size, not the wait or the limit of one post.
    static void Send(const std::shared_ptr<State>& self, bool force) {
        if (self->inFlight || self->waiting == 0) return;
        if (!force && self->waiting < self->batchSize) return;
        if (self->failing && std::chrono::steady_clock::now() < self->retryAt) return;
        std::vector<std::string> lines = ReadLines(self->outbox);
        EventLine events = EventLine::array();
        std::size_t taken = 0;
        for (const auto& l : lines) {
            // Takes up to four batches' worth so a backlog drains faster: with a batch size of 10,
            // at most 40 lines in one post.
            if (taken >= std::max<std::size_t>(self->batchSize, 1) * 4) break;
            ++taken;
            EventLine parsed = EventLine::parse(l, nullptr, false);
            if (!parsed.is_discarded()) events.push_back(std::move(parsed));  // a torn line goes with its batch
        }
        if (taken == 0) {
            // The file is empty or gone though the counter said otherwise; the counter follows the
            // file.
            self->waiting = 0;
            return;
        }
        self->inFlight = true;
        self->sending = taken;
        EventLine body = {{"events", std::move(events)}};
        // Once the owning HttpEventBatches is destroyed, a late reply finds no State and returns;
        // the batch stays in the outbox for the next Load.
        std::weak_ptr<State> weak = self;
        eng::HttpClient::Post(self->url, Dump(body), {"Content-Type: application/json"})
            .Then([weak](const eng::HttpResponse& r) {
                const std::shared_ptr<State> s = weak.lock();
                if (!s) return;
                s->inFlight = false;
                if (r.Succeeded()) {
                    // Uses the field, not the count taken at sending time, because Trim may have
                    // lowered it meanwhile.
                    s->Remove(s->sending);
                    s->sending = 0;
                    if (s->failing) eng::Log::Info(kTag, "the event collector takes events again");
                    s->failing = false;
                    Send(s, false);
                    return;
                }
                // The lines stay in the outbox and only the claim on them is given up, so the next
                // post starts with them again.
                s->sending = 0;
                if (!s->failing)
                    eng::Log::Warning(kTag, eng::StrFormat("the event collector did not take a batch ({0}); the events wait "
                                                           "in {1}", r.error.empty() ? "status " + std::to_string(r.status) : r.error,
                                                           s->outbox.string()));
                s->failing = true;
                s->retryAt = std::chrono::steady_clock::now() +
                             std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(s->retrySeconds));
            });
    }
};

HttpEventBatches::HttpEventBatches(std::string url, std::filesystem::path outbox, std::size_t batchSize,
                                   std::size_t maxBytes, double retrySeconds)
    : m_State(std::make_shared<State>()) {
    m_State->url = std::move(url);
    m_State->outbox = std::move(outbox);
    m_State->batchSize = std::max<std::size_t>(batchSize, 1);
    m_State->maxBytes = maxBytes;
    m_State->retrySeconds = retrySeconds;
    m_State->Load();
}

// Appending comes first because Send reads its lines from the outbox, not from this call.
void HttpEventBatches::Record(const EventLine& line) {
    m_State->Append(Dump(line));
    State::Send(m_State, false);
}

void HttpEventBatches::Flush() { State::Send(m_State, true); }
std::size_t HttpEventBatches::Waiting() const { return m_State->waiting; }
bool HttpEventBatches::Sending() const { return m_State->inFlight; }

// --- mirror -----------------------------------------------------------------------------------

namespace {
std::mutex g_mirrorMutex;
std::FILE* g_mirror = nullptr;
// False for stdout, which Close flushes but must not close.
bool g_mirrorOwned = false;
}  // namespace

bool EventMirror::Open(const std::string& target) {
    // Called before the lock is taken: Close locks the same mutex, which is not recursive.
    Close();
    std::lock_guard lock(g_mirrorMutex);
    if (target == "-") {
        g_mirror = stdout;
        g_mirrorOwned = false;
        return true;
    }
    g_mirror = std::fopen(target.c_str(), "ab");
    g_mirrorOwned = g_mirror != nullptr;
    return g_mirror != nullptr;
}

void EventMirror::Close() {
    std::lock_guard lock(g_mirrorMutex);
    if (g_mirror && g_mirrorOwned) std::fclose(g_mirror);
    else if (g_mirror) std::fflush(g_mirror);
    g_mirror = nullptr;
    g_mirrorOwned = false;
}

void EventMirror::Write(const EventLine& line) {
    std::lock_guard lock(g_mirrorMutex);
    if (!g_mirror) return;
    const std::string text = Dump(line) + '\n';
    std::fwrite(text.data(), 1, text.size(), g_mirror);
    // Flushed after each line so that whoever reads the stream sees the event at once.
    std::fflush(g_mirror);
}

bool EventMirror::IsOpen() {
    std::lock_guard lock(g_mirrorMutex);
    return g_mirror != nullptr;
}
