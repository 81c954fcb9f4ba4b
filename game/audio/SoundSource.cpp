/*
 * Keeps effect sources in two lists, idle and in use, and passes entries between them. PlayClip2D
 * takes a source through PopIdleSource, which creates one when none is idle; Update or StopAll
 * resets it and hands it back. Entries hold handles, so a source destroyed elsewhere reads as
 * empty and its entry is dropped. Update has to be called regularly, or finished sources stay in
 * use and new effects keep adding more.
 */
#include "game/audio/SoundSource.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

void AudioSourceInfo::Reset() {
    clip.reset();
    if (eng::AudioSource* s = source.Get()) {
        s->SetClip(nullptr);
        s->playOnAwake = false;
        s->SetLoop(false);
    }
    if (eng::GameObject* o = go.Get()) {
        o->SetActive(false);
        o->transform().SetLocalPosition({0, 0, 0});
    }
}

SoundSource::SoundSource(eng::GameObject* root, int initCount, int maxCount) : m_Root(root), m_MaxCount(maxCount) {
    for (int i = 0; i < initCount; ++i) {
        std::optional<AudioSourceInfo> info = CreateAudioSource();
        if (!info) break;
        m_AudioSourceIdleList.push_back(std::move(*info));
    }
}

std::optional<AudioSourceInfo> SoundSource::CreateAudioSource() {
    const int count = static_cast<int>(m_AudioSourceIdleList.size() + m_AudioSourceUsingList.size());
    // A cap below 1 means no cap. With a cap of 4, the fourth source is made at count 3 and a
    // fifth is refused at count 4.
    if (m_MaxCount >= 1 && count >= m_MaxCount) return std::nullopt;
    eng::GameObject* root = m_Root.Get();
    if (!root) {
        eng::Log::Error("SoundManager", "SoundSource : the root of the effect sources is gone");
        return std::nullopt;
    }
    eng::GameObject* go = root->scene().CreateGameObject(eng::StrFormat("sound_{0}", count), root);
    go->transform().SetLocalPosition({0, 0, 0});
    auto* source = go->AddComponent<eng::AudioSource>();
    source->playOnAwake = false;
    source->SetLoop(false);
    AudioSourceInfo info;
    info.source = source;
    info.go = go;
    info.Reset();
    return info;
}

AudioSourceInfo* SoundSource::PopIdleSource() {
    // A source someone else destroyed cannot play any more: leave it out.
    while (!m_AudioSourceIdleList.empty() && !m_AudioSourceIdleList.front().source)
        m_AudioSourceIdleList.pop_front();
    if (m_AudioSourceIdleList.empty()) {
        std::optional<AudioSourceInfo> info = CreateAudioSource();
        if (!info) return nullptr;
        m_AudioSourceIdleList.push_back(std::move(*info));
    }
    // splice relinks the list node without copying it, so the returned pointer stays valid while
    // the entry changes lists, until it is erased.
    m_AudioSourceUsingList.splice(m_AudioSourceUsingList.end(), m_AudioSourceIdleList, m_AudioSourceIdleList.begin());
    AudioSourceInfo& info = m_AudioSourceUsingList.back();
    if (eng::GameObject* o = info.go.Get()) o->SetActive(true);
    return &info;
}

bool SoundSource::PlayClip2D(const std::shared_ptr<eng::AudioClip>& clip, float volume) {
    AudioSourceInfo* info = PopIdleSource();
    if (!info) return false;
    // Not null here: PopIdleSource has just dropped dead entries from the front or made a new
    // source.
    eng::AudioSource* source = info->source.Get();
    info->clip = clip;
    source->SetClip(clip);
    source->SetVolume(volume);
    source->SetLoop(false);
    source->SetSpatialBlend(0);
    source->PlayOneShot(clip, volume);
    return true;
}

void SoundSource::Update() {
    // From the last to the first, as the entries are taken out on the way.
    for (auto it = m_AudioSourceUsingList.end(); it != m_AudioSourceUsingList.begin();) {
        --it;
        eng::AudioSource* source = it->source.Get();
        if (source && source->isPlaying()) continue;
        it->Reset();
        // Taken before the entry leaves, since afterwards its neighbours are those of the idle
        // list. With A, B, C in use and B finished, next is C, B moves over, and the loop steps
        // back from C to A.
        auto next = std::next(it);
        if (source) m_AudioSourceIdleList.splice(m_AudioSourceIdleList.end(), m_AudioSourceUsingList, it);
        else m_AudioSourceUsingList.erase(it);
        it = next;
    }
}

void SoundSource::StopAll() {
    for (AudioSourceInfo& info : m_AudioSourceUsingList) {
        if (eng::AudioSource* source = info.source.Get()) source->Stop();
        info.Reset();
    }
    // Sources destroyed by someone else are left out rather than handed out again.
    m_AudioSourceUsingList.remove_if([](const AudioSourceInfo& info) { return !info.source; });
    // Moves all remaining entries at once and leaves the used list empty.
    m_AudioSourceIdleList.splice(m_AudioSourceIdleList.end(), m_AudioSourceUsingList);
}
