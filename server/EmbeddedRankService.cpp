/*
 * Runs the rank service inside the host process by joining three parts: a SQLite store, a
 * RankService over it, and a local handler in the HTTP client. Start builds them in that order, so
 * the handler is registered only once there is something to answer with. From then on a request to
 * the chosen origin is cut down to its path, handed to the service, and its status and body are
 * returned as the HTTP response. The destructor takes the parts down in reverse.
 */
#include "server/EmbeddedRankService.h"

#include <system_error>

#include "engine/core/Log.h"
#include "engine/io/DataDir.h"
#include "engine/io/HttpClient.h"
#include "engine/io/SqliteFile.h"
#include "server/RankService.h"
#include "server/RankStore.h"

namespace rankd {
namespace {

constexpr const char* kTag = "EmbeddedRankService";

}  // namespace

EmbeddedRankService::EmbeddedRankService() = default;

EmbeddedRankService::~EmbeddedRankService() {
    // An empty origin means Start never reached registration. The handler must go first because it
    // holds a raw pointer to the service; the members then die in reverse order of declaration,
    // service before store.
    if (!m_Origin.empty()) eng::HttpClient::SetLocalHandler(m_Origin, {});
}

bool EmbeddedRankService::Start(const std::filesystem::path& folder, const std::string& host, std::string& error) {
    std::error_code ec;
    // The error code keeps this from throwing; a folder that could not be made shows up when the
    // store is opened.
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / kFileName;
    // The same rules as the preferences: only damage the check finds sets the file aside; a full
    // disk, an I/O error, a read-only folder or a file from a newer game keep it as it is.
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
        std::string damage;
        const int rc = eng::sqlite::CheckFile(file, damage);
        if (rc != 0 && eng::sqlite::Classify(rc, file, true) == eng::sqlite::OpenFailure::Damaged) {
            std::filesystem::path aside;
            std::string moveError;
            if (!eng::sqlite::MoveAside(file, aside, moveError)) {
                error = eng::StrFormat("{0} is damaged ({1}) and cannot be set aside ({2})", file.string(), damage,
                                       moveError);
                eng::Log::Error(kTag, eng::StrFormat("no world boards on this computer: {0}", error));
                return false;
            }
            eng::Log::Warning(kTag, eng::StrFormat("{0} is damaged ({1}); kept it as {2} and started a fresh board file",
                                                   file.string(), damage, aside.string()));
        }
    }
    m_Store = OpenSqliteRankStore(file.string(), error);
    if (!m_Store) {
        const std::string line = eng::StrFormat("no world boards on this computer this run ({0} is kept as it is): {1}",
                                                file.string(), error);
        eng::DataDir::LogWriteProblem(kTag, file, line);
        return false;
    }

    ServiceDef def;
    def.postsPerMinute = 0;  // one player, one machine: nothing to hold back
    def.log = [](const std::string& line) { eng::Log::Warning(kTag, line); };
    m_Service = std::make_unique<RankService>(*m_Store, def);

    // Set only after the store has opened, so a failed Start leaves the destructor nothing to
    // unregister.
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
