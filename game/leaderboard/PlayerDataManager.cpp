/*
 * Holds the personal record in memory between the prefs store and its readers. The methods reach
 * it through one accessor that loads it when needed, so no separate loading call has to come
 * first. Each frame the reset check runs before the event is raised, so listeners see lists and
 * reset instants that are up to date. Saving a score also stores the record, while a reset changes
 * only memory until the next save.
 */
#include "game/leaderboard/PlayerDataManager.h"

#include <mutex>
#include <utility>

#include "engine/core/Lifetime.h"
#include "engine/core/Log.h"
#include "game/data/PlayerPrefs.h"

namespace {

constexpr const char* kTag = "PlayerDataManager";

std::mutex g_clockMutex;
PlayerDataManager::Clock g_clock;
bool g_clockResetArmed = false;

}  // namespace

void PlayerDataManager::SetClock(Clock clock) {
    std::lock_guard lock(g_clockMutex);
    g_clock = std::move(clock);
    // The flag keeps repeated calls from registering more than one shutdown action. The action
    // clears it again, so a clock set after a shutdown gets its own.
    if (!g_clockResetArmed) {
        g_clockResetArmed = true;
        eng::Lifetime::AtShutdown([] {
            std::lock_guard resetLock(g_clockMutex);
            g_clock = nullptr;
            g_clockResetArmed = false;
        });
    }
}

std::chrono::system_clock::time_point PlayerDataManager::UtcNow() {
    // Only tests replace the clock, so the lock is never contended in play.
    std::lock_guard lock(g_clockMutex);
    // The replacement clock runs with the mutex held, so it must not call UtcNow or SetClock
    // itself.
    return g_clock ? g_clock() : std::chrono::system_clock::now();
}

PlayerData& PlayerDataManager::playerData() {
    if (!_playerData) {
        const std::string stored = PlayerPrefs::GetString(kPlayerDataKey);
        PlayerDataRead read = PlayerDataFromJson(stored);
        if (!read.problem.empty()) {
            eng::Log::Warning(kTag, eng::StrFormat("the stored \"{0}\" could not be read fully ({1}); it is kept as \"{2}\" "
                                                   "and the unreadable parts start afresh",
                                                   kPlayerDataKey, read.problem, kDamagedPlayerDataKey));
            // The whole text is copied even if a single entry was bad, because the next
            // SavePlayerData replaces the original.
            PlayerPrefs::SetString(kDamagedPlayerDataKey, stored);
        }
        _playerData = std::move(read.data);
    }
    return *_playerData;
}

void PlayerDataManager::playerData(PlayerData value) { _playerData = std::move(value); }

// Going through the accessor loads the record first, so a save before any other use does not
// overwrite the stored scores with an empty record.
void PlayerDataManager::SavePlayerData() { PlayerPrefs::SetString(kPlayerDataKey, PlayerDataToJson(playerData())); }

void PlayerDataManager::SaveScore(int32_t score) {
    if (score < 0) {
        eng::Log::Warning(kTag, eng::StrFormat("a score of {0} is not kept: scores are never negative", score));
        return;
    }
    PlayerData& data = playerData();
    UpdateScoreList(data.rankData_Daily_Personal, score);
    UpdateScoreList(data.rankData_Month_Personal, score);
    UpdateScoreList(data.rankData_All_Personal, score);
    SavePlayerData();
}

void PlayerDataManager::RefershTime() {
    using namespace std::chrono;
    const system_clock::time_point now = UtcNow();
    PlayerData& data = playerData();
    // Time of day of refreshTime, cut to the hour: 15.
    const hours resetHour{hh_mm_ss<seconds>{refreshTime - floor<days>(refreshTime)}.hours()};

    // The next reset is never further ahead than one day (one month): a later stored instant comes
    // from a clock that was set ahead, and waiting for it would freeze the list that long.
    const auto nextDaily = [&] {
        // At 14:00 this gives today 15:00. At exactly 15:00 it gives tomorrow's, so the result is
        // later than now.
        RankUtcTime next = floor<days>(now) + resetHour;
        if (next <= now) next += days{1};
        return next;
    };
    const auto nextMonthly = [&] {
        // On 1 March at 10:00 this gives 1 March 15:00, and on 20 March 1 April 15:00. Adding a
        // month to a year_month carries December over into January of the next year.
        const year_month_day today{floor<days>(now)};
        year_month month = today.year() / today.month();
        RankUtcTime next = sys_days{month / 1} + resetHour;
        if (next <= now) {
            month += months{1};
            next = sys_days{month / 1} + resetHour;
        }
        return next;
    };

    const RankUtcTime storedDaily = data.nextRefeshRankTime_Daily_Personal_UTC;
    // An instant set by nextDaily is at most 24 hours ahead, so it does not trip the second test;
    // one three days ahead does.
    if (now > storedDaily || storedDaily - now > days{1}) {
        const RankUtcTime next = nextDaily();
        if (now <= storedDaily)
            eng::Log::Warning(kTag, "the next daily reset lay more than a day ahead (the clock was ahead?); it is set anew");
        data.rankData_Daily_Personal = {};
        data.nextRefeshRankTime_Daily_Personal_UTC = next;
    }
    const RankUtcTime storedMonthly = data.nextRefeshRankTime_Month_Personal_UTC;
    // Months differ in length, so the limit is the computed next reset and not a fixed number of
    // days.
    if (now > storedMonthly || (now <= storedMonthly && storedMonthly > nextMonthly())) {
        if (now <= storedMonthly)
            eng::Log::Warning(kTag, "the next monthly reset lay more than a month ahead (the clock was ahead?); it is set anew");
        data.rankData_Month_Personal = {};
        data.nextRefeshRankTime_Month_Personal_UTC = nextMonthly();
    }
}

// Negative once the instant has passed, until the next reset check moves it on.
std::chrono::system_clock::duration PlayerDataManager::GetRefeshRankRemainingTime_Daily() {
    return playerData().nextRefeshRankTime_Daily_Personal_UTC - UtcNow();
}

std::chrono::system_clock::duration PlayerDataManager::GetRefeshRankRemainingTime_Month() {
    return playerData().nextRefeshRankTime_Month_Personal_UTC - UtcNow();
}

void PlayerDataManager::Update() {
    RefershTime();
    onRefreshTime.Invoke();
}
