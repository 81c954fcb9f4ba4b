// libFuzzer target of the leaderboard answer mapper. Built with POMELADE_FUZZ
// (fuzz/CMakeLists.txt); its seeds are replayed by the tests.
//
// The first input byte picks the board kind (mod 7: the six kinds and one the service does not
// have); the rest is the answer text. Any crash, sanitizer report or broken invariant (abort) is a
// finding.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/leaderboard/GameRank.h"
#include "protocol/RankRecords.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

template <class Board>
void CheckBoard(const std::shared_ptr<ServerRankData>& record) {
    const auto* board = dynamic_cast<const Board*>(record.get());
    Check(board != nullptr);
    if constexpr (requires { GameRank::RankData("t", *board); }) {
        const GameRank::RankData page("t", *board);
        Check(page.scores.size() == board->Rank.size() && page.data.size() == board->Rank.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto kind = static_cast<RankRequestType>(data[0] % 7);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string error;
    const std::shared_ptr<ServerRankData> record = ParseRankResponse(kind, text, error);
    // Exactly one of a record and a reason.
    Check((record != nullptr) != !error.empty());
    if (!record) return 0;
    switch (kind) {
        case RankRequestType::PersonalRank: CheckBoard<PersonalAllRankData>(record); break;
        case RankRequestType::DailyWithCountry: CheckBoard<ServerCountryRankData_Daily>(record); break;
        case RankRequestType::MonthWithCountry: CheckBoard<ServerCountryRankData_Month>(record); break;
        case RankRequestType::DailyWithAllServer: CheckBoard<ServerAllRankData_Daily>(record); break;
        case RankRequestType::MonthWithAllServer: CheckBoard<ServerAllRankData_Month>(record); break;
        case RankRequestType::HistoryBestWithAllServer: CheckBoard<ServerAllRankData_HistoryBest>(record); break;
        default: Check(false);  // no record for a kind outside the list
    }
    return 0;
}
