/*
 * Puts a switch into effect in SoundManager, then hands the same value to GlobalDataManager, where
 * start-up reads it back.
 */
#include "game/audio/SoundSwitches.h"

#include "game/audio/SoundDefine.h"
#include "game/audio/SoundManager.h"
#include "game/data/GlobalDataManager.h"

namespace {
constexpr float kMusicVolume = 0.7f;
}  // namespace

void ApplyMusicSwitch(bool on) {
    SoundManager& sound = SoundManager::Instance();
    if (on) {
        sound.PlayBGM(SoundDefine::bgm_Game, 1.0f);
        // Has to follow PlayBGM, which sets the source's volume itself, here to 1.0.
        sound.SetBGMVolume(kMusicVolume);
    } else {
        sound.StopBGM(true);
    }
    GlobalDataManager::Instance().bgMusic(on);
}

void ApplyEffectSwitch(bool on) {
    SoundManager& sound = SoundManager::Instance();
    if (on) sound.EnableSound();
    else sound.DisableSound();
    GlobalDataManager::Instance().effectMusic(on);
}
