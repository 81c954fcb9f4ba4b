#pragma once
// The world boards of this computer: with no leaderboard service set, the game runs the service's
// own code inside itself, over a SQLite file in the data folder. Requests reach it through the
// HTTP client's local transport, so no port is opened and nothing leaves the machine.
#include <filesystem>
#include <memory>
#include <string>

namespace rankd {
class RankService;
class RankStore;
}  // namespace rankd

class EmbeddedRankService {
public:
    /// The host the leaderboard client is pointed at. ".invalid" never resolves, so a request can
    /// only ever be answered here.
    static constexpr const char* kHost = "pomelade-rankd.invalid";
    /// The scores' file in the data folder.
    static constexpr const char* kFileName = "ranks.sqlite3";

    EmbeddedRankService();
    /// Stops answering (waits for a request under way) before the store closes.
    ~EmbeddedRankService();
    EmbeddedRankService(const EmbeddedRankService&) = delete;
    EmbeddedRankService& operator=(const EmbeddedRankService&) = delete;

    /// Opens `folder`/ranks.sqlite3 and points the leaderboard client at it. The file is checked
    /// first; a damaged one is set aside (renamed with a time stamp that never replaces an earlier
    /// copy, one line said) and a fresh one started. A file that cannot be opened for any other
    /// reason (full disk, read-only folder) is kept. False, with the reason in `error` (and one
    /// line logged), when no file can be used: the game then has no world boards.
    bool Start(const std::filesystem::path& folder, std::string& error);

private:
    std::unique_ptr<rankd::RankStore> m_Store;
    std::unique_ptr<rankd::RankService> m_Service;
    std::string m_Origin;
};
