#pragma once
// The local transport of HttpClient: requests to an origin with a handler in this process are
// answered by it on a thread of its own, instead of going out through curl.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/HttpClient.h"
#include "engine/routine/Task.h"

namespace eng::detail {

/// The task of a request that a local handler takes (then `body` and `headers` are moved from);
/// nothing when no handler's origin matches `url`.
std::optional<Task<HttpResponse>> StartLocally(const char* method, const std::string& url, std::string& body,
                                               std::vector<std::string>& headers);
/// Local requests started and not completed yet.
std::size_t LocalInFlightCount();

}  // namespace eng::detail
