/*
 * Turns a sound's name into a clip and plays it, either as the one looping track on a source of
 * its own or as a short effect on a SoundSource pool. OnInit builds both outputs and fills the
 * clip map, which GetAudioClip later reads and tops up for PlayBGM and PlaySound2D. An effect
 * passes soundOff, the clip lookup and the frame's play list before PlaySound checks m_IsSoundOn
 * and hands it to the pool. The play list is emptied at the end of the frame, and Update lets the
 * pool reclaim finished sources.
 */
#include "game/audio/SoundManager.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/audio/SoundDefine.h"
#include "game/data/PlayerPrefs.h"
#include "game/resources/ResourceManager.h"

namespace {
// A child of `parent` named `name`: an object of that name anywhere in the scene, else a new one.
eng::GameObject* FindOrCreateChild(eng::GameObject& parent, const char* name) {
    eng::Scene& scene = parent.scene();
    eng::GameObject* go = scene.HiddenRoot().FindDeep(name);
    if (!go) go = scene.CreateGameObject(name);
    // A found object is moved here from wherever it was, so a repeated set-up reuses it instead of
    // adding another.
    go->SetParent(&parent, false);
    return go;
}
}  // namespace

void SoundManager::OnInit() {
    m_BGM.Reset();
    m_SoundRoot.Reset();

    eng::GameObject* bgmObject = FindOrCreateChild(gameObject(), "[_BGM]");
    eng::AudioSource* bgm = bgmObject->GetComponent<eng::AudioSource>();
    if (!bgm) bgm = bgmObject->AddComponent<eng::AudioSource>();
    bgm->playOnAwake = false;
    bgm->SetSpatialBlend(0);
    m_BGM = bgm;

    // A pool that exists already is kept if OnInit runs again. A new one starts with three sources
    // and, with -1, no cap.
    if (!m_SoundSource) {
        eng::GameObject* soundRoot = FindOrCreateChild(gameObject(), "[_SOUND]");
        m_SoundRoot = soundRoot;
        m_SoundSource = std::make_unique<SoundSource>(soundRoot, 3, -1);
    }

    LoadSounds();
    gameObject().MarkDontDestroyOnLoad();

    // The two stored flags have opposite senses: effects are refused when UI_SoundOff is 1, music
    // may start when UI_BGM is 0. With neither stored, both read as 0, so effects are accepted and
    // music may start.
    soundOff = PlayerPrefs::GetInt("UI_SoundOff", 0) == 1;
    m_IsBGMOn = PlayerPrefs::GetInt("UI_BGM", 0) == 0;
}

void SoundManager::OnEnable() {
    // A clearing loop that still runs is kept, so enabling again does not start a second one.
    if (eng::RoutineScheduler* s = eng::RoutineScheduler::Current(); s && s->IsRunning(m_ClearRoutine)) return;
    m_ClearRoutine = eng::StartCoroutine(this, ClearPlayListAtEndOfFrame());
}

eng::Routine SoundManager::ClearPlayListAtEndOfFrame() {
    for (;;) {
        co_await eng::WaitForEndOfFrame();
        m_SoundPlayList.clear();
    }
}

void SoundManager::Update() {
    if (m_SoundSource) m_SoundSource->Update();
}

void SoundManager::LoadSounds() {
    m_AudioClipsDic.clear();
    ResourceManager& resources = ResourceManager::Instance();
    for (const std::string& folder : SoundDefine::soundsPaths) {
        for (const std::string& path : eng::AudioClip::ListFolder(folder)) {
            std::shared_ptr<eng::AudioClip> clip = resources.Load<eng::AudioClip>(path);
            if (!clip) continue;  // the loader has said why
            if (m_AudioClipsDic.count(clip->name())) {
                eng::Log::Warning("SoundManager",
                                  eng::StrFormat("SoundManager.LoadSounds() : clip is Exist in m_AudioClipsDic, clip.name = {0}",
                                                 clip->name()));
                continue;
            }
            m_AudioClipsDic.emplace(clip->name(), std::move(clip));
        }
    }
}

std::shared_ptr<eng::AudioClip> SoundManager::GetAudioClip(const std::string& soundName) {
    if (soundName.empty()) return nullptr;
    if (auto it = m_AudioClipsDic.find(soundName); it != m_AudioClipsDic.end()) {
        if (it->second && !it->second->IsDestroyed()) return it->second;
        m_AudioClipsDic.erase(it);
    }
    // For "merge_3" this asks for "Sounds/merge_3". A failed load leaves no entry, so the next
    // request for that name tries the loader again.
    std::shared_ptr<eng::AudioClip> clip =
        ResourceManager::Instance().Load<eng::AudioClip>(SoundDefine::soundsPaths[0] + soundName);
    if (clip) m_AudioClipsDic[soundName] = clip;
    return clip;
}

bool SoundManager::PlayBGM(const std::string& soundName, float volume) {
    std::shared_ptr<eng::AudioClip> clip = GetAudioClip(soundName);
    eng::AudioSource* bgm = m_BGM.Get();
    if (!clip || !bgm) return false;
    if (bgm->isPlaying()) bgm->Stop();
    bgm->SetClip(std::move(clip));
    bgm->SetVolume(volume);
    bgm->SetLoop(true);
    bgm->SetSpatialBlend(0);
    // With music off, the clip, volume and loop are still set and the call reports true, though
    // nothing starts.
    if (m_IsBGMOn) bgm->Play();
    return true;
}

void SoundManager::SetBGMVolume(float volume) {
    if (eng::AudioSource* bgm = m_BGM.Get()) bgm->SetVolume(volume);
}

void SoundManager::StopBGM(bool clearCurrentClip) {
    eng::AudioSource* bgm = m_BGM.Get();
    if (!bgm) return;
    if (bgm->isPlaying()) bgm->Stop();
    if (clearCurrentClip) bgm->SetClip(nullptr);
}

void SoundManager::EnableSound() {
    if (m_IsSoundOn) return;
    // The flag changes before the event, so a listener that asks IsSoundOn() gets the new state.
    m_IsSoundOn = true;
    onSoundEnableChanged.Invoke(true);
}

void SoundManager::DisableSound() {
    if (!m_IsSoundOn) return;
    if (m_SoundSource) m_SoundSource->StopAll();
    m_IsSoundOn = false;
    onSoundEnableChanged.Invoke(false);
}

bool SoundManager::PlaySound2D(const std::string& soundName, float volume) {
    if (soundOff) return false;
    std::shared_ptr<eng::AudioClip> clip = GetAudioClip(soundName);
    if (!clip) return false;
    // The clip is compared as well as the name, because LoadSounds keys the map by clip name and
    // GetAudioClip by requested name, so two names may share a clip. Three requests for "drop" in
    // one frame give one entry and one sound.
    const bool already = std::any_of(m_SoundPlayList.begin(), m_SoundPlayList.end(), [&](const SoundPlayInfo& info) {
        return info.soundName == soundName || info.clip == clip;
    });
    if (already) return true;
    SoundPlayInfo info;
    info.soundName = soundName;
    info.clip = std::move(clip);
    info.is3D = false;
    info.volume = volume;
    info.playMode = m_PlayMode;
    // Listed even while m_IsSoundOn is false, so a repeat in the same frame adds nothing even if
    // effects are switched on in between.
    m_SoundPlayList.push_back(info);
    if (info.playMode == PlayMode::Immediate) PlaySound(info);
    return true;
}

void SoundManager::PlaySound(const SoundPlayInfo& info) {
    if (!m_IsSoundOn || !m_SoundSource) return;
    m_SoundSource->PlayClip2D(info.clip, info.volume);
}
