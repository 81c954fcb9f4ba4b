#pragma once
// The network transports under HttpClient's front end (HttpFront.cpp): libcurl on a worker thread
// on the desktop (HttpCurlTransport.cpp), the browser's fetch in the web build
// (HttpFetchTransport.cpp). Exactly one is built; the front end has already sent requests for a
// local handler's origin to the local transport.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/io/HttpClient.h"
#include "engine/routine/Task.h"

namespace eng::detail {

/// One request for the network, as the front end hands it on.
struct HttpOutgoing {
    bool get = false;  ///< GET (no body) instead of POST
    std::string url;
    std::string body;
    std::vector<std::string> headers;  ///< each "Name: value", as the caller gave them
    HttpSettings settings;             ///< the settings in force when it was started, caps applied
};

/// Starts `request` on this build's network transport; the task completes as HttpClient says.
Task<HttpResponse> StartOnNetwork(HttpOutgoing request);
/// Network requests started and not completed yet.
std::size_t NetworkInFlightCount();
/// The settings went back to their defaults at shutdown: the transport forgets what it noted of them.
void OnSettingsReset();

}  // namespace eng::detail
