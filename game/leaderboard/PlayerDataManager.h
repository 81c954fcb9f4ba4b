#pragma once
// Owns the player's personal boards: loads them from the prefs store on first use, empties the
// daily and monthly lists at 15:00 UTC, and stores them after every finished game.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "game/core/SceneSingleton.h"
#include "game/data/Event.h"
#include "game/leaderboard/PlayerData.h"

class PlayerDataManager : public SceneSingleton<PlayerDataManager> {
public:
    /// The prefs key of the record.
    static constexpr const char* kPlayerDataKey = "playerData";
    /// Where a stored value that could not be read is copied before it is overwritten.
    static constexpr const char* kDamagedPlayerDataKey = "playerData.damaged";
    /// Only its hour is used: the reset hour, in UTC.
    static inline const RankUtcTime refreshTime =
        std::chrono::sys_days{std::chrono::year{1} / std::chrono::January / 1} + std::chrono::hours{15};

    using Clock = std::function<std::chrono::system_clock::time_point()>;
    /// Replaces the clock that gives the current UTC time (tests). Empty goes back to the system
    /// clock; it does so by itself when the runtime shuts down.
    static void SetClock(Clock clock);
    /// The current UTC time by that clock.
    [[nodiscard]] static std::chrono::system_clock::time_point UtcNow();

    /// Raised once per frame, after the reset check (the leaderboard window's countdown).
    Event<> onRefreshTime;

    /// The record: read from the store on first use, kept in memory afterwards. A stored value that
    /// can't be read is logged, copied to kDamagedPlayerDataKey, and its unreadable parts take their
    /// initial values.
    PlayerData& playerData();
    /// Replaces the record in memory (SavePlayerData stores it).
    void playerData(PlayerData value);
    /// Same as playerData().
    PlayerData& GetPlayerData() { return playerData(); }
    /// Writes the record to the store under "playerData".
    void SavePlayerData();
    /// Adds a finished game's score to the daily, monthly and all-time lists, then stores the record.
    /// A negative score is refused (logged).
    void SaveScore(int32_t score);
    /// Empties the daily list once its reset instant is past and sets the next one (today 15:00 UTC,
    /// or tomorrow's when that is past); the same for the monthly list with the first of the month.
    /// Does not store the record.
    void RefershTime();
    /// Next daily reset minus now.
    [[nodiscard]] std::chrono::system_clock::duration GetRefeshRankRemainingTime_Daily();
    /// Next monthly reset minus now.
    [[nodiscard]] std::chrono::system_clock::duration GetRefeshRankRemainingTime_Month();

protected:
    /// Nothing: the record is read on first use.
    void OnInit() override {}
    /// The reset check, then onRefreshTime.
    void Update() override;

private:
    std::optional<PlayerData> _playerData;
};
