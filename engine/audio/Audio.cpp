#include "engine/audio/Audio.h"

#include <atomic>
#include <memory>
#include <string>
#ifndef __EMSCRIPTEN__
#include <thread>

#include <SDL_thread.h>
#endif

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

#ifndef __EMSCRIPTEN__
// A device being opened on a thread of its own.
struct Opening {
    std::thread thread;
    std::atomic<bool> done{false};
    std::unique_ptr<AudioBackend> device;
    std::string error;
};
std::unique_ptr<Opening> g_opening;
#endif

void ReportNoDevice(const std::string& error) {
    Log::Warning("Audio", StrFormat("cannot open the audio device ({0}); going on without sound", error));
}

void ArmClose();

/// Waits for a device being opened in the background and lets it go unused.
void DropOpening() {
#ifndef __EMSCRIPTEN__
    if (!g_opening) return;
    if (g_opening->thread.joinable()) g_opening->thread.join();
    g_opening.reset();  // a device that did open closes here
#endif
}

void Install(std::unique_ptr<AudioBackend> backend) {
    DropOpening();
    g_backend.reset();  // the old device closes before a new one opens
    g_backend = std::move(backend);
    ++g_generation;
    ArmClose();
}

void ArmClose() {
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
    DropOpening();
    g_backend.reset();  // SDL_mixer opens one device at a time
    std::string error;
    std::unique_ptr<AudioBackend> mixer = OpenMixerAudio(error);
    if (!mixer) {
        ReportNoDevice(error);
        Install(std::make_unique<SilentAudio>());
        return *g_backend;
    }
    Install(std::move(mixer));
    return *g_backend;
}

void Audio::OpenInBackground() {
#ifdef __EMSCRIPTEN__
    Open(false);
#else
    Install(std::make_unique<SilentAudio>());  // closes what was open: one device at a time
    g_opening = std::make_unique<Opening>();
    Opening* opening = g_opening.get();
    opening->thread = std::thread([opening] {
        opening->device = OpenMixerAudio(opening->error);
        // SDL keeps this thread's error text in storage of its own: a thread SDL did not start
        // must hand it back itself.
        SDL_TLSCleanup();
        opening->done.store(true, std::memory_order_release);
    });
#endif
}

bool Audio::Poll() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    if (!g_opening || !g_opening->done.load(std::memory_order_acquire)) return false;
    if (g_opening->thread.joinable()) g_opening->thread.join();
    std::unique_ptr<Opening> opening = std::move(g_opening);
    if (!opening->device) {
        ReportNoDevice(opening->error);
        return false;
    }
    // The sources keep their voices: the device takes them over under the same numbers.
    auto* silent = dynamic_cast<SilentAudio*>(g_backend.get());
    if (silent && !silent->HandOver(*opening->device)) {
        Install(std::move(opening->device));  // sources take new voices on their next use
        return true;
    }
    g_backend = std::move(opening->device);
    ArmClose();
    return true;
#endif
}

void Audio::FinishOpening() {
#ifndef __EMSCRIPTEN__
    if (!g_opening) return;
    g_opening->thread.join();  // done is set by now
    Poll();
#endif
}

void Audio::Close() {
    DropOpening();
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
