#pragma once
// What an audio output offers the engine: voices that play one clip at a time, once or looping.
#include <memory>
#include <cstddef>
#include <string_view>

namespace eng {

class AudioClip;

/// One output of a back end, owned by one source (a mixer channel). -1 is none.
using AudioVoice = int;

/// An audio output. Every sound is flat (2D): no position, no panning. Main thread only.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    /// "sdl_mixer" or "silent", for messages.
    [[nodiscard]] virtual std::string_view Name() const = 0;
    /// True for the back end that only records (no device).
    [[nodiscard]] virtual bool IsSilent() const = 0;

    /// A new voice; it is the caller's until CloseVoice. Voices of closed callers are reused.
    virtual AudioVoice OpenVoice() = 0;
    /// Stops the voice and gives it back. An unknown voice is ignored.
    virtual void CloseVoice(AudioVoice voice) = 0;
    /// Starts `clip` from its beginning on `voice`, cutting whatever played there. `volume` is
    /// 0..1 (clamped); with `loop` it repeats until stopped. False (logged) when it cannot play: an
    /// unknown voice, no clip, or a clip that was unloaded.
    virtual bool Play(AudioVoice voice, std::shared_ptr<AudioClip> clip, float volume, bool loop) = 0;
    /// Stops the voice; nothing happens when it is silent already.
    virtual void Stop(AudioVoice voice) = 0;
    /// Changes the volume of the voice (0..1, clamped) at once, also while it plays.
    virtual void SetVolume(AudioVoice voice, float volume) = 0;
    /// True while the voice plays: a looping clip until stopped, a one-shot until its end.
    [[nodiscard]] virtual bool IsPlaying(AudioVoice voice) = 0;
    /// Seconds into the clip the voice plays (within the current loop); 0 when silent.
    [[nodiscard]] virtual float Position(AudioVoice voice) = 0;
    /// Voices opened and not yet closed.
    [[nodiscard]] virtual int OpenVoiceCount() const = 0;

protected:
    /// The entry of `voice` in a back end's `slots` (each with a bool `open`), or nullptr when the
    /// voice is not open: out of range, never opened or closed.
    template <class Slots>
    static auto OpenSlot(Slots& slots, AudioVoice voice) -> decltype(&slots[0]) {
        if (voice < 0 || static_cast<std::size_t>(voice) >= slots.size() || !slots[voice].open) return nullptr;
        return &slots[voice];
    }
    /// Whether Play may start `clip` on `voice`, which the back end found `open` or not; when not,
    /// it says why (the same message from every back end).
    static bool CanPlay(AudioVoice voice, bool open, const AudioClip* clip);
};

}  // namespace eng
