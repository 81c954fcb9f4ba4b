#pragma once
// The run's audio output: opened once at start, silent when headless or when no device opens.
#include <cstdint>

#include "engine/audio/AudioBackend.h"

namespace eng {

class SilentAudio;

class Audio {
public:
    /// Opens the output for the run and returns it: the silent back end when `headless`, else
    /// SDL_mixer on the default device (SDL_INIT_AUDIO, Mix_OpenAudio). When the device cannot be
    /// opened the reason is logged and the silent back end is used instead; the game goes on either
    /// way. Replaces (and closes) a back end opened before; sources then take new voices on their
    /// next use. The output is closed when the runtime shuts down.
    static AudioBackend& Open(bool headless);
    /// Opens SDL_mixer on the default device as Open(false) does, but on a thread of its own, so
    /// that no frame waits for a sound device (one that is missing can take 100 ms to fail). The
    /// silent back end plays meanwhile; Poll installs the device once it is open, and the loops
    /// playing then (the music) go on there. The browser build, without threads, opens at once.
    static void OpenInBackground();
    /// Installs the device opened in the background once it is ready (main thread; the window
    /// shell calls it every frame); true when it did now. A device that did not open is logged
    /// and the silent back end stays.
    static bool Poll();
    /// Waits for a device still being opened in the background, then Poll.
    static void FinishOpening();
    /// Closes the output now (stops every voice, closes the device). The next use opens a silent one.
    static void Close();
    /// The back end in use; a silent one is opened when none is.
    [[nodiscard]] static AudioBackend& Backend();
    /// The silent back end when it is the one in use (its record), else nullptr. Never opens one.
    [[nodiscard]] static SilentAudio* Recorder();
    /// Changes each time a back end is opened or closed (sources keep voices of one generation).
    [[nodiscard]] static uint32_t Generation();
};

}  // namespace eng
