/*
 * Builds the complete WAV image in memory, header first and then the samples frame by frame, and
 * opens a file only when that is done. The put helpers append the low byte first, as RIFF requires
 * whatever the host's byte order. writeWav checks the clip's shape before working out any size.
 */
#include "tools/soundgen/Wav.h"

#include "tools/soundgen/Dsp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

namespace soundgen {
namespace {

void put16(std::vector<char>& out, std::uint32_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}

void put32(std::vector<char>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The array bound admits only four-character tags; the terminating zero is left out.
void putTag(std::vector<char>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

void writeWav(const std::filesystem::path& path, const Clip& clip) {
    const std::size_t channels = clip.channels.size();
    if (channels < 1 || channels > 2) {
        throw std::runtime_error(path.string() + ": a clip has one or two channels");
    }
    const std::size_t length = clip.channels[0].size();
    for (const auto& c : clip.channels) {
        if (c.size() != length) {
            throw std::runtime_error(path.string() + ": channels of different lengths");
        }
    }
    const std::uint32_t blockAlign = std::uint32_t(channels * 2);
    const std::uint32_t dataBytes = std::uint32_t(length * blockAlign);

    std::vector<char> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // Counts everything after this field: 4 for WAVE, 24 for the fmt chunk and 8 for the data
    // chunk's header, then the samples.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, std::uint32_t(channels));
    put32(out, kSampleRate);
    put32(out, kSampleRate * blockAlign);
    put16(out, blockAlign);
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    for (std::size_t i = 0; i < length; ++i) {
        for (const auto& c : clip.channels) {
            const double v = std::clamp(std::round(c[i] * 32767.0), -32767.0, 32767.0);
            // Going through a signed integer keeps negative samples well defined and in two's
            // complement: -1 becomes 0xFFFF.
            put16(out, std::uint32_t(std::int32_t(v)) & 0xFFFF);
        }
    }

    std::filesystem::path side = path;
    side += ".part";
    {
        std::ofstream file(side, std::ios::binary | std::ios::trunc);
        file.write(out.data(), std::streamsize(out.size()));
        if (!file) {
            throw std::runtime_error("cannot write " + side.string());
        }
    }
    // The stream's scope has ended, so the file is closed before it takes the final name.
    std::filesystem::rename(side, path);
}

}  // namespace soundgen
