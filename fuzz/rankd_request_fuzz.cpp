// libFuzzer target of the leaderboard service's request handling, over a SQLite file in /tmp.
// Built with POMELADE_FUZZ (fuzz/CMakeLists.txt); its seeds are replayed by the tests.
//
// The first input byte picks the request line (mod 4: the protocol's POST, GET /, GET /healthz, a
// POST elsewhere); the rest is the body. The service must answer every request with one of its
// statuses, never 500, and an answer of 200 to the protocol must be JSON the game's client reads.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "protocol/RankRecords.h"
#include "server/RankService.h"
#include "server/RankStore.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

rankd::RankService& Service() {
    static std::unique_ptr<rankd::RankStore> store = [] {
        std::string error;
        const std::string path = "/tmp/rankd-fuzz-" + std::to_string(::getpid()) + ".sqlite3";
        auto s = rankd::OpenSqliteRankStore(path, error, false);
        if (!s) std::abort();
        return s;
    }();
    static rankd::RankService service(*store, [] {
        rankd::ServiceDef def;
        def.topPlaces = 20;
        def.postsPerMinute = 0;
        def.log = [](const std::string&) {};
        return def;
    }());
    return service;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const kLines[][2] = {
        {"POST", "/tavrin-waterrank-user02"}, {"GET", "/"}, {"GET", "/healthz"}, {"POST", "/x"}};
    const auto& line = kLines[data[0] % 4];
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    const rankd::ServiceResponse r = Service().Handle({line[0], line[1], body, "fuzz"});
    Check(r.status == 200 || r.status == 400 || r.status == 404 || r.status == 405 || r.status == 413);
    if (r.status == 200 && data[0] % 4 == 0) {
        const auto request = nlohmann::json::parse(body, nullptr, false);
        Check(request.is_object());
        if (request.contains("RankID")) {
            const auto kind = static_cast<RankRequestType>(request["RankID"].get<int>());
            std::string error;
            Check(ParseRankResponse(kind, r.body, error) != nullptr);
        }
    }
    return 0;
}
