// 16-bit PCM WAV output.
#pragma once

#include <filesystem>
#include <vector>

namespace soundgen {

// A finished clip: one vector per channel (1 = mono, 2 = left/right), samples in [-1, 1].
struct Clip {
    std::vector<std::vector<double>> channels;
};

// Writes `clip` as a canonical RIFF/WAVE file (PCM, 16 bits, kSampleRate). Samples are rounded to
// the nearest step and held to +-32767. Written to a side file first and renamed, so an
// interrupted build never leaves half a clip behind. Throws std::runtime_error on failure.
void writeWav(const std::filesystem::path& path, const Clip& clip);

}  // namespace soundgen
