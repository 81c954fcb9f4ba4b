/*
 * Builds AudioClip objects from resource files or from samples in memory. LoadResource finds the
 * file and first tries OpenStream for a large WAV, which keeps only the path and format; other
 * files, and a WAV that OpenStream refuses, go whole through Decode. Decode walks a WAV's chunks
 * before SDL sees them and leaves interleaved signed 16-bit samples in the clip. Decode and
 * OpenStream return nullptr with the reason in `error` and log nothing; LoadResource and
 * FromSamples do the logging. A back end may attach data of its own to a clip, and Unload releases
 * that ahead of the samples.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/Log.h"

namespace eng {
namespace {
// OpenStream states the same limit as a literal 8, so the two change together.
constexpr int kMaxChannels = 8;

// substr shortens its count at the end of `bytes`, so input shorter than `magic` compares unequal
// instead of being read past its end.
bool StartsWith(std::string_view bytes, std::string_view magic) { return bytes.substr(0, magic.size()) == magic; }

// Takes the most significant byte first, which in little-endian data is the last one: 24 08 00 00
// (hex) gives 0x824 = 2084. The caller makes sure that `at + size` lies inside `bytes`; `size` is
// at most 8.
uint64_t ReadUnsigned(std::string_view bytes, size_t at, int size, bool bigEndian) {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
        const auto byte = static_cast<uint8_t>(bytes[at + static_cast<size_t>(bigEndian ? i : size - 1 - i)]);
        value = (value << 8) | byte;
    }
    return value;
}

// The decoder believes the lengths a file declares; a 4 KB file saying its samples are 4 GB long
// would have it allocate them. So every chunk must end inside the file (an RF64 file's 64-bit
// lengths too), and there must be a "fmt " and a "data" chunk.
bool CheckRiffChunks(std::string_view bytes, std::string& error) {
    const bool bigEndian = StartsWith(bytes, "RIFX");
    const bool rf64 = StartsWith(bytes, "RF64");
    // The size test comes first because substr throws when its start lies past the end.
    if (bytes.size() < 12 || bytes.substr(8, 4) != "WAVE") {
        error = "not a WAV file (no WAVE header)";
        return false;
    }
    // Filled from "ds64", so that chunk has to precede "data" for its length to count.
    uint64_t rf64Data = 0;
    bool format = false, data = false;
    // Fewer than 8 bytes left cannot hold a chunk header; such a tail ends the walk without an
    // error.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string_view id = bytes.substr(at, 4);
        uint64_t length = ReadUnsigned(bytes, at + 4, 4, bigEndian);
        // The body of "ds64" starts with the 64-bit RIFF size; the data size follows at offset 8.
        // The last test keeps that read inside the file.
        if (rf64 && id == "ds64" && length >= 24 && at + 8 + 24 <= bytes.size()) {
            rf64Data = ReadUnsigned(bytes, at + 8 + 8, 8, false);
        }
        // In RF64 a 32-bit length of all ones means that the real one is in "ds64".
        if (rf64 && id == "data" && length == 0xffffffffu) length = rf64Data;
        // Cannot wrap below zero: the loop condition guarantees 8 bytes from `at`.
        const uint64_t left = bytes.size() - at - 8;
        if (length > left) {
            error = StrFormat("its \"{0}\" chunk says {1} bytes but the file holds {2} after it", std::string(id), length,
                              left);
            return false;
        }
        format = format || id == "fmt ";
        data = data || id == "data";
        // A 5-byte chunk at 12 puts the next at 12 + 8 + 5 + 1 = 26. If the file ends without the
        // pad byte, `at` lands one past the end and the loop stops.
        at += 8 + static_cast<size_t>(length) + static_cast<size_t>(length & 1);  // chunks are padded to even
    }
    if (!format || !data) {
        error = format ? "it has no \"data\" chunk" : "it has no \"fmt \" chunk";
        return false;
    }
    return true;
}

std::string LastPart(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Converts raw samples of any SDL format to interleaved signed 16-bit at the same rate and channel
// count. False with the reason in `error`.
bool ToS16(const Uint8* data, size_t length, SDL_AudioFormat format, int channels, int frequency,
           std::vector<int16_t>& out, std::string& error) {
    // Rate and channel count are the same on both sides, so only the sample format can change.
    // `built` is 0 when the data is S16 already, 1 when a conversion is needed and negative on
    // failure.
    SDL_AudioCVT cvt;
    const int built = SDL_BuildAudioCVT(&cvt, format, static_cast<Uint8>(channels), frequency, AUDIO_S16SYS,
                                        static_cast<Uint8>(channels), frequency);
    if (built < 0) {
        error = StrFormat("unsupported sample format: {0}", SDL_GetError());
        return false;
    }
    // SDL counts bytes in an int, and the conversion may need `len_mult` times the input. With a
    // factor of 2 the limit is 1073741823 bytes.
    if (length > static_cast<size_t>(INT32_MAX / std::max(cvt.len_mult, 1))) {
        error = "the sound is too long";
        return false;
    }
    // Succeeds with no samples; Decode turns that into its own error.
    if (length == 0) {
        out.clear();
        return true;
    }
    // SDL converts in place, so the buffer has room for the largest intermediate form, and the
    // const input is copied into it.
    std::vector<Uint8> buffer(length * static_cast<size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(buffer.data(), data, length);
    if (built > 0) {
        cvt.buf = buffer.data();
        cvt.len = static_cast<int>(length);
        if (SDL_ConvertAudio(&cvt) < 0) {
            error = StrFormat("cannot convert the samples: {0}", SDL_GetError());
            return false;
        }
        // The buffer may be larger than the result; only `len_cvt` bytes are samples.
        length = static_cast<size_t>(cvt.len_cvt);
    }
    // A stereo frame is 4 bytes, so 4098 bytes are cut to 4096, which is 2048 values. `channels`
    // must be at least 1 here.
    const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(channels);
    length -= length % frameBytes;  // a torn last frame is dropped
    out.resize(length / sizeof(int16_t));
    std::memcpy(out.data(), buffer.data(), length);
    return true;
}
}  // namespace

// Divides in double because a float cannot hold every frame count above 16777216. 66150 frames at
// 44100 Hz give 1.5 s; an unloaded clip gives 0.
float AudioClip::length() const {
    return m_Frequency > 0 ? static_cast<float>(static_cast<double>(m_Frames) / m_Frequency) : 0.f;
}

// A second call does nothing. The name is kept, since AudioBackend::CanPlay reports an unloaded
// clip by it.
void AudioClip::Unload() {
    if (IsDestroyed()) return;
    // The back end's data first: freeing a mixer chunk halts the channels that play it.
    m_Backend.reset();
    m_BackendKey = 0;
    m_Data.clear();
    // clear alone keeps the capacity, and with it the memory.
    m_Data.shrink_to_fit();
    m_Frames = 0;
    Destroy();
}

// The shared_ptr<void> remembers the deleter it was created with, so the clip can free the data
// without knowing its type.
void AudioClip::SetBackendData(uint64_t key, std::shared_ptr<void> data) {
    m_Backend.reset();  // the old data goes before the new is kept (it may own a chunk of a closed device)
    m_Backend = std::move(data);
    m_BackendKey = key;
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, int frequency, int channels,
                                                  std::vector<int16_t> samples) {
    // `channels` is checked before it divides. An empty vector passes and gives a clip of 0
    // frames, which Decode would refuse.
    if (frequency <= 0 || channels < 1 || channels > kMaxChannels || samples.size() % static_cast<size_t>(channels) != 0 ||
        samples.size() / static_cast<size_t>(channels) > static_cast<size_t>(INT32_MAX)) {
        Log::Error("Audio", StrFormat("clip {0}: bad samples ({1} Hz, {2} channels, {3} values)", name, frequency,
                                      channels, samples.size()));
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->m_Name = std::move(name);
    clip->m_Frequency = frequency;
    clip->m_Channels = channels;
    // Counted before the vector is moved away: 88200 stereo values are 44100 frames.
    clip->m_Frames = static_cast<int>(samples.size() / static_cast<size_t>(channels));
    clip->m_Data = std::move(samples);
    return clip;
}

// The first four bytes choose the decoder, not the file's extension. Pass `error` empty: the
// channel message below is written only when nothing else has filled it.
std::shared_ptr<AudioClip> AudioClip::Decode(std::string_view bytes, std::string name, std::string& error) {
    if (bytes.empty()) {
        error = "the file is empty";
        return nullptr;
    }
    // SDL_RWFromConstMem takes the size as an int.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
        error = "the file is too large";
        return nullptr;
    }
    std::vector<int16_t> samples;
    int frequency = 0, channels = 0;
    if (StartsWith(bytes, "RIFF") || StartsWith(bytes, "RIFX") || StartsWith(bytes, "RF64")) {
        if (!CheckRiffChunks(bytes, error)) {
            error = "not a readable WAV file: " + error;
            return nullptr;
        }
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        SDL_AudioSpec wav;
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        // The 1 has SDL close `rw` whether or not loading succeeds.
        if (!rw || !SDL_LoadWAV_RW(rw, 1, &wav, &buffer, &length)) {
            error = StrFormat("not a readable WAV file: {0}", SDL_GetError());
            return nullptr;
        }
        frequency = wav.freq;
        channels = wav.channels;
        // The range test guards ToS16, which narrows the count to 8 bits and divides by it.
        const bool converted = channels >= 1 && channels <= kMaxChannels &&
                               ToS16(buffer, length, wav.format, channels, frequency, samples, error);
        // Freed before the result is looked at, so the failure path does not leak it; `samples` is
        // a copy.
        SDL_FreeWAV(buffer);
        if (!converted) {
            if (error.empty()) error = StrFormat("{0} channels (1 to {1} are played)", channels, kMaxChannels);
            return nullptr;
        }
    } else if (StartsWith(bytes, "OggS")) {
        // SDL_mixer decodes Vorbis only into the format of an open device.
        int deviceFrequency = 0, deviceChannels = 0;
        Uint16 deviceFormat = 0;
        if (Mix_QuerySpec(&deviceFrequency, &deviceFormat, &deviceChannels) == 0) {
            error = "Ogg Vorbis is decoded only while the audio device is open; use a WAV file";
            return nullptr;
        }
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!chunk) {
            error = StrFormat("not a readable Ogg Vorbis file: {0}", Mix_GetError());
            return nullptr;
        }
        // The chunk is already in the device's format, so the clip takes the device's rate and
        // channels, not the file's: a 22050 Hz mono file on a 44100 Hz stereo device becomes a
        // 44100 Hz stereo clip.
        frequency = deviceFrequency;
        channels = deviceChannels;
        const bool converted = ToS16(chunk->abuf, chunk->alen, deviceFormat, channels, frequency, samples, error);
        Mix_FreeChunk(chunk);
        if (!converted) return nullptr;
    } else {
        error = "neither a WAV nor an Ogg Vorbis file";
        return nullptr;
    }
    if (samples.empty()) {
        error = "the file holds no samples";
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->m_Name = std::move(name);
    clip->m_Frequency = frequency;
    clip->m_Channels = channels;
    clip->m_Frames = static_cast<int>(samples.size() / static_cast<size_t>(channels));
    clip->m_Data = std::move(samples);
    return clip;
}

// Reads headers up to the "data" chunk and no samples. "fmt " has to come before "data", because
// the zeros set at the start fail the format check.
std::shared_ptr<AudioClip> AudioClip::OpenStream(const std::filesystem::path& file, std::string name, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return nullptr;
    }
    // Built byte by byte, lowest first, so the result does not depend on the machine's byte order.
    // The casts keep the top byte from being shifted into a sign bit.
    auto u32 = [](const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; };
    auto u16 = [](const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); };
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
        error = "not a WAV file";
        return nullptr;
    }
    int format = 0, channels = 0, rate = 0, bits = 0;
    for (;;) {
        unsigned char head[8];
        if (!in.read(reinterpret_cast<char*>(head), 8)) {
            error = "no sample data";
            return nullptr;
        }
        const uint32_t size = u32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) {
                error = "a short format chunk";
                return nullptr;
            }
            format = u16(fmt), channels = u16(fmt + 2), rate = static_cast<int>(u32(fmt + 4)), bits = u16(fmt + 14);
            // Skips what an extended format chunk adds, plus padding: a size of 18 leaves 2 bytes
            // to skip.
            in.seekg(size - 16 + (size & 1), std::ios::cur);
        } else if (std::memcmp(head, "data", 4) == 0) {
            // Format 1 is integer PCM. A rate above INT32_MAX turned negative in the cast and is
            // refused here too. Past this check the frame size below is at least 1 byte.
            if (format != 1 || (bits != 8 && bits != 16) || channels < 1 || channels > 8 || rate <= 0) {
                error = "not plain 8- or 16-bit PCM";
                return nullptr;
            }
            auto clip = std::make_shared<AudioClip>();
            clip->m_Name = std::move(name);
            clip->m_Frequency = rate;
            clip->m_Channels = channels;
            // For 16-bit stereo a frame is 2 * 16 / 8 = 4 bytes, so 1764000 bytes are 441000
            // frames, 10 s at 44100 Hz. The clamp matters for 1-byte frames, whose count can
            // exceed an int.
            clip->m_Frames = static_cast<int>(std::min<uint64_t>(size / static_cast<uint32_t>(channels * bits / 8), INT32_MAX));
            clip->m_StreamFile = file;
            if (clip->m_Frames <= 0) {
                error = "no sample data";
                return nullptr;
            }
            return clip;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
}

std::shared_ptr<AudioClip> AudioClip::LoadResource(std::string_view resourcePath) {
    const std::filesystem::path file = Resources::Resolve(resourcePath, {".wav", ".ogg"});
    if (file.empty()) return nullptr;  // a missing sound is the caller's business, not an error
    std::error_code ec;
    // file_size returns the largest value on failure, which would pass as a long file; `ec` is
    // therefore tested after the call.
    if (file.extension() == ".wav" && std::filesystem::file_size(file, ec) > kStreamAbove && !ec) {
        // This reason is dropped, because Decode reports its own if it fails as well.
        std::string error;
        if (auto clip = OpenStream(file, LastPart(resourcePath), error)) return clip;
        // Another kind of WAV is decoded whole, as a short one is.
    }
    std::string bytes;
    if (!Resources::ReadFile(file, bytes)) {
        Log::Error("Audio", StrFormat("clip {0}: cannot read {1}", resourcePath, file.string()));
        return nullptr;
    }
    std::string error;
    auto clip = Decode(bytes, LastPart(resourcePath), error);
    if (!clip) Log::Error("Audio", StrFormat("clip {0}: {1}: {2}", resourcePath, file.string(), error));
    return clip;
}

// Returns paths in the form LoadResource takes, without extension: "music/a.wav" is listed as
// "music/a". A .wav and an .ogg of the same name give the same path twice.
std::vector<std::string> AudioClip::ListFolder(std::string_view folder) {
    std::vector<std::string> paths;
    std::string prefix(folder);
    while (!prefix.empty() && (prefix.back() == '/' || prefix.back() == '\\')) prefix.pop_back();
    // An empty folder means the resource root; an unsafe path gives an empty list.
    if (!prefix.empty() && !Resources::IsSafePath(prefix)) return paths;
    const std::filesystem::path dir = prefix.empty() ? Resources::Root() : Resources::Root() / prefix;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return paths;
    // With `ec` a directory error ends the walk instead of throwing, and the paths found so far
    // are returned.
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // Resources resolve the lowercase extensions only, so "A.WAV" could never be loaded.
        const std::filesystem::path ext = it->path().extension();
        if (ext != ".wav" && ext != ".ogg") continue;
        std::filesystem::path relative = it->path().lexically_relative(dir);
        relative.replace_extension();
        // generic_string uses forward slashes on every platform.
        std::string path = relative.generic_string();
        if (!prefix.empty()) path = prefix + "/" + path;
        paths.push_back(std::move(path));
    }
    // Directory iteration has no defined order; sorting makes the list repeatable.
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace eng
