#pragma once
// Small WAV files for audio tests, built in memory.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace wavtest {

inline void Put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}
inline void Put32(std::string& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v & 0xffff));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

/// A RIFF/WAVE file: `formatTag` 1 (PCM) or 3 (float), `data` already laid out little-endian.
inline std::string Wav(uint16_t formatTag, int channels, int rate, int bits, const std::string& data) {
    std::string out = "RIFF";
    Put32(out, static_cast<uint32_t>(36 + data.size()));
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, formatTag);
    Put16(out, static_cast<uint16_t>(channels));
    Put32(out, static_cast<uint32_t>(rate));
    Put32(out, static_cast<uint32_t>(rate * channels * bits / 8));
    Put16(out, static_cast<uint16_t>(channels * bits / 8));
    Put16(out, static_cast<uint16_t>(bits));
    out += "data";
    Put32(out, static_cast<uint32_t>(data.size()));
    out += data;
    return out;
}

/// 16-bit PCM from interleaved values.
inline std::string Pcm16(int channels, int rate, const std::vector<int16_t>& samples) {
    std::string data;
    for (int16_t s : samples) Put16(data, static_cast<uint16_t>(s));
    return Wav(1, channels, rate, 16, data);
}

/// A quiet mono tone of `seconds` at `rate` Hz, 16-bit PCM.
inline std::string Tone(double seconds, int rate = 8000, double hz = 440) {
    std::vector<int16_t> samples(static_cast<size_t>(std::lround(seconds * rate)));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate)));
    return Pcm16(1, rate, samples);
}

}  // namespace wavtest
