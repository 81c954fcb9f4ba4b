// libFuzzer target of the stored personal record reader ("playerData"). Built with POMELADE_FUZZ
// (fuzz/CMakeLists.txt); its seeds are replayed by the tests.
//
// The input is the stored text. Whatever it holds, what the reader gives back must be a sound
// record: lists of at most 10 canonical scores, highest first, that survive writing and reading
// again unchanged. Then one score (from the last four bytes) goes through the list update.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "game/leaderboard/PlayerData.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

int64_t Value(const std::string& s) {
    Check(!s.empty() && s.size() <= 10 && (s.size() == 1 || s[0] != '0'));
    int64_t v = 0;
    for (char c : s) {
        Check(c >= '0' && c <= '9');
        v = v * 10 + (c - '0');
    }
    Check(v <= INT32_MAX);
    return v;
}

void CheckList(const std::vector<std::string>& list) {
    Check(list.size() <= kPersonalListSize);
    for (size_t i = 1; i < list.size(); ++i) Check(Value(list[i - 1]) >= Value(list[i]));
    if (!list.empty()) Value(list.back());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const PlayerDataRead read = PlayerDataFromJson(text);
    CheckList(read.data.rankData_Daily_Personal);
    CheckList(read.data.rankData_Month_Personal);
    CheckList(read.data.rankData_All_Personal);

    const std::string stored = PlayerDataToJson(read.data);
    const PlayerDataRead again = PlayerDataFromJson(stored);
    Check(again.problem.empty());
    Check(again.data == read.data);

    if (size >= 4) {
        int32_t score = 0;
        std::memcpy(&score, data + size - 4, 4);
        if (score < 0) score = -(score + 1);
        PlayerData updated = read.data;
        UpdateScoreList(updated.rankData_All_Personal, score);
        CheckList(updated.rankData_All_Personal);
    }
    return 0;
}
