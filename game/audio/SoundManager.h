#pragma once
// The game's music track and its short effects, each asked for by name.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "game/audio/SoundSource.h"
#include "game/core/SceneSingleton.h"
#include "game/data/Event.h"

namespace eng {
class AudioClip;
}  // namespace eng

/// When a requested effect starts. Only Immediate is used.
enum class PlayMode { Immediate = 0 };

/// An effect started in the current frame.
struct SoundPlayInfo {
    std::string soundName;
    std::shared_ptr<eng::AudioClip> clip;
    bool is3D = false;
    eng::Vec3 position{0, 0, 0};
    float volume = 1;
    PlayMode playMode = PlayMode::Immediate;
};

/// Plays the music on "[_BGM]" and the effects on a pool under "[_SOUND]". Clips come from the
/// resource folder "Sounds/" by asset name. The player's settings are applied by the callers
/// (PlayBGM + SetBGMVolume / StopBGM, EnableSound / DisableSound); this class stores nothing.
class SoundManager : public SceneSingleton<SoundManager> {
public:
    /// Sets and (when music may start) starts the looping track `soundName` from its beginning at
    /// `volume`; a track that plays is restarted. False, with nothing changed, when there is no such
    /// clip.
    bool PlayBGM(const std::string& soundName, float volume);
    /// The music's volume (0..1), applied at once.
    void SetBGMVolume(float volume);
    /// Stops the music; with `clearCurrentClip` the music source keeps no clip either.
    void StopBGM(bool clearCurrentClip);
    /// Switches effects on (raises onSoundEnableChanged(true) when they were off).
    void EnableSound();
    /// Cuts every effect that plays and switches effects off (raises onSoundEnableChanged(false)
    /// when they were on).
    void DisableSound();
    /// Plays the effect `soundName` once, flat. A clip sounds at most once a frame: a second
    /// request in the same frame reports true and adds nothing. With effects switched off it
    /// reports true and nothing sounds. False when effects are refused (soundOff) or there is no
    /// such clip.
    bool PlaySound2D(const std::string& soundName, float volume);
    /// The clip of a sound name from the map, else loaded from "Sounds/<name>" (and kept); nullptr
    /// for an empty or unknown name. A clip that was unloaded is dropped and loaded again.
    std::shared_ptr<eng::AudioClip> GetAudioClip(const std::string& soundName);

    /// Effects are refused outright (the stored "UI_SoundOff" is 1).
    bool soundOff = false;
    Event<bool> onBGMEnableChanged;
    Event<bool> onSoundEnableChanged;

    // Read access for the settings windows and tests.
    [[nodiscard]] bool IsSoundOn() const { return m_IsSoundOn; }
    [[nodiscard]] bool IsBGMOn() const { return m_IsBGMOn; }
    [[nodiscard]] eng::AudioSource* BGMSource() const { return m_BGM.Get(); }
    [[nodiscard]] SoundSource* Pool() const { return m_SoundSource.get(); }
    [[nodiscard]] const std::vector<SoundPlayInfo>& PlayList() const { return m_SoundPlayList; }
    [[nodiscard]] size_t ClipCount() const { return m_AudioClipsDic.size(); }

protected:
    void OnInit() override;
    void OnEnable() override;
    /// The pool takes back the sources whose clips have ended.
    void Update() override;

private:
    void LoadSounds();
    void PlaySound(const SoundPlayInfo& info);
    /// Empties the play list at the end of every frame, after every update and routine.
    eng::Routine ClearPlayListAtEndOfFrame();

    std::map<std::string, std::shared_ptr<eng::AudioClip>> m_AudioClipsDic;
    eng::Handle<eng::AudioSource> m_BGM;
    eng::Handle<eng::GameObject> m_SoundRoot;
    std::unique_ptr<SoundSource> m_SoundSource;
    std::vector<SoundPlayInfo> m_SoundPlayList;
    PlayMode m_PlayMode = PlayMode::Immediate;
    bool m_IsBGMOn = true;
    bool m_IsSoundOn = true;
    eng::RoutineHandle m_ClearRoutine;
};
