#include "server/EmbeddedRankService.h"

#include <chrono>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/TimeText.h"
#include "engine/io/HttpClient.h"
#include "server/RankService.h"
#include "server/RankStore.h"

namespace rankd {
namespace {

constexpr const char* kTag = "EmbeddedRankService";

/// Moves `file` and its journal files aside; false when it cannot.
bool SetAside(const std::filesystem::path& file, std::string& where) {
    const std::string stamp = eng::FormatTime(std::chrono::system_clock::now(), eng::TimeForm::FileStamp);
    std::error_code ec;
    const std::filesystem::path aside = file.string() + ".damaged-" + stamp;
    std::filesystem::rename(file, aside, ec);
    if (ec) return false;
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::filesystem::path extra = file.string() + suffix;
        if (std::filesystem::exists(extra, ec)) std::filesystem::rename(extra, aside.string() + suffix, ec);
    }
    where = aside.string();
    return true;
}

}  // namespace

EmbeddedRankService::EmbeddedRankService() = default;

EmbeddedRankService::~EmbeddedRankService() {
    if (!m_Origin.empty()) eng::HttpClient::SetLocalHandler(m_Origin, {});
}

bool EmbeddedRankService::Start(const std::filesystem::path& folder, const std::string& host, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / kFileName;
    m_Store = OpenSqliteRankStore(file.string(), error);
    // A file from a newer game is not damaged: it stays as it is, and this game has no boards.
    if (!m_Store && error.find("knows up to") == std::string::npos && std::filesystem::exists(file, ec)) {
        std::string aside;
        if (SetAside(file, aside)) {
            eng::Log::Warning(kTag, eng::StrFormat("{0}; it is kept as {1} and a fresh file is started", error, aside));
            m_Store = OpenSqliteRankStore(file.string(), error);
        }
    }
    if (!m_Store) {
        eng::Log::Error(kTag, eng::StrFormat("no world boards on this computer: {0}", error));
        return false;
    }

    ServiceDef def;
    def.postsPerMinute = 0;  // one player, one machine: nothing to hold back
    def.log = [](const std::string& line) { eng::Log::Warning(kTag, line); };
    m_Service = std::make_unique<RankService>(*m_Store, def);

    m_Origin = "https://" + host;
    const size_t pathStart = m_Origin.size();
    RankService* service = m_Service.get();
    eng::HttpClient::SetLocalHandler(m_Origin, [service, pathStart](const eng::HttpRequest& request) {
        std::string path = request.url.substr(pathStart);
        if (const size_t query = path.find('?'); query != std::string::npos) path.resize(query);
        if (path.empty()) path.push_back('/');
        const ServiceResponse answer = service->Handle({request.method, path, request.body, "in-process"});
        return eng::HttpResponse{answer.status, answer.body, {}};
    });
    return true;
}

}  // namespace rankd
