#pragma once
// The notifications GlobalDataManager raises when a shared value is written. Windows subscribe
// while they are open and unsubscribe when they go; every subscriber is dropped at shutdown.
#include "game/data/Event.h"

/// Changes of the running game's counters.
struct UpdataManager {
    /// The score of the running game was set (the new score); raised even when it did not change.
    static inline Event<int> UpdateScore{true};
    /// The highest unlocked check point ("PassCP") was written.
    static inline Event<> UpdatePassLvl{true};
    /// The knife count ("knife") was written.
    static inline Event<> UpdateKnife{true};
};

/// Scores the platform leaderboard reports.
struct GameResponse {
    /// The best ("HighestScore") or the last ("lastScore") endless score was written (that value).
    static inline Event<int> OnUpdateScore{true};
};
