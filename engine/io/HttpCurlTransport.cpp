// The desktop's network transport of HttpClient: libcurl, every transfer on one worker thread.
// The browser build has its own (HttpFetchTransport.cpp): the browser makes the requests.
#ifndef __EMSCRIPTEN__
#include "engine/io/HttpTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "engine/core/Lifetime.h"
#include "engine/core/Log.h"
#include "engine/io/HttpBudget.h"

namespace eng {
namespace {

// Each request becomes a heap-allocated Transfer that StartOnNetwork queues through Worker to a
// WorkerRun. The run's loop thread takes the queue, sets up a curl easy handle per transfer,
// drives them together on one multi handle and completes their tasks. Calling threads touch only
// the queue and the stop flags, under a mutex, and wake the loop with curl_multi_wakeup. Body
// bytes arrive through OnBodyData, which charges the shared answer budget before growing its
// buffer. At shutdown Stop ends the run, and a later request starts a new one.
constexpr const char* kTag = "HttpClient";
constexpr int kPollMs = 1000;  // the wake-up call ends a poll early; this only bounds an idle wait

std::mutex g_reportedMutex;
std::set<std::string> g_caFilesReported;  ///< unreadable CA files logged this run (g_reportedMutex)
// Raised before a transfer is submitted and lowered in Complete, from whichever thread completes
// it.
std::atomic<std::size_t> g_inFlight{0};

// Curl keeps raw pointers into this object (the body, the error buffer, the object itself as
// callback data), so it must stay at one address until its handle is cleaned up. It is therefore
// not copyable and is passed around by unique_ptr.
struct Transfer {
    bool get = false;  // GET (no body) instead of POST
    std::string url;
    std::string body;
    std::vector<std::string> headers;
    HttpSettings settings;
    TaskSource<HttpResponse> source;

    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string received;
    std::size_t budgeted = 0;  // taken from HttpAnswerBudget for `received`'s room
    bool tooLarge = false;
    bool overBudget = false;
    char errorText[CURL_ERROR_SIZE] = {};

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    // Zeroing the amount lets this run twice: Finished calls it first, and the destructor's call
    // then gives back 0.
    void ReleaseBudget() {
        HttpAnswerBudget::Give(budgeted);
        budgeted = 0;
    }
    // The easy handle must have left the multi handle before this runs. The header list is freed
    // after the handle that refers to it.
    ~Transfer() {
        ReleaseBudget();
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headerList);
    }
};

void Complete(Transfer& t, HttpResponse response) {
    // The count drops only when SetResult reports true, so a result that is not accepted does not
    // lower it.
    if (t.source.SetResult(std::move(response))) --g_inFlight;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char above 127 may have. "CONTENT-TYPE: a" matches the prefix "content-type:".
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// An empty file reads as success with an empty `out`, which is why TrustBundle tests for emptiness
// separately.
bool ReadWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

size_t OnBodyData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    const size_t limit = t->settings.maxResponseBytes;
    const size_t needed = t->received.size() + length;
    // An answer of exactly the limit still passes; the first byte beyond it stops the transfer.
    // The flag lets Finished tell this case from other write errors.
    if (limit != 0 && needed > limit) {
        t->tooLarge = true;
        return 0;  // anything but `length` makes curl abort the transfer
    }
    if (needed > t->received.capacity()) {
        // The room is grown here, not by append's doubling, so the budget knows what is held:
        // the announced length at once when there is one, else twice the room, within the cap.
        curl_off_t announced = -1;
        curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        // With 16000 bytes held in a full buffer of 16000 and 1000 more arriving, `needed` is
        // 17000 and the room becomes 32000. If 100000 bytes were announced, the room is 100000 and
        // later chunks fit without coming here again. A limit of 20000 cuts either to 20000, still
        // enough because `needed` was checked against the limit above.
        size_t room = std::max(needed, t->received.capacity() * 2);
        if (announced > 0 && static_cast<std::uint64_t>(announced) >= needed) room = static_cast<size_t>(announced);
        if (limit != 0) room = std::min(room, limit);
        const size_t more = room - t->budgeted;
        // The budget is charged only for the growth, and before the memory is reserved, so a
        // refusal allocates nothing. In the example, growing from 16000 to 32000 takes 16000 more.
        if (room > t->budgeted && !HttpAnswerBudget::Take(more, t->settings.maxInFlightBytes)) {
            t->overBudget = true;
            return 0;
        }
        if (room > t->budgeted) t->budgeted = room;
        t->received.reserve(room);
    }
    t->received.append(data, length);
    return length;
}

/// The trust store of one request: the system's bundle followed by the extra CA file. Empty when
/// no extra file is set or it can't be read (then curl's own defaults apply).
std::string TrustBundle(const std::string& caFile) {
    if (caFile.empty()) return {};
    std::string extra;
    if (!ReadWholeFile(caFile, extra) || extra.empty()) {
        // Said once per run and file: every request would repeat it otherwise.
        std::lock_guard lock(g_reportedMutex);
        if (g_caFilesReported.insert(caFile).second)
            Log::Error(kTag, StrFormat("cannot read the CA file \"{0}\"; only the system's authorities are trusted", caFile));
        return {};
    }
    std::string bundle;
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (info && info->cainfo) ReadWholeFile(info->cainfo, bundle);
    // Keeps the first certificate of the extra file on its own line when the system's bundle does
    // not end in a line break.
    bundle += '\n';
    bundle += extra;
    return bundle;
}

/// Prepares the curl handle of `t`. False (with the reason in `error`) when the request can't be made.
bool Prepare(Transfer& t, std::string& error) {
    // A line break inside a header would let one entry add further header lines to the request, so
    // the whole request is refused.
    for (const std::string& h : t.headers) {
        if (h.find_first_of("\r\n") != std::string::npos) {
            error = "a request header contains a line break";
            return false;
        }
    }
    t.easy = curl_easy_init();
    if (!t.easy) {
        error = "curl_easy_init failed";
        return false;
    }
    bool hasContentType = false;
    for (const std::string& h : t.headers) {
        if (StartsWithNoCase(h, "content-type:")) hasContentType = true;
        t.headerList = curl_slist_append(t.headerList, h.c_str());
    }
    // An empty value removes a header curl would add by itself.
    t.headerList = curl_slist_append(t.headerList, "Accept:");
    t.headerList = curl_slist_append(t.headerList, "Expect:");
    if (!hasContentType) t.headerList = curl_slist_append(t.headerList, "Content-Type:");

    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    if (t.get) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // Curl does not copy these bytes; it reads them from the Transfer while sending. The
        // explicit size lets the body contain zero bytes.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.body.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBodyData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);  // signals would hit whichever thread; we are not the main one
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Negative settings count as 0, which means curl's default here and no limit for the total
    // time below.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(0, t.settings.connectTimeoutMs)));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(0, t.settings.totalTimeoutMs)));

    const std::string bundle = TrustBundle(t.settings.caFile);
    if (!bundle.empty()) {
        // CURL_BLOB_COPY makes curl take its own copy, since `bundle` is gone when this function
        // returns. The blob replaces curl's default CA file, hence the system's bundle being part
        // of it.
        curl_blob blob{const_cast<char*>(bundle.data()), bundle.size(), CURL_BLOB_COPY};
        if (curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob) != CURLE_OK)
            Log::Error(kTag, "this curl cannot take a CA bundle from memory; the CA file is not used");
    }
    return true;
}

