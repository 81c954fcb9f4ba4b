/*
 * Maps game moments to named analytics events. Each event method fills in its parameters and goes
 * through one of the two Send helpers, which forward to the AnalyticsSDKManager singleton; nothing
 * is stored here, so the order and number of events are up to the callers.
 */
#include "game/services/WatermelonEvent.h"

#include <charconv>
#include <cmath>

#include "game/services/AnalyticsSDKManager.h"

namespace {
// The braced parameters at the call sites are temporaries that live only until Send returns, so
// the pointer passed on is valid just for the duration of SendEvent.
void Send(const char* name, const AnalyticsParams& parameters) {
    AnalyticsSDKManager::Instance().SendEvent(name, &parameters, false);
}
// An event without parameters passes a null pointer, not an empty set.
void Send(const char* name) { AnalyticsSDKManager::Instance().SendEvent(name, nullptr, false); }
}  // namespace

std::string WatermelonEvent::SecondsText(float seconds) {
    // NaN and the infinities become "0", as to_chars would write them as words such as "nan" or
    // "inf".
    if (!std::isfinite(seconds)) return "0";
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, seconds);
    // to_chars writes no terminating zero, so the string is built from the range up to end.
    return ec == std::errc() ? std::string(text, end) : "0";
}

void WatermelonEvent::ActivateApp() { Send("fb_mobile_activate_app"); }
void WatermelonEvent::AchievedLevel(int level) { Send("fb_mobile_level_achieved", {{"level", level}}); }
void WatermelonEvent::GameStart(int stage) { Send("s_game_start", {{"stage", stage}}); }
void WatermelonEvent::GameFinish(float time, int num) { Send("s_game_finish", {{"time", time}, {"num", num}}); }
void WatermelonEvent::RetryClick(int status) { Send("s_retry_click", {{"status", status}}); }
void WatermelonEvent::ReliveClick() { Send("s_relive_click"); }
void WatermelonEvent::ReturnClick() { Send("s_return_click"); }
void WatermelonEvent::RewardVideo(std::string_view prop) { Send("s_video_reward", {{"type", std::string(prop)}}); }
void WatermelonEvent::VideoTrigger() { Send("s_video_trigger"); }
void WatermelonEvent::VideoNotReady() { Send("s_video_notready"); }
void WatermelonEvent::ImpVideo(std::string_view prop) { Send("s_video_imp", {{"type", std::string(prop)}}); }
void WatermelonEvent::ClickVideoFail(std::string_view prop) { Send("s_user_clickvideo_fail", {{"type", std::string(prop)}}); }
void WatermelonEvent::ClickVideo(std::string_view prop) { Send("s_user_clickvideo", {{"type", std::string(prop)}}); }
// The level goes out as text, "3" for 3, whereas AchievedLevel sends the same key as a number.
void WatermelonEvent::LevelStart(int level) { Send("s_level_start", {{"level", std::to_string(level)}}); }
void WatermelonEvent::LevelFinsh(int level, float time) {
    Send("s_level_finish", {{"level", std::to_string(level)}, {"time", SecondsText(time)}});
}
void WatermelonEvent::LevelFail(int level, float time) {
    Send("s_level_fail", {{"level", std::to_string(level)}, {"time", SecondsText(time)}});
}
void WatermelonEvent::OnClickSetting() { Send("s_setting_click"); }
void WatermelonEvent::OnClickRank() { Send("s_rankinglist_click"); }
