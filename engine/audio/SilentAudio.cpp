/*
 * Works out from the runtime clock what a device would be playing, so playback advances only as
 * far as Time::Current() does. Nothing runs in the background: a one-shot that has run out stays
 * marked as playing until NoticeEnd looks at its slot. Play, Stop, IsPlaying and HandOver
 * therefore call it before they trust the playing flag. Voice numbers are indexes into m_Slots,
 * whose entries are reused but never removed, so a number stays valid while its voice is open.
 */
#include "engine/audio/SilentAudio.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace eng {
namespace {
double Now() { return Time::Current().unscaledTime; }
int Frame() { return Time::Current().frameCount; }
}  // namespace

SilentAudio::Slot* SilentAudio::Find(AudioVoice voice) { return OpenSlot(m_Slots, voice); }

// Does not notice ends, being const: `playing` can still be true for a one-shot that has run out,
// until a call such as IsPlaying settles it. The pointer leads into m_Slots, so a later OpenVoice
// may invalidate it.
const SilentAudio::VoiceState* SilentAudio::Voice(AudioVoice voice) const {
    const Slot* slot = OpenSlot(m_Slots, voice);
    return slot ? &slot->state : nullptr;
}

void SilentAudio::Record(AudioEvent::Kind kind, AudioVoice voice, const VoiceState& state, double realTime) {
    AudioEvent e;
    e.kind = kind;
    e.voice = voice;
    e.clip = state.clip ? state.clip->name() : std::string();
    e.volume = state.volume;
    e.loop = state.loop;
    e.realTime = realTime;
    e.frame = Frame();
    // Over the limit the older half goes at once, so that a long run costs one move now and then.
    if (m_RecordLimit > 0 && m_Events.size() >= m_RecordLimit) {
        // With a limit of 100 and 100 events held, the oldest 50 go and the new one makes 51.
        m_Events.erase(m_Events.begin(), m_Events.begin() + static_cast<std::ptrdiff_t>(m_Events.size() - m_RecordLimit / 2));
    }
    m_Events.push_back(std::move(e));
}

void SilentAudio::NoticeEnd(AudioVoice voice, Slot& slot) {
    VoiceState& s = slot.state;
    if (!s.playing) return;
    // Tested before the loop flag, so a loop whose clip is destroyed ends too. The moment of
    // destruction is not known here, hence the current time.
    if (!s.clip || s.clip->IsDestroyed()) {
        s.playing = false;
        Record(AudioEvent::Kind::End, voice, s, Now());
        return;
    }
    if (s.loop) return;
    // A 2.5 s clip started at 10.0 and noticed at 13.0 is recorded as ending at 12.5, though with
    // the frame of the noticing.
    const double end = s.startTime + s.clip->length();
    if (Now() >= end) {
        s.playing = false;
        Record(AudioEvent::Kind::End, voice, s, end);
    }
}

AudioVoice SilentAudio::OpenVoice() {
    for (size_t i = 0; i < m_Slots.size(); ++i) {
        if (!m_Slots[i].open) {
            m_Slots[i] = Slot{};
            m_Slots[i].open = true;
            return static_cast<AudioVoice>(i);
        }
    }
    m_Slots.push_back(Slot{});
    m_Slots.back().open = true;
    return static_cast<AudioVoice>(m_Slots.size() - 1);
}

void SilentAudio::CloseVoice(AudioVoice voice) {
    if (Slot* slot = Find(voice)) {
        Stop(voice);
        *slot = Slot{};
    }
}

bool SilentAudio::Play(AudioVoice voice, std::shared_ptr<AudioClip> clip, float volume, bool loop) {
    Slot* slot = Find(voice);
    if (!CanPlay(voice, slot != nullptr, clip.get())) return false;
    // Settles the old sound before its state is overwritten: one that had run out gets an End, one
    // still under way a Stop.
    NoticeEnd(voice, *slot);
    if (slot->state.playing) Record(AudioEvent::Kind::Stop, voice, slot->state, Now());
    VoiceState& s = slot->state;
    s.clip = std::move(clip);
    s.volume = std::clamp(volume, 0.f, 1.f);
    s.loop = loop;
    s.playing = true;
    s.startTime = Now();
    s.startFrame = Frame();
    Record(AudioEvent::Kind::Start, voice, s, s.startTime);
    return true;
}

void SilentAudio::Stop(AudioVoice voice) {
    Slot* slot = Find(voice);
    if (!slot) return;
    NoticeEnd(voice, *slot);
    if (!slot->state.playing) return;
    slot->state.playing = false;
    Record(AudioEvent::Kind::Stop, voice, slot->state, Now());
}

void SilentAudio::SetVolume(AudioVoice voice, float volume) {
    if (Slot* slot = Find(voice)) slot->state.volume = std::clamp(volume, 0.f, 1.f);
}

bool SilentAudio::IsPlaying(AudioVoice voice) {
    Slot* slot = Find(voice);
    if (!slot) return false;
    NoticeEnd(voice, *slot);
    return slot->state.playing;
}

float SilentAudio::Position(AudioVoice voice) {
    if (!IsPlaying(voice)) return 0.f;
    const VoiceState& s = m_Slots[voice].state;
    const double elapsed = std::max(0.0, Now() - s.startTime);
    const double length = s.clip->length();
    // Five seconds into a 2 s loop gives 1.0. The length test keeps fmod from dividing by zero.
    return static_cast<float>(s.loop && length > 0 ? std::fmod(elapsed, length) : std::min(elapsed, length));
}

int SilentAudio::OpenVoiceCount() const {
    return static_cast<int>(std::count_if(m_Slots.begin(), m_Slots.end(), [](const Slot& s) { return s.open; }));
}

int SilentAudio::Count(AudioEvent::Kind kind, std::string_view clipName) const {
    return static_cast<int>(std::count_if(m_Events.begin(), m_Events.end(), [&](const AudioEvent& e) {
        return e.kind == kind && e.clip == clipName;
    }));
}

int SilentAudio::PlayingCount() {
    int playing = 0;
    for (size_t i = 0; i < m_Slots.size(); ++i)
        if (IsPlaying(static_cast<AudioVoice>(i))) ++playing;
    return playing;
}

bool SilentAudio::HandOver(AudioBackend& to) {
    std::vector<AudioVoice> opened;
    bool alike = true;
    for (size_t i = 0; i < m_Slots.size() && alike; ++i) {
        // Closed slots are opened too, to keep the numbering in step; closing them waits for the
        // second pass, as a number freed now could be handed out again.
        opened.push_back(to.OpenVoice());
        alike = opened.back() == static_cast<AudioVoice>(i);
    }
    if (!alike) {
        for (AudioVoice v : opened) to.CloseVoice(v);
        return false;
    }
    for (size_t i = 0; i < m_Slots.size(); ++i) {
        const auto voice = static_cast<AudioVoice>(i);
        Slot& slot = m_Slots[i];
        if (!slot.open) {
            to.CloseVoice(voice);
            continue;
        }
        NoticeEnd(voice, slot);
        const VoiceState& st = slot.state;
        if (st.playing && st.loop && st.clip && st.clip->IsLoaded()) to.Play(voice, st.clip, st.volume, true);
    }
    return true;
}

}  // namespace eng
