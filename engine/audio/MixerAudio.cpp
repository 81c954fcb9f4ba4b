#include "engine/audio/MixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && !defined(__ANDROID__)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace eng {
namespace {
constexpr int kFrequency = 44100;
constexpr int kOutputChannels = 2;
constexpr int kChunkFrames = 1024;  // about 23 ms of latency at 44.1 kHz

// Starts at 1 because a clip without back-end data has key 0. Every device takes a fresh key, so a
// chunk built for a closed device is not found by the next one, even if both use the same format.
std::atomic<uint64_t> g_nextKey{1};

// A clip's samples in the device's format, and the chunk SDL_mixer plays from them.
struct ChunkData {
    // The chunk points into this buffer and has no copy, so the buffer must not be resized or
    // replaced once `chunk` is set.
    std::vector<Uint8> pcm;
    Mix_Chunk* chunk = nullptr;
    ~ChunkData() {
        // Freeing the chunk halts every channel that still plays it, before the bytes go.
        if (chunk) Mix_FreeChunk(chunk);
    }
};

// A streamed clip's music for this device (SDL_mixer plays one music at a time, from the file).
struct MusicData {
    Mix_Music* music = nullptr;
    ~MusicData() {
        if (music) Mix_FreeMusic(music);  // halts it when it plays
    }
};

// The mixer's scale runs from 0 to 128: 0.5 gives 64, and 0.3 gives 38.4, rounded to 38.
int ToMixVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME));
}

class MixerAudio final : public AudioBackend {
public:
    MixerAudio(int frequency, Uint16 format, int channels)
        : m_Key(g_nextKey++), m_Frequency(frequency), m_Format(format), m_OutputChannels(channels) {}

