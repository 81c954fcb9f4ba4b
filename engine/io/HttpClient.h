#pragma once
// HTTP requests that never hold up the frame: one worker thread runs every transfer and the
// results come back as tasks whose continuations run on the main thread.
//
//   eng::HttpClient::Post(url, body, {"Content-Type: application/json"})
//       .Then([](const eng::HttpResponse& r) { if (r.Succeeded()) ... });
//   eng::HttpClient::Get(url).Then(...);
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/routine/Task.h"

namespace eng {

/// The outcome of one request.
struct HttpResponse {
    int status = 0;       ///< HTTP status code of the answer; 0 when no answer was received
    std::string body;     ///< the answer's body bytes, as received (also for error statuses)
    std::string error;    ///< why the transfer did not complete (connection, TLS, time-out...); empty when it did

    /// True when the transfer completed and the server answered 2xx. No redirect is followed, so
    /// a 3xx answer did not deliver what was asked.
    [[nodiscard]] bool Succeeded() const { return error.empty() && status >= 200 && status < 300; }
};

/// How requests are made. The defaults suit the game.
struct HttpSettings {
    int connectTimeoutMs = 10000;   ///< longest wait for the connection (TLS included), ms; 0: curl's own (300 s)
    int totalTimeoutMs = 30000;     ///< longest a whole request may take, ms; 0: no limit
    /// PEM file of certificate authorities trusted in addition to the system's bundle (a private or
    /// test server). Empty: the system's bundle only. An unreadable file is logged and adds nothing.
    std::string caFile;
    /// Largest answer body kept, bytes; a longer answer fails the request. 0: no limit.
    std::size_t maxResponseBytes = 4u << 20;
    /// Most bytes the answers of all requests in flight hold together while they arrive; an answer
    /// that would pass it fails its request ("answers in flight"). 0: no limit.
    std::size_t maxInFlightBytes = 8u << 20;
};

/// One request as a local handler sees it.
struct HttpRequest {
    std::string method;                ///< "POST"
    std::string url;                   ///< the whole address, as given
    std::vector<std::string> headers;  ///< each "Name: value", as given
    std::string body;
};

/// Answers requests inside this process instead of the network (an embedded service). Called on
/// the client's local thread, never on the main one; it must not throw.
using HttpLocalHandler = std::function<HttpResponse(const HttpRequest&)>;

/// Process-wide HTTP client over libcurl. Certificates and host names are always verified. Only the
/// headers a caller gives are sent, besides those HTTP itself needs (Host, Content-Length): curl's
/// own "Accept", "Expect" and default "Content-Type" are switched off. Proxies follow the usual
/// environment variables. No redirects are followed; nothing is retried.
///
/// The worker thread starts with the first request. When the runtime shuts down, requests still in
/// flight complete with the error "cancelled" (their continuations are dropped with the dispatcher's
/// queue) and the thread stops; the next request starts it again.
class HttpClient {
public:
    /// Starts a POST of `body` (any bytes) to `url` ("http://" or "https://") with `headers`, each
    /// one "Name: value". Returns at once, from any thread. The task always completes: an address
    /// that cannot be used, a refused connection or a time-out completes it with status 0 and the
    /// reason in `error`.
    static Task<HttpResponse> Post(const std::string& url, std::string body, std::vector<std::string> headers);

    /// Starts a GET of `url`, as Post does (same certificate checks, time-outs and answer cap, the
    /// same completion rules). `maxResponseBytes` above 0 caps the answer of this request below the
    /// settings' cap.
    static Task<HttpResponse> Get(const std::string& url, std::vector<std::string> headers = {},
                                  std::size_t maxResponseBytes = 0);
    /// From now on, requests to `origin` ("http://name" or "https://name", optionally with ":port";
    /// the address must go on with "/", "?" or end there) are answered by `handler` in this
    /// process: no connection is made, and the time-outs and the answer size limit do not apply.
    /// The handler runs on a thread of its own, one request at a time, in the order started.
    /// An empty handler removes the origin's; requests still waiting then complete with
    /// "cancelled", and a call under way is waited for. Every handler goes when the runtime shuts
    /// down, so one may use objects that live as long as the runtime.
    static void SetLocalHandler(const std::string& origin, HttpLocalHandler handler);

    /// Settings for requests started from now on. Back to the defaults when the runtime shuts down.
    static void SetSettings(const HttpSettings& settings);
    [[nodiscard]] static HttpSettings Settings();

    /// Requests started and not completed yet.
    [[nodiscard]] static std::size_t InFlightCount();
};

}  // namespace eng
