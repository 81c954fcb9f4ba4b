// The browser build's transport of the HTTP client: the browser's own requests (Emscripten's
// fetch API), run from the main thread without blocking it. The same requests as the desktop's
// libcurl transport: the caller's headers only, the same body bytes, the whole-request time-out,
// the answer cap. The browser verifies certificates with its own trust store (the CA file setting
// has no meaning here) and follows redirects by itself, which a page cannot switch off.
#ifdef __EMSCRIPTEN__
#include "engine/io/HttpTransport.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "engine/core/Lifetime.h"
#include "engine/core/Log.h"  // StrFormat

namespace eng {
namespace {

std::atomic<std::size_t> g_inFlight{0};

struct Transfer {
    bool get = false;
    std::string url;
    std::string body;
    std::vector<std::string> headers;
    HttpSettings settings;
    TaskSource<HttpResponse> source;

    std::vector<std::string> headerStrings;   ///< names and values, kept alive for the request
    std::vector<const char*> headerPointers;  ///< {name, value, ..., nullptr}
    emscripten_fetch_t* fetch = nullptr;
    double started = 0;
    bool tooLarge = false;
    bool closing = false;
    bool done = false;
};

/// Requests in flight by their fetch handle's owner; the shutdown hook cancels what is left.
std::unordered_map<Transfer*, std::unique_ptr<Transfer>>& Active() {
    static std::unordered_map<Transfer*, std::unique_ptr<Transfer>> active;
    return active;
}
bool g_shutdownArmed = false;

void Complete(Transfer& t, HttpResponse response) {
    if (t.done) return;
    t.done = true;
    if (t.source.SetResult(std::move(response))) --g_inFlight;
}

/// Stops the browser's request (closing the handle alone would leave it running, and its end
/// would write into the freed handle) and frees the handle.
void Close(Transfer* t) {
    if (!t->fetch || t->closing) return;
    t->closing = true;
    if (t->fetch->readyState != 4) {
        EM_ASM({
            if (typeof Fetch !== "undefined" && Fetch.xhrs && Fetch.xhrs[$0 - 1]) Fetch.xhrs[$0 - 1].abort();
        }, t->fetch->id);
    }
    emscripten_fetch_close(t->fetch);
}

/// Closes the browser's request and forgets the transfer (after its completion).
void Finish(Transfer* t) {
    Close(t);
    t->fetch = nullptr;
    Active().erase(t);
}

std::string Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

HttpResponse Outcome(Transfer& t, emscripten_fetch_t* f, bool answered) {
    HttpResponse r;
    r.status = answered ? f->status : 0;
    const std::uint64_t size = f->numBytes;
    const std::size_t limit = t.settings.maxResponseBytes;
    if (t.tooLarge || (limit != 0 && size > limit)) {
        r.status = answered ? f->status : 0;
        r.error = StrFormat("the answer is larger than {0} bytes", limit);
        return r;
    }
    if (f->data && size > 0) r.body.assign(f->data, static_cast<std::size_t>(size));
    if (!answered) {
        const double elapsed = emscripten_get_now() - t.started;
        if (t.settings.totalTimeoutMs > 0 && elapsed + 50 >= t.settings.totalTimeoutMs)
            r.error = StrFormat("timed out after {0} ms", t.settings.totalTimeoutMs);
        else
            r.error = "the browser could not make the request (no connection, a refused certificate, or the "
                      "server's cross-origin rules)";
        r.body.clear();
    }
    return r;
}

void OnSuccess(emscripten_fetch_t* f) {
    auto* t = static_cast<Transfer*>(f->userData);
    Complete(*t, Outcome(*t, f, true));
    Finish(t);
}

void OnError(emscripten_fetch_t* f) {
    auto* t = static_cast<Transfer*>(f->userData);
    // An answer with an error status still is an answer (status and body kept, as on the desktop);
    // no status means the transfer itself failed.
    const bool answered = f->status != 0 && f->readyState == 4 && !t->closing;
    Complete(*t, Outcome(*t, f, answered));
    if (!t->closing) Finish(t);
}

void OnProgress(emscripten_fetch_t* f) {
    auto* t = static_cast<Transfer*>(f->userData);
    const std::size_t limit = t->settings.maxResponseBytes;
    const std::uint64_t received = f->dataOffset + f->numBytes;
    if (limit == 0 || received <= limit || t->closing) return;
    // The request completes now; the browser reads the rest of the answer, which is dropped when
    // it ends (stopping it from inside its own progress event leaves the page stuck).
    t->tooLarge = true;
    HttpResponse r;
    r.status = f->status;
    r.error = StrFormat("the answer is larger than {0} bytes", limit);
    Complete(*t, std::move(r));
}

void Start(std::unique_ptr<Transfer> owned) {
    Transfer* t = owned.get();
    const bool http = StartsWithNoCase(t->url, "http://") || StartsWithNoCase(t->url, "https://");
    if (!http) {
        Complete(*t, HttpResponse{0, {}, StrFormat("unsupported address \"{0}\": only http:// and https:// are used", t->url)});
        return;
    }
    for (const std::string& h : t->headers) {
        if (h.find_first_of("\r\n") != std::string::npos) {
            Complete(*t, HttpResponse{0, {}, "a request header contains a line break"});
            return;
        }
        const size_t colon = h.find(':');
        if (colon == std::string::npos || colon == 0) {
            Complete(*t, HttpResponse{0, {}, StrFormat("a request header is not \"Name: value\": \"{0}\"", h)});
            return;
        }
        t->headerStrings.push_back(Trim(std::string_view(h).substr(0, colon)));
        t->headerStrings.push_back(Trim(std::string_view(h).substr(colon + 1)));
    }
    for (const std::string& s : t->headerStrings) t->headerPointers.push_back(s.c_str());
    t->headerPointers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, t->get ? "GET" : "POST");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(0, t->settings.totalTimeoutMs));
    attr.requestHeaders = t->headerPointers.data();
    if (!t->get) {
        attr.requestData = t->body.data();
        attr.requestDataSize = t->body.size();
    }
    attr.userData = t;
    attr.onsuccess = OnSuccess;
    attr.onerror = OnError;
    attr.onprogress = OnProgress;
    if (!g_shutdownArmed) {
        g_shutdownArmed = true;
        Lifetime::AtShutdown([] {
            g_shutdownArmed = false;
            auto active = std::move(Active());
            Active().clear();
            for (auto& [raw, transfer] : active) {
                Complete(*transfer, HttpResponse{0, {}, "cancelled"});
                Close(transfer.get());
            }
        });
    }
    Active().emplace(t, std::move(owned));
    t->started = emscripten_get_now();
    t->fetch = emscripten_fetch(&attr, t->url.c_str());
    if (!t->fetch) {
        Complete(*t, HttpResponse{0, {}, "the browser refused to start the request"});
        Active().erase(t);
    }
}

}  // namespace

namespace detail {

Task<HttpResponse> StartOnNetwork(HttpOutgoing request) {
    auto t = std::make_unique<Transfer>();
    t->get = request.get;
    t->url = std::move(request.url);
    t->body = std::move(request.body);
    t->headers = std::move(request.headers);
    t->settings = std::move(request.settings);
    Task<HttpResponse> task = t->source.GetTask();
    ++g_inFlight;
    Start(std::move(t));
    return task;
}

std::size_t NetworkInFlightCount() { return g_inFlight.load(); }

void OnSettingsReset() {}

}  // namespace detail
}  // namespace eng
#endif  // __EMSCRIPTEN__
