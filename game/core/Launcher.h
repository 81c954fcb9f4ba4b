#pragma once
// The program's entry: flags, the runtime, the first scene object, the shell.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

/// Starts this computer's own leaderboard boards over the data folder `folder`, answering the
/// leaderboard client's requests to `host` inside the process. Gives back what keeps them
/// answering (released after the runtime), or nullptr with the reason in `error`.
using LocalRanksStarter =
    std::function<std::shared_ptr<void>(const std::filesystem::path& folder, const std::string& host, std::string& error)>;

/// The host the leaderboard client is pointed at for this computer's own boards. ".invalid" never
/// resolves, so a request can only ever be answered inside the process.
inline constexpr const char* kLocalRankHost = "pomelade-rankd.invalid";

/// Runs Pomelade with the given command line; returns the process exit status. With no leaderboard
/// service set, `startLocalRanks` gives the game boards of this computer; an empty one leaves it
/// without world boards. In the browser the frame loop takes over inside this call and never
/// returns, so `startLocalRanks` must not be a temporary (hence no default argument).
int PomeladeMain(int argc, const char* const* argv, const LocalRanksStarter& startLocalRanks);
