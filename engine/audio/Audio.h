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
