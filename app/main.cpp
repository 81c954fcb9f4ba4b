// The pomelade program: the game, and for a game with no leaderboard service set the service's own
// code run in-process over a file in the data folder (the game and the service know nothing of
// each other; they meet here).
#include <memory>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "game/core/Launcher.h"
#ifndef POMELADE_NO_EMBEDDED_RANKS
#include "server/EmbeddedRankService.h"
#endif

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Decoded pictures are big buffers let go once uploaded. glibc raises its threshold for
    // mapping big blocks on its own after the first is freed, so the later ones would come from
    // the heap and stay resident after they are freed; a fixed threshold gives them back.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
#ifdef POMELADE_NO_EMBEDDED_RANKS
    // In the page the browser's frame loop takes over inside this call and never comes back: the
    // runtime lives on in PomeladeMain's frame. A temporary with a destructor here (a default
    // argument) would wrap the call in an exception handler that frees that frame as the loop
    // takes over, and the game would run on memory that is reused.
    static const LocalRanksStarter none;
    return PomeladeMain(argc, argv, none);
#else
    return PomeladeMain(argc, argv, [](const std::filesystem::path& folder, const std::string& host, std::string& error) {
        auto ranks = std::make_shared<rankd::EmbeddedRankService>();
        return ranks->Start(folder, host, error) ? std::shared_ptr<void>(ranks) : nullptr;
    });
#endif
}
