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
