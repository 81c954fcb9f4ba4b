#pragma once
// The SDL_mixer back end (private to engine/audio; the game opens audio through Audio::Open).
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace eng {

/// Opens the default audio device through SDL_mixer. nullptr with the reason in `error` when
/// SDL's audio or the device cannot be opened; nothing is left open then.
std::unique_ptr<AudioBackend> OpenMixerAudio(std::string& error);

}  // namespace eng
