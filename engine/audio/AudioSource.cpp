/*
 * Plays clips for one component on a voice that is opened on first need and remembered with the
 * generation it came from. Playing goes through Voice(), which replaces a stale voice; stops,
 * queries and volume changes go through CurrentVoice(), so they never open an output. Play and
 * PlayOneShot share the voice, and m_PlayScale holds the scale of the latest of them.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/Template.h"

namespace eng {
namespace {
// A component that never woke may have no object yet.
std::string OwnerName(const Component& c) {
    return c.HasAwoken() ? c.gameObject().GetName() : std::string("a source that is not awake");
}
}  // namespace

// The voice members keep their defaults. With a copied voice number, destroying one source would
// close the voice of the other.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      playOnAwake(other.playOnAwake),
      m_Clip(other.m_Clip),
      m_Volume(other.m_Volume),
      m_Loop(other.m_Loop),
      m_SpatialBlend(other.m_SpatialBlend) {}

AudioSource::~AudioSource() { ReleaseVoice(); }

// A voice number alone proves nothing, since a new back end can hand out the same one. Voice 0
// from generation 2 is stale at generation 3, even if the new back end has a voice 0 as well.
AudioVoice AudioSource::CurrentVoice() const {
    return m_Voice >= 0 && m_VoiceGeneration == Audio::Generation() ? m_Voice : -1;
}

AudioVoice AudioSource::Voice() const {
    if (AudioVoice voice = CurrentVoice(); voice >= 0) return voice;
    AudioBackend& backend = Audio::Backend();  // may open the back end, which changes the generation
    // A failed open stores -1, so the next call tries again.
    m_Voice = backend.OpenVoice();
    m_VoiceGeneration = Audio::Generation();
    return m_Voice;
}

// A stale voice is just forgotten: it ended with its back end, and closing its number now could
// hit another source's voice.
void AudioSource::ReleaseVoice() {
    if (AudioVoice voice = CurrentVoice(); voice >= 0) Audio::Backend().CloseVoice(voice);
    m_Voice = -1;
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    // Setting the same clip again lets it play on.
    if (clip == m_Clip) return;
    Stop();
    m_Clip = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    m_Volume = std::clamp(volume, 0.f, 1.f);
    // A running one-shot keeps its scale: volume 0.5 with a scale of 0.4 sends 0.2.
    if (AudioVoice voice = CurrentVoice(); voice >= 0) Audio::Backend().SetVolume(voice, m_Volume * m_PlayScale);
}

void AudioSource::SetSpatialBlend(float blend) { m_SpatialBlend = std::clamp(blend, 0.f, 1.f); }

bool AudioSource::isPlaying() const {
    const AudioVoice voice = CurrentVoice();
    return voice >= 0 && Audio::Backend().IsPlaying(voice);
}

float AudioSource::time() const {
    const AudioVoice voice = CurrentVoice();
    return voice >= 0 ? Audio::Backend().Position(voice) : 0.f;
}

bool AudioSource::CanPlay(const char* what) const {
    if (isActiveAndEnabled()) return true;
    Log::Warning("Audio", StrFormat("{0} on {1}: the source is not active and enabled", what, OwnerName(*this)));
    return false;
}

void AudioSource::Play() {
    if (!m_Clip) {
        Log::Warning("Audio", StrFormat("Play on {0}: the source has no clip", OwnerName(*this)));
        return;
    }
    if (!CanPlay("Play")) return;
    // Clears the scale of an earlier one-shot, which SetVolume would otherwise apply to this
    // sound.
    m_PlayScale = 1;
    const AudioVoice voice = Voice();
    if (voice >= 0) Audio::Backend().Play(voice, m_Clip, m_Volume, m_Loop);
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (!clip) {
        Log::Warning("Audio", StrFormat("PlayOneShot on {0}: no clip given", OwnerName(*this)));
        return;
    }
    if (!CanPlay("PlayOneShot")) return;
    // There is no upper limit here, as the back end clamps the product: volume 0.5 with scale 3
    // plays at 1.
    m_PlayScale = std::max(volumeScale, 0.f);
    const AudioVoice voice = Voice();
    if (voice >= 0) Audio::Backend().Play(voice, std::move(clip), m_Volume * m_PlayScale, false);
}

void AudioSource::Stop() {
    if (AudioVoice voice = CurrentVoice(); voice >= 0) Audio::Backend().Stop(voice);
}

void AudioSource::OnEnable() {
    // Testing the clip first keeps a source without one from logging a warning whenever it is
    // enabled.
    if (playOnAwake && m_Clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

// Absent keys keep the current values; a value of the wrong type gives a warning and is skipped.
// The fields are written directly, not through the setters, so a sound that already plays is not
// stopped or changed.
void AudioSource::Load(const nlohmann::json& props, TemplateContext& context) {
    Component::Load(props, context);
    auto number = [&](const char* key, float& out) {
        if (!props.contains(key)) return;
        if (props[key].is_number()) out = props[key].get<float>();
        else context.Warn(StrFormat("AudioSource \"{0}\" is not a number", key));
    };
    auto flag = [&](const char* key, bool& out) {
        if (!props.contains(key)) return;
        if (props[key].is_boolean()) out = props[key].get<bool>();
        else context.Warn(StrFormat("AudioSource \"{0}\" is not true or false", key));
    };
    number("volume", m_Volume);
    m_Volume = std::clamp(m_Volume, 0.f, 1.f);
    number("spatialBlend", m_SpatialBlend);
    m_SpatialBlend = std::clamp(m_SpatialBlend, 0.f, 1.f);
    flag("loop", m_Loop);
    flag("playOnAwake", playOnAwake);
    if (props.contains("clip")) {
        if (!props["clip"].is_string()) {
            context.Warn("AudioSource \"clip\" is not a resource path");
        } else if (const std::string path = props["clip"].get<std::string>(); !path.empty()) {
            // A path that is not found leaves the source without a clip, while an empty path keeps
            // the one it had.
            m_Clip = Resources::Load<AudioClip>(path);
            if (!m_Clip) context.Warn(StrFormat("AudioSource clip {0} not found", path));
        }
    }
}

}  // namespace eng