    ~MixerAudio() override {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        m_Voices.clear();
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    [[nodiscard]] std::string_view Name() const override { return "sdl_mixer"; }
    [[nodiscard]] bool IsSilent() const override { return false; }

    AudioVoice OpenVoice() override {
        // The lowest closed slot is taken first: with voices 0 to 2 and voice 1 closed, the next
        // call returns 1 and allocates no channel.
        for (size_t i = 0; i < m_Voices.size(); ++i) {
            if (!m_Voices[i].open) {
                m_Voices[i] = Voice{};
                m_Voices[i].open = true;
                return static_cast<AudioVoice>(i);
            }
        }
        // One mixer channel per voice: the channel count grows with the sources and never shrinks
        // (shrinking would halt the channels above the new count).
        const int wanted = static_cast<int>(m_Voices.size()) + 1;
        // The call returns the number of channels there are now. With three voices `wanted` is 4
        // and the new voice is channel 3. The vector grows only after this succeeds, so voices and
        // channels stay matched.
        if (Mix_AllocateChannels(wanted) < wanted) {
            Log::Error("Audio", StrFormat("cannot allocate mixer channel {0}: {1}", wanted, Mix_GetError()));
            return -1;
        }
        m_Voices.push_back(Voice{});
        m_Voices.back().open = true;
        Mix_Volume(wanted - 1, MIX_MAX_VOLUME);
        return static_cast<AudioVoice>(wanted - 1);
    }

    void CloseVoice(AudioVoice voice) override {
        if (Voice* v = Find(voice)) {
            Halt(voice);
            *v = Voice{};
        }
    }

    bool Play(AudioVoice voice, std::shared_ptr<AudioClip> clip, float volume, bool loop) override {
        Voice* v = Find(voice);
        if (!CanPlay(voice, v != nullptr, clip.get())) return false;
        if (!clip->StreamFile().empty()) return PlayMusic(voice, *v, std::move(clip), volume, loop);
        Mix_Chunk* chunk = ChunkOf(*clip);
        if (!chunk) return false;
        Halt(voice);
        Mix_Volume(voice, ToMixVolume(volume));
        if (Mix_PlayChannel(voice, chunk, loop ? -1 : 0) < 0) {
            Log::Error("Audio", StrFormat("cannot play {0}: {1}", clip->name(), Mix_GetError()));
            v->clip.reset();
            return false;
        }
        v->clip = std::move(clip);
        v->startTicks = SDL_GetTicks64();
        return true;
    }

    void Stop(AudioVoice voice) override {
        if (Voice* v = Find(voice)) {
            Halt(voice);
            v->clip.reset();
        }
    }

    void SetVolume(AudioVoice voice, float volume) override {
        if (!Find(voice)) return;
        if (voice == m_MusicVoice) Mix_VolumeMusic(ToMixVolume(volume));
        else Mix_Volume(voice, ToMixVolume(volume));
    }

    bool IsPlaying(AudioVoice voice) override {
        Voice* v = Find(voice);
        if (!v || !v->clip) return false;
        const bool playing = voice == m_MusicVoice ? Mix_PlayingMusic() != 0 : Mix_Playing(voice) != 0;
        // Destroy() without Unload() leaves the chunk alive: such a clip stops here.
        if (v->clip->IsDestroyed() || !playing) {
            Halt(voice);
            v->clip.reset();
            return false;
        }
        return true;
    }

    float Position(AudioVoice voice) override {
        // This test also guarantees that the voice has a clip, which the code below reads
        // unchecked.
        if (!IsPlaying(voice)) return 0.f;
        const Voice& v = m_Voices[voice];
        // The position is estimated from the clock since Play, not read from the mixer. For a 2
        // second loop started 5 seconds ago the remainder is 1 second.
        const double elapsed = static_cast<double>(SDL_GetTicks64() - v.startTicks) / 1000.0;
        const double length = v.clip->length();
        return static_cast<float>(length > 0 ? std::fmod(elapsed, length) : 0.0);
    }

    [[nodiscard]] int OpenVoiceCount() const override {
        return static_cast<int>(std::count_if(m_Voices.begin(), m_Voices.end(), [](const Voice& v) { return v.open; }));
    }

private:
    struct Voice {
        std::shared_ptr<AudioClip> clip;  ///< kept alive while the channel may read it
        Uint64 startTicks = 0;
        bool open = false;
    };

    /// Stops what the voice plays: its channel, and the music when it is the voice playing it.
    void Halt(AudioVoice voice) {
        Mix_HaltChannel(voice);
        if (voice == m_MusicVoice) {
            Mix_HaltMusic();
            m_MusicVoice = -1;
        }
    }

    // A streamed clip plays as SDL_mixer's one music: a voice that starts one takes it over from
    // the voice that played the last.
    bool PlayMusic(AudioVoice voice, Voice& v, std::shared_ptr<AudioClip> clip, float volume, bool loop) {
        auto* data = static_cast<MusicData*>(clip->BackendData(m_Key));
        if (!data) {
            auto made = std::make_shared<MusicData>();
            made->music = Mix_LoadMUS(clip->StreamFile().string().c_str());
            if (!made->music) {
                Log::Error("Audio", StrFormat("cannot play {0}: {1}", clip->name(), Mix_GetError()));
                return false;
            }
            data = made.get();
            clip->SetBackendData(m_Key, std::move(made));
        }
        Halt(voice);
        if (m_MusicVoice >= 0 && m_MusicVoice != voice) {
            Halt(m_MusicVoice);
            if (Voice* other = Find(m_MusicVoice)) other->clip.reset();
        }
        Mix_VolumeMusic(ToMixVolume(volume));
        if (Mix_PlayMusic(data->music, loop ? -1 : 0) != 0) {
            Log::Error("Audio", StrFormat("cannot play {0}: {1}", clip->name(), Mix_GetError()));
            v.clip.reset();
            return false;
        }
        m_MusicVoice = voice;
        v.clip = std::move(clip);
        v.startTicks = SDL_GetTicks64();
        return true;
    }

    Voice* Find(AudioVoice voice) { return OpenSlot(m_Voices, voice); }

    // The clip's chunk for this device, built from its samples on first use.
    Mix_Chunk* ChunkOf(AudioClip& clip) {
        // The clip owns the chunk, so the pointer is good until the clip is unloaded or destroyed,
        // or its back-end data is replaced.
        if (auto* data = static_cast<ChunkData*>(clip.BackendData(m_Key))) return data->chunk;
        SDL_AudioCVT cvt;
        const int built = SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(clip.channels()), clip.frequency(),
                                            m_Format, static_cast<Uint8>(m_OutputChannels), m_Frequency);
        if (built < 0) {
            Log::Error("Audio", StrFormat("cannot convert {0} for the device: {1}", clip.name(), SDL_GetError()));
            return nullptr;
        }
        const size_t bytes = clip.Data().size() * sizeof(int16_t);
        const size_t mult = static_cast<size_t>(std::max(cvt.len_mult, 1));
        // SDL counts these bytes in int, so the limit covers the enlarged work buffer and not just
        // the samples.
        if (bytes > static_cast<size_t>(INT32_MAX) / mult) {
            Log::Error("Audio", StrFormat("{0} is too long to play", clip.name()));
            return nullptr;
        }
        auto data = std::make_shared<ChunkData>();
        // The conversion runs in place and needs room to grow: 1000 bytes of 22050 Hz mono become
        // about 4000 at 44100 Hz stereo 16-bit.
        data->pcm.resize(bytes * mult);
        std::memcpy(data->pcm.data(), clip.Data().data(), bytes);
        size_t length = bytes;
        if (built > 0) {
            cvt.buf = data->pcm.data();
            cvt.len = static_cast<int>(bytes);
            if (SDL_ConvertAudio(&cvt) < 0) {
                Log::Error("Audio", StrFormat("cannot convert {0} for the device: {1}", clip.name(), SDL_GetError()));
                return nullptr;
            }
            length = static_cast<size_t>(cvt.len_cvt);
        }
        // Cuts the spare work space. This has to come before the chunk is made, because the chunk
        // records the buffer's address and length.
        data->pcm.resize(length);
        data->chunk = Mix_QuickLoad_RAW(data->pcm.data(), static_cast<Uint32>(length));
        if (!data->chunk) {
            Log::Error("Audio", StrFormat("cannot make a chunk of {0}: {1}", clip.name(), Mix_GetError()));
            return nullptr;
        }
        // Read before the move below, which leaves `data` empty.
        Mix_Chunk* chunk = data->chunk;
        clip.SetBackendData(m_Key, std::move(data));
        return chunk;
    }

