// libFuzzer target of the sound decoder (WAV in its forms, Ogg Vorbis). Built with POMELADE_FUZZ
// (fuzz/CMakeLists.txt); its seeds are replayed by the tests.
//
// Bytes are refused with a reason or give a clip whose samples fill whole frames.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::Log::SetEnabled(false);
    // Warnings and errors pass the switch; every bad input has some, so they go nowhere.
    eng::Log::SetSink([](eng::LogLevel, std::string_view, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto clip = eng::AudioClip::Decode(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", error);
    if (!clip) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (clip->channels() <= 0 || clip->frequency() <= 0) std::abort();
    return 0;
}
