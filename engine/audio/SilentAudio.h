#pragma once
// The back end without a device: plays nothing and writes down every start and stop, with the
// runtime clock's real time and frame. Used by `--headless`, by tests, and when no device opens.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace eng {

/// One entry of the silent back end's record.
struct AudioEvent {
    enum class Kind {
        Start,  ///< a clip began (Play)
        Stop,   ///< a playing clip was stopped: Stop, CloseVoice, or cut by the next Play
        End,    ///< a one-shot reached its end, or its clip was unloaded
    };
    Kind kind = Kind::Start;
    AudioVoice voice = -1;
    std::string clip;       ///< the clip's name()
    float volume = 0;       ///< the voice's volume at that moment
    bool loop = false;
    double realTime = 0;    ///< clock real time (seconds since start); for End, when the clip ran out
    int frame = 0;          ///< clock frame count when the event was recorded
};

class SilentAudio final : public AudioBackend {
public:
    /// What a voice is doing now.
    struct VoiceState {
        std::shared_ptr<AudioClip> clip;  ///< the clip last started; kept after it stops
        float volume = 1;
        bool loop = false;
        bool playing = false;
        double startTime = 0;  ///< real time of the last start
        int startFrame = 0;
    };

    [[nodiscard]] std::string_view Name() const override { return "silent"; }
    [[nodiscard]] bool IsSilent() const override { return true; }
    AudioVoice OpenVoice() override;
    void CloseVoice(AudioVoice voice) override;
    bool Play(AudioVoice voice, std::shared_ptr<AudioClip> clip, float volume, bool loop) override;
    void Stop(AudioVoice voice) override;
    void SetVolume(AudioVoice voice, float volume) override;
    /// A one-shot plays for its clip's length of clock real time from its start.
    [[nodiscard]] bool IsPlaying(AudioVoice voice) override;
    [[nodiscard]] float Position(AudioVoice voice) override;
    [[nodiscard]] int OpenVoiceCount() const override;

    /// Every event so far, oldest first. Ends are written when they are noticed (IsPlaying,
    /// Position, or any call on the voice), with the real time at which the clip ran out.
    [[nodiscard]] const std::vector<AudioEvent>& Events() const { return m_Events; }
    void ClearEvents() { m_Events.clear(); }
    /// Keeps at most about `events` of the latest events (0, the default: all of them). Long
    /// headless runs set one; tests read the whole record.
    void SetRecordLimit(std::size_t events) { m_RecordLimit = events; }
    /// How many events of `kind` name the clip `clipName`.
    [[nodiscard]] int Count(AudioEvent::Kind kind, std::string_view clipName) const;
    /// The state of an open voice, or nullptr.
    [[nodiscard]] const VoiceState* Voice(AudioVoice voice) const;
    /// Voices playing at this moment.
    [[nodiscard]] int PlayingCount();
    /// Opens on `to` (a fresh back end) the same voices, by number, and starts there the loops
    /// playing here (music goes on when a device opens late; one-shots under way are let go).
    /// False, with `to` as it was, when it does not number its voices alike.
    bool HandOver(AudioBackend& to);

private:
    struct Slot {
        VoiceState state;
        bool open = false;
    };
    Slot* Find(AudioVoice voice);
    void NoticeEnd(AudioVoice voice, Slot& slot);
    void Record(AudioEvent::Kind kind, AudioVoice voice, const VoiceState& state, double realTime);

    std::vector<Slot> m_Slots;
    std::vector<AudioEvent> m_Events;
    std::size_t m_RecordLimit = 0;
};

}  // namespace eng
