#pragma once
// The game's analytics events, one method per event. Each builds the event's parameters and hands
// them to AnalyticsSDKManager. "type" is always a video placement ("prop1", "prop2", "prop3", "prop5").
#include <string>
#include <string_view>

class WatermelonEvent {
public:
    WatermelonEvent() = delete;

    /// "fb_mobile_activate_app": once at start-up, after the managers.
    static void ActivateApp();
    /// "fb_mobile_level_achieved" {"level": int}: a game lost over the losing line, before GameFinish.
    static void AchievedLevel(int level);
    /// "s_game_start" {"stage": int}: sent by GlobalDataManager::GameStartEvent.
    static void GameStart(int stage);
    /// "s_game_finish" {"time": float seconds since the start or the last revival, "num": int revivals}.
    static void GameFinish(float time, int num);
    /// "s_retry_click" {"status": int}: 0 from the pause overlay, 1 from the lose window.
    static void RetryClick(int status);
    /// "s_relive_click": a revival granted, after RewardVideo and GameStart.
    static void ReliveClick();
    /// "s_return_click": the player leaves the game for the welcome screen.
    static void ReturnClick();
    /// "s_video_reward" {"type": placement}: a revival granted, free or by video.
    static void RewardVideo(std::string_view prop);
    /// "s_video_trigger": every rewarded-video request.
    static void VideoTrigger();
    /// "s_video_notready": a rewarded-video request was refused (sent by the one who asked).
    static void VideoNotReady();
    /// "s_video_imp" {"type"}: a rewarded video is shown.
    static void ImpVideo(std::string_view prop);
    /// "s_user_clickvideo_fail" {"type"}: a request found no video ready.
    static void ClickVideoFail(std::string_view prop);
    /// "s_user_clickvideo" {"type"}: the player tapped the video.
    static void ClickVideo(std::string_view prop);
    /// "s_level_start" {"level": text}: the game window opens on check point `level`.
    static void LevelStart(int level);
    /// "s_level_finish" {"level", "time": texts}: the goals of check point `level` are reached after
    /// `time` seconds of play.
    static void LevelFinsh(int level, float time);
    /// "s_level_fail" {"level", "time": texts}: check point `level` lost over the losing line.
    static void LevelFail(int level, float time);
    /// "s_setting_click".
    static void OnClickSetting();
    /// "s_rankinglist_click".
    static void OnClickRank();

    /// Seconds as the level events write them: the shortest decimal text that reads back as the
    /// same float, with a point whatever the locale ("12.5", "3").
    static std::string SecondsText(float seconds);
};
