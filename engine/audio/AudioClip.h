#pragma once
// A sound held in memory: decoded 16-bit samples, loaded from a WAV (or Ogg Vorbis) resource.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/Resources.h"

namespace eng {

/// Decoded sound. Shared by whoever holds it (caches, sources, the back end while it plays).
/// Unload() frees the samples and marks the clip destroyed; a cache then loads it again.
class AudioClip : public Asset {
public:
    /// Loads "<path>.wav", else "<path>.ogg", from the resource root. A missing file gives nullptr
    /// without a log line (games look sound names up freely); a file that cannot be decoded gives
    /// nullptr and one error line naming it. A long plain PCM WAV (the music) is not decoded: the
    /// clip is streamed from its file while it plays (see StreamFile).
    static std::shared_ptr<AudioClip> LoadResource(std::string_view resourcePath);
    /// Decodes a whole file held in memory: WAV (PCM 8/16/24/32-bit, float, ADPCM), or Ogg Vorbis
    /// while the SDL_mixer device is open. `name` becomes name(). nullptr with the reason in `error`.
    static std::shared_ptr<AudioClip> Decode(std::string_view bytes, std::string name, std::string& error);
    /// A clip from interleaved 16-bit samples (frames × channels values). nullptr (logged) when the
    /// rate is not positive, channels are not 1..8, or the sample count does not fill whole frames.
    static std::shared_ptr<AudioClip> FromSamples(std::string name, int frequency, int channels,
                                                  std::vector<int16_t> samples);
    /// Resource paths (no extension) of the audio files under `folder` and its sub-folders, sorted;
    /// one entry per file, so "a.wav" beside "a.ogg" gives "folder/a" twice. Empty for a folder that
    /// is missing or leaves the resource root.
    [[nodiscard]] static std::vector<std::string> ListFolder(std::string_view folder);

    /// The asset name: the last part of the resource path ("merge" for "Sounds/merge").
    [[nodiscard]] const std::string& name() const { return m_Name; }
    [[nodiscard]] int frequency() const { return m_Frequency; }  ///< frames per second
    [[nodiscard]] int channels() const { return m_Channels; }    ///< 1 mono, 2 stereo, ...
    [[nodiscard]] int samples() const { return m_Frames; }       ///< frames (samples per channel)
    [[nodiscard]] float length() const;                          ///< seconds; 0 once unloaded
    /// WAV files above this many bytes of samples are streamed rather than decoded whole.
    static constexpr std::size_t kStreamAbove = 1 << 20;
    /// Reads only the header of a plain PCM WAV file (8 or 16 bits): the clip then holds no
    /// samples and plays from `file`. nullptr with the reason in `error` for any other file.
    static std::shared_ptr<AudioClip> OpenStream(const std::filesystem::path& file, std::string name, std::string& error);
    /// The file a streamed clip plays from; empty for a decoded one.
    [[nodiscard]] const std::filesystem::path& StreamFile() const { return m_StreamFile; }
    /// Interleaved samples; empty once unloaded, and for a streamed clip.
    [[nodiscard]] const std::vector<int16_t>& Data() const { return m_Data; }
    [[nodiscard]] bool IsLoaded() const { return !IsDestroyed() && m_Frames > 0; }

    /// Frees the samples and what back ends built from them (voices playing the clip stop), then
    /// marks the clip destroyed. A second call does nothing.
    void Unload();

    /// Back ends keep what they build from the samples (a mixer chunk) here, under a key of their
    /// own; a new key replaces the old data. Freed by Unload() or with the clip. Main thread only.
    [[nodiscard]] void* BackendData(uint64_t key) const { return m_BackendKey == key ? m_Backend.get() : nullptr; }
    void SetBackendData(uint64_t key, std::shared_ptr<void> data);

private:
    std::string m_Name;
    int m_Frequency = 0;
    int m_Channels = 0;
    int m_Frames = 0;
    std::vector<int16_t> m_Data;
    std::filesystem::path m_StreamFile;
    uint64_t m_BackendKey = 0;
    std::shared_ptr<void> m_Backend;
};

}  // namespace eng