    uint64_t m_Key;  ///< names this device's data on the clips
    int m_Frequency;
    Uint16 m_Format;
    int m_OutputChannels;
    std::vector<Voice> m_Voices;  ///< index = mixer channel
    AudioVoice m_MusicVoice = -1;  ///< the voice playing SDL_mixer's music, if any
};
/// ALSA writes its own lines to standard error when it finds no sound card ("ALSA lib ...",
/// eight of them); the reason reaches the player as our one warning instead. SDL loads the
/// library itself, so its error handler is set through the same, already loaded, copy.
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && !defined(__ANDROID__)
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif

void QuietAlsa() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && !defined(__ANDROID__)
    static const bool done = [] {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);  // kept: SDL uses it from here on
        if (!alsa) return false;
        auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (!set) return false;
        set(IgnoreAlsaError);
        return true;
    }();
    (void)done;
#endif
}
}  // namespace

std::unique_ptr<AudioBackend> OpenMixerAudio(std::string& error) {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = StrFormat("SDL audio: {0}", SDL_GetError());
        return nullptr;
    }
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kOutputChannels, kChunkFrames) != 0) {
        error = StrFormat("audio device: {0}", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // Vorbis is optional: without it only WAV clips play, which is what the game ships.
    Mix_Init(MIX_INIT_OGG);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    // No channel until a source asks for one.
    Mix_AllocateChannels(0);
    Log::Info("Audio", StrFormat("audio device open: {0} Hz, {1} channels, driver {2}", frequency, channels,
                                 SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?"));
    return std::make_unique<MixerAudio>(frequency, format, channels);
}

}  // namespace eng
