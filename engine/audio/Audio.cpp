#include "engine/audio/Audio.h"

#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/MixerAudio.h"
#include "engine/audio/SilentAudio.h"
#include "engine/core/Lifetime.h"
#include "engine/core/Log.h"

namespace eng {

bool AudioBackend::CanPlay(AudioVoice voice, bool open, const AudioClip* clip) {
    if (!open) {
        Log::Error("Audio", StrFormat("play on voice {0}, which is not open", voice));
        return false;
    }
    if (!clip || !clip->IsLoaded()) {
        Log::Warning("Audio", StrFormat("voice {0}: no clip to play ({1})", voice,
                                        clip ? clip->name() + " was unloaded" : std::string("none given")));
        return false;
    }
    return true;
}

namespace {
std::unique_ptr<AudioBackend> g_backend;
uint32_t g_generation = 1;
bool g_closeArmed = false;

void Install(std::unique_ptr<AudioBackend> backend) {
    g_backend.reset();  // the old device closes before a new one opens
    g_backend = std::move(backend);
    ++g_generation;
    if (!g_closeArmed) {
        g_closeArmed = true;
        Lifetime::AtShutdown([] {
            g_closeArmed = false;
            Audio::Close();
        });
    }
}
}  // namespace

AudioBackend& Audio::Open(bool headless) {
    if (headless) {
        Install(std::make_unique<SilentAudio>());
        return *g_backend;
    }
    g_backend.reset();  // SDL_mixer opens one device at a time
    std::string error;
    std::unique_ptr<AudioBackend> mixer = OpenMixerAudio(error);
    if (!mixer) {
        Log::Warning("Audio", StrFormat("cannot open the audio device ({0}); going on without sound", error));
        Install(std::make_unique<SilentAudio>());
        return *g_backend;
    }
    Install(std::move(mixer));
    return *g_backend;
}

void Audio::Close() {
    if (!g_backend) return;
    g_backend.reset();
    ++g_generation;
}

AudioBackend& Audio::Backend() {
    if (!g_backend) Install(std::make_unique<SilentAudio>());
    return *g_backend;
}

SilentAudio* Audio::Recorder() { return dynamic_cast<SilentAudio*>(g_backend.get()); }

uint32_t Audio::Generation() { return g_generation; }

}  // namespace eng