HttpResponse Finished(Transfer& t, CURLcode result) {
    HttpResponse r;
    long code = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
    // The status is kept even when the transfer failed: an answer cut off midway can carry 200
    // together with an error, so callers need both.
    r.status = static_cast<int>(code);
    if (result != CURLE_OK) {
        // Our own flags are looked at first, because curl knows these aborts only as a failed
        // write.
        if (t.tooLarge) r.error = StrFormat("the answer is larger than {0} bytes", t.settings.maxResponseBytes);
        else if (t.overBudget)
            r.error = StrFormat("the answers in flight would hold more than {0} bytes", t.settings.maxInFlightBytes);
        else if (t.errorText[0] != '\0') r.error = t.errorText;
        else r.error = curl_easy_strerror(result);
    }
    // Half an answer cut for its size is of no use to anyone.
    if (t.tooLarge || t.overBudget) {
        // Swapping with an empty string frees the memory at once, where clear() may keep the
        // capacity.
        std::string().swap(t.received);
    } else {
        r.body = std::move(t.received);
    }
    // From here the body belongs to the response, and the budget covers only answers still
    // arriving.
    t.ReleaseBudget();
    return r;
}

/// One run of the worker thread, from its first request to the runtime's shutdown.
struct WorkerRun {
    // Guards `queue`, `stop` and `completeOnStop`. The multi handle is driven by the loop thread
    // alone; other threads only call curl_multi_wakeup on it, which curl allows.
    std::mutex mutex;
    std::vector<std::unique_ptr<Transfer>> queue;
    bool stop = false;
    bool completeOnStop = true;
    CURLM* multi = nullptr;
    std::thread thread;

    ~WorkerRun() {
        if (multi) curl_multi_cleanup(multi);
    }

