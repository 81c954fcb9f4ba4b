// HttpClient's front end, the same in every build: requests for a local handler's origin go to the
// local transport, the others to this build's network transport; the settings live here.
#include <mutex>
#include <utility>

#include "engine/core/Lifetime.h"
#include "engine/io/HttpClient.h"
#include "engine/io/HttpLocalTransport.h"
#include "engine/io/HttpTransport.h"

namespace eng {
namespace {

// Post and Get first offer a request to the local transport and otherwise pack it, with a copy of
// the current settings, for the network transport. Later SetSettings calls therefore do not affect
// requests already started. The settings are shared between threads under one mutex.
std::mutex g_settingsMutex;
HttpSettings g_settings;
bool g_settingsResetArmed = false;

}  // namespace

Task<HttpResponse> HttpClient::Post(const std::string& url, std::string body, std::vector<std::string> headers) {
    // `body` and `headers` are moved from only if a handler takes the request, so they are still
    // whole for the network path below.
    if (auto local = detail::StartLocally("POST", url, body, headers)) return *std::move(local);
    detail::HttpOutgoing request;
    request.url = url;
    request.body = std::move(body);
    request.headers = std::move(headers);
    request.settings = Settings();
    return detail::StartOnNetwork(std::move(request));
}

Task<HttpResponse> HttpClient::Get(const std::string& url, std::vector<std::string> headers, std::size_t maxResponseBytes) {
    std::string noBody;
    if (auto local = detail::StartLocally("GET", url, noBody, headers)) return *std::move(local);
    detail::HttpOutgoing request;
    request.get = true;
    request.url = url;
    request.headers = std::move(headers);
    request.settings = Settings();
    // The caller's cap can only tighten the settings' one: with 4 MiB set, 1 MiB applies but 8 MiB
    // is ignored. With 0 (no limit) set, any nonzero cap applies.
    if (maxResponseBytes != 0 &&
        (request.settings.maxResponseBytes == 0 || maxResponseBytes < request.settings.maxResponseBytes))
        request.settings.maxResponseBytes = maxResponseBytes;
    return detail::StartOnNetwork(std::move(request));
}

void HttpClient::SetSettings(const HttpSettings& settings) {
    std::lock_guard lock(g_settingsMutex);
    g_settings = settings;
    // One shutdown hook is enough however often settings change; the hook clears the flag so that
    // the next change registers it again.
    if (!g_settingsResetArmed) {
        g_settingsResetArmed = true;
        Lifetime::AtShutdown([] {
            {
                std::lock_guard resetLock(g_settingsMutex);
                g_settings = HttpSettings{};
                g_settingsResetArmed = false;
            }
            detail::OnSettingsReset();
        });
    }
}

HttpSettings HttpClient::Settings() {
    std::lock_guard lock(g_settingsMutex);
    return g_settings;
}

std::size_t HttpClient::InFlightCount() { return detail::NetworkInFlightCount() + detail::LocalInFlightCount(); }

}  // namespace eng
