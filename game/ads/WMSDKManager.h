#pragma once
// Rewarded videos: the player asks for one (a revival, more fruits, a knife) and gets the reward
// once it has been watched. No video network is wired in yet, so the switch `_canVideo` stays
// off and every request is granted at once.
#include <functional>
#include <string_view>

#include "game/core/SceneSingleton.h"

class WMSDKManager : public SceneSingleton<WMSDKManager> {
public:
    /// Videos are loaded and shown; off, every request is granted at once without one.
    bool _canVideo = false;

    /// Asks for a rewarded video for the placement `prop` ("prop1" revival, "prop3" steps).
    /// `succeeful_callback` runs when the reward is earned; `failed_reward_call_back` releases the
    /// asking button (a failed or shown video; it may run more than once). True: a video is on
    /// its way or the reward was granted already; false: nothing will come of this request.
    bool ShowRewardAd(const std::function<void()>& succeeful_callback, std::string_view prop,
                      const std::function<void()>& failed_reward_call_back);
};
