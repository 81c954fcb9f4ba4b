#pragma once
// The world boards of one computer: the service's own code run inside another program (the game,
// when no leaderboard service is set), over a SQLite file in its data folder. Requests reach it
// through the HTTP client's local transport, so no port is opened and nothing leaves the machine.
#include <filesystem>
#include <memory>
#include <string>

namespace rankd {

class RankService;
class RankStore;

class EmbeddedRankService {
public:
    /// The scores' file in the data folder.
    static constexpr const char* kFileName = "ranks.sqlite3";

    EmbeddedRankService();
    /// Stops answering (waits for a request under way) before the store closes.
    ~EmbeddedRankService();
    EmbeddedRankService(const EmbeddedRankService&) = delete;
    EmbeddedRankService& operator=(const EmbeddedRankService&) = delete;

    /// Opens `folder`/ranks.sqlite3 and answers the HTTP client's requests to https://`host` from
    /// it (a host ending in ".invalid" never resolves, so its requests can only be answered here).
    /// The file is checked first; a damaged one is set aside (renamed with a time stamp that never
    /// replaces an earlier copy, one line said) and a fresh one started. A file that cannot be
    /// opened for any other reason (full disk, read-only folder, a newer game's) is kept. False,
    /// with the reason in `error` (and one line logged), when no file can be used.
    bool Start(const std::filesystem::path& folder, const std::string& host, std::string& error);

private:
    std::unique_ptr<rankd::RankStore> m_Store;
    std::unique_ptr<rankd::RankService> m_Service;
    std::string m_Origin;
};

}  // namespace rankd
