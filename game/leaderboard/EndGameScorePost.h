#pragma once
// The score post at the end of an endless game: the main game window starts it right after opening
// the lose window and does not wait for it.
#include <cstdint>

#include "engine/routine/Task.h"

/// Posts `score` with the stored UserID and UserName and the device language as country (any
/// Chinese variant as "Chinese"), logs "分数发送成功" and the four values when the service took it,
/// then (also after a failed post, and when no name is stored so nothing was posted) starts
/// RankManager::Reacquire. Returns at once; the task completes with whether the post was taken,
/// right after Reacquire has started.
eng::Task<bool> StartEndGameScorePost(int32_t score);

/// The two moments of the end-of-game post that the lose window waits for.
struct EndGamePost {
    eng::Task<bool> posted;  ///< whether the service took the score (as StartEndGameScorePost)
    eng::Task<bool> boards;  ///< completes once the world boards fetched after the post are in
};
/// StartEndGameScorePost, telling also when the boards fetched after the post have arrived.
EndGamePost StartEndGamePost(int32_t score);
