#pragma once
// The pool of effect sources: idle ones wait inactive under a root object, used ones play.
#include <list>
#include <memory>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace eng {
class AudioClip;
class AudioSource;
}  // namespace eng

/// One pooled source and the clip it was given.
struct AudioSourceInfo {
    std::shared_ptr<eng::AudioClip> clip;
    eng::Handle<eng::AudioSource> source;
    eng::Handle<eng::GameObject> go;

    /// Back to idle: no clip, no play on load, no loop, object inactive at local position zero.
    void Reset();
};

/// Owns its sources (objects "sound_N" under the root); none is ever destroyed, the pool only grows.
class SoundSource {
public:
    /// Makes `initCount` idle sources under `root` at once; `maxCount` 1 or more caps the number of
    /// sources, -1 is no cap.
    SoundSource(eng::GameObject* root, int initCount, int maxCount);

    /// Plays `clip` once, flat, on an idle source: volume `volume`, played with volume scale
    /// `volume` (heard at volume × volume). False when no source can be had.
    bool PlayClip2D(const std::shared_ptr<eng::AudioClip>& clip, float volume);
    /// Returns every used source that no longer plays to the idle list (once a frame).
    void Update();
    /// Stops every used source and returns it to the idle list.
    void StopAll();

    /// Moves the first idle source (made now when none is idle) to the used list, activates it and
    /// returns it; nullptr when the cap is reached.
    AudioSourceInfo* PopIdleSource();
    /// A new source in the idle state under the root, not yet in a list; none at the cap or
    /// when the root is gone.
    std::optional<AudioSourceInfo> CreateAudioSource();

    [[nodiscard]] size_t IdleCount() const { return m_AudioSourceIdleList.size(); }
    [[nodiscard]] size_t UsingCount() const { return m_AudioSourceUsingList.size(); }
    [[nodiscard]] const std::list<AudioSourceInfo>& UsingList() const { return m_AudioSourceUsingList; }

private:
    std::list<AudioSourceInfo> m_AudioSourceIdleList;
    std::list<AudioSourceInfo> m_AudioSourceUsingList;
    eng::Handle<eng::GameObject> m_Root;
    int m_MaxCount = -1;
};
