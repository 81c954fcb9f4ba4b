#pragma once
// The player's two sound switches, shared by the settings window and the pause overlay: each
// applies the switch to the sound manager and stores it in GlobalDataManager.

/// Music on: "bgm_tile" from the start at volume 1, then the music volume 0.7; off: music stopped
/// and its clip cleared. Stores BgMusic.
void ApplyMusicSwitch(bool on);
/// Sound effects enabled or disabled. Stores EffectMusic.
void ApplyEffectSwitch(bool on);
