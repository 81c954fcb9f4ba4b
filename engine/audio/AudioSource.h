#pragma once
// A component that plays clips through the audio back end: one voice per source.
#include <cstdint>
#include <memory>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Component.h"

namespace eng {

class AudioClip;

/// Plays its clip (Play), or any clip once (PlayOneShot), on a voice of its own. One sound at a
/// time: a new Play or PlayOneShot cuts the one before. Every sound is flat (2D). A source stops
/// when it is disabled, its object is deactivated, or it is destroyed.
class AudioSource : public Component {
public:
    AudioSource() = default;
    ~AudioSource() override;

    /// Plays the clip when the source is enabled (with its object active). Default true.
    bool playOnAwake = true;

    [[nodiscard]] const std::shared_ptr<AudioClip>& clip() const { return m_Clip; }
    /// Setting another clip stops what the source plays.
    void SetClip(std::shared_ptr<AudioClip> clip);
    [[nodiscard]] float volume() const { return m_Volume; }
    /// 0..1 (clamped); applies at once, also to the sound that plays.
    void SetVolume(float volume);
    [[nodiscard]] bool loop() const { return m_Loop; }
    /// Applies from the next Play.
    void SetLoop(bool loop) { m_Loop = loop; }
    /// 0 is flat (2D), 1 would place the sound in space; kept for templates, heard as 2D always.
    [[nodiscard]] float spatialBlend() const { return m_SpatialBlend; }
    void SetSpatialBlend(float blend);

    /// True while a sound of this source plays (a one-shot until its end).
    [[nodiscard]] bool isPlaying() const;
    /// Seconds into the sound that plays (within the current loop); 0 when silent.
    [[nodiscard]] float time() const;

    /// Plays clip() from its beginning at volume(), looping when loop(). Does nothing (logged)
    /// without a clip or while the source is not active and enabled.
    void Play();
    /// Plays `clip` once at volume() × `volumeScale`; clip() is left as it is. Same conditions.
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);
    /// Stops what the source plays.
    void Stop();

    /// Template settings: "clip" (a resource path), "volume", "loop", "playOnAwake", "spatialBlend".
    void Load(const nlohmann::json& props, TemplateContext& context) override;

    /// Copies the settings (clip, volume, loop, ...), not what plays.
    AudioSource(const AudioSource& other);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    /// The voice of this source in the back end in use; opened on first need.
    AudioVoice Voice() const;
    /// The voice when it is one of the current back end, else -1 (never opens one).
    AudioVoice CurrentVoice() const;
    void ReleaseVoice();
    bool CanPlay(const char* what) const;

    std::shared_ptr<AudioClip> m_Clip;
    float m_Volume = 1;
    bool m_Loop = false;
    float m_SpatialBlend = 0;
    float m_PlayScale = 1;  ///< volume scale of the sound that plays (one-shots)
    mutable AudioVoice m_Voice = -1;
    mutable uint32_t m_VoiceGeneration = 0;
};

}  // namespace eng