    void Loop() {
        std::vector<std::unique_ptr<Transfer>> active;
        for (;;) {
            std::vector<std::unique_ptr<Transfer>> incoming;
            bool stopping = false;
            bool complete = true;
            {
                std::lock_guard lock(mutex);
                stopping = stop;
                complete = completeOnStop;
                // Taking the whole queue at once keeps the lock short, so Submit does not wait
                // while requests are prepared and CA files read.
                incoming.swap(queue);
            }
            if (stopping) {
                // Handles must leave the multi handle before `active` is destroyed and cleans them
                // up. The incoming ones were never added.
                for (auto& t : active) curl_multi_remove_handle(multi, t->easy);
                if (complete) {
                    for (auto& t : active) Complete(*t, HttpResponse{0, {}, "cancelled"});
                    for (auto& t : incoming) Complete(*t, HttpResponse{0, {}, "cancelled"});
                }
                return;
            }
            for (auto& t : incoming) {
                std::string error;
                if (!Prepare(*t, error)) {
                    Complete(*t, HttpResponse{0, {}, error});
                    continue;
                }
                if (const CURLMcode mc = curl_multi_add_handle(multi, t->easy); mc != CURLM_OK) {
                    Complete(*t, HttpResponse{0, {}, curl_multi_strerror(mc)});
                    continue;
                }
                active.push_back(std::move(t));
            }

            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                CURL* easy = msg->easy_handle;
                // Copied out now, because `msg` is no longer valid once the handle is removed from
                // the multi handle below.
                const CURLcode result = msg->data.result;
                auto it = std::find_if(active.begin(), active.end(), [easy](const auto& t) { return t->easy == easy; });
                if (it == active.end()) continue;
                std::unique_ptr<Transfer> t = std::move(*it);
                active.erase(it);
                HttpResponse response = Finished(*t, result);
                curl_multi_remove_handle(multi, easy);
                Complete(*t, std::move(response));
            }
            // A wake-up sent since the queue was taken is not lost: it makes this poll return at
            // once.
            curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
        }
    }
};

class Worker {
public:
    static Worker& Get() {
        static Worker worker;
        return worker;
    }

    ~Worker() { Stop(false); }  // process exit: the dispatcher may be gone, so nothing completes

    // Holding m_Mutex throughout keeps Stop from detaching the run between the check and the push.
    // The locks nest in this order only: m_Mutex, then the run's.
    void Submit(std::unique_ptr<Transfer> t) {
        std::lock_guard lock(m_Mutex);
        if (!m_Run && !StartRun()) {
            Complete(*t, HttpResponse{0, {}, "the HTTP client could not start"});
            return;
        }
        std::lock_guard runLock(m_Run->mutex);
        m_Run->queue.push_back(std::move(t));
        curl_multi_wakeup(m_Run->multi);
    }

    void Stop(bool completeRequests) {
        std::shared_ptr<WorkerRun> run;
        {
            std::lock_guard lock(m_Mutex);
            // Detaching the run first makes a second Stop a no-op and lets a new request start a
            // fresh run. The join below holds no lock, as the loop needs the run's mutex to see
            // `stop`.
            run = std::move(m_Run);
            m_Run.reset();
        }
        if (!run) return;
        {
            std::lock_guard runLock(run->mutex);
            run->stop = true;
            run->completeOnStop = completeRequests;
            curl_multi_wakeup(run->multi);
        }
        if (run->thread.joinable()) run->thread.join();
    }

private:
    Worker() = default;

    // Call with m_Mutex held. Curl's global set-up is tried once per process, and a failure then
    // fails later starts too.
    bool StartRun() {
        static std::once_flag globalInit;
        static bool globalOk = false;
        std::call_once(globalInit, [] { globalOk = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
        if (!globalOk) {
            Log::Error(kTag, "curl_global_init failed");
            return false;
        }
        auto run = std::make_shared<WorkerRun>();
        run->multi = curl_multi_init();
        if (!run->multi) {
            Log::Error(kTag, "curl_multi_init failed");
            return false;
        }
        // The thread's own shared_ptr keeps the run alive for as long as Loop executes.
        run->thread = std::thread([run] { run->Loop(); });
        m_Run = std::move(run);
        // Registered anew for each run, since Stop leaves no run behind.
        Lifetime::AtShutdown([] { Worker::Get().Stop(true); });
        return true;
    }

    std::mutex m_Mutex;
    std::shared_ptr<WorkerRun> m_Run;
};

}  // namespace

namespace detail {

Task<HttpResponse> StartOnNetwork(HttpOutgoing request) {
    auto t = std::make_unique<Transfer>();
    t->get = request.get;
    t->url = std::move(request.url);
    t->body = std::move(request.body);
    t->headers = std::move(request.headers);
    t->settings = std::move(request.settings);
    // The task is taken before Submit, after which the worker may already have completed and freed
    // the transfer.
    Task<HttpResponse> task = t->source.GetTask();
    // Counted before Submit, so a quick completion cannot lower the count below zero.
    ++g_inFlight;
    Worker::Get().Submit(std::move(t));
    return task;
}

std::size_t NetworkInFlightCount() { return g_inFlight.load(); }

void OnSettingsReset() {
    std::lock_guard lock(g_reportedMutex);
    g_caFilesReported.clear();
}

}  // namespace detail
}  // namespace eng
#endif  // __EMSCRIPTEN__
