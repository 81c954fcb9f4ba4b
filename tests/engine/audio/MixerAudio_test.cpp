/*
 * Plays clips through the real mixer back end on SDL's dummy driver, which needs no sound
 * hardware, and uses a driver name that does not exist to reach the silent fallback. Each test
 * sets the driver first, then creates the Runtime, then opens the audio, directly or in the
 * background, because SDL reads the variable when its audio starts. Sources made in the runtime's
 * scene then play clips, and the tests watch isPlaying, the voice count and the log. The back end
 * is shared by the whole process, so tests that got a device close it at the end, and they skip if
 * the dummy device cannot be opened.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

#include "engine/app/Runtime.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SilentAudio.h"
#include "engine/audio/TestWav.h"
#include "engine/core/Log.h"

using namespace eng;

namespace {
// Sets SDL_AUDIODRIVER for one test and puts the old value back.
class AudioDriver {
public:
    explicit AudioDriver(const char* name) {
        // Copies the old value into a string, since setenv may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) m_Old = old;
        setenv("SDL_AUDIODRIVER", name, 1);
    }
    ~AudioDriver() {
        if (m_Old) setenv("SDL_AUDIODRIVER", m_Old->c_str(), 1);
        else unsetenv("SDL_AUDIODRIVER");
    }

private:
    // Empty when the variable was not set at all, which differs from set to an empty text: the
    // first is restored with unsetenv, the second with setenv.
    std::optional<std::string> m_Old;
};

// Waits up to `limit` of wall time for `done`.
template <class F>
bool WaitFor(F done, std::chrono::milliseconds limit) {
    // The steady clock does not jump when the system time is changed, so the limit holds.
    const auto until = std::chrono::steady_clock::now() + limit;
    // Checks the condition before the deadline, so something already true succeeds even with a
    // limit of zero. Sleeping 5 ms a round means the wait can run slightly past the limit.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
}  // namespace

TEST(MixerAudio, PlaysOnTheDummyDeviceAndEndsOneShotsOnTheirOwn) {
    // Declared before the runtime, so it is destroyed after it and the variable stays set for the
    // runtime's whole life.
    AudioDriver driver("dummy");
    Runtime runtime;
    AudioBackend& backend = Audio::Open(false);
    if (backend.IsSilent()) GTEST_SKIP() << "SDL_mixer could not open the dummy audio device here";
    EXPECT_EQ(backend.Name(), "sdl_mixer");

    std::string error;
    auto clip = AudioClip::Decode(wavtest::Tone(0.15, 22050), "tone", error);  // another rate than the device
    ASSERT_NE(clip, nullptr) << error;
    auto* one = runtime.GetScene().CreateGameObject("one")->AddComponent<AudioSource>();
    one->PlayOneShot(clip);
    EXPECT_TRUE(one->isPlaying());
    const auto started = std::chrono::steady_clock::now();
    // The 0.15 s clip has to end without a call to Stop or a frame being run. The five seconds
    // only bound a hang.
    EXPECT_TRUE(WaitFor([&] { return !one->isPlaying(); }, std::chrono::seconds(5)));
    // Shows the clip was really played and not dropped at once. The bound is below 150 ms because
    // a mixer works in blocks and may finish a little early.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));

    // Channels grow with the sources; a looping clip plays until it is stopped or unloaded.
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 5; ++i) {
        auto* s = runtime.GetScene().CreateGameObject("loop")->AddComponent<AudioSource>();
        s->SetClip(clip);
        s->SetLoop(true);
        s->SetVolume(0.5f);
        s->Play();
        sources.push_back(s);
    }
    // Five loops and the first source, which keeps its voice after its one-shot has ended.
    EXPECT_EQ(backend.OpenVoiceCount(), 6);
    // Longer than the 0.15 s clip, so a source still playing afterwards must have started over.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    for (AudioSource* s : sources) EXPECT_TRUE(s->isPlaying());
    sources[0]->Stop();
    EXPECT_FALSE(sources[0]->isPlaying());
    // The sources share this one clip, so a single Unload has to silence the four loops still
    // running.
    clip->Unload();  // frees the chunk, which halts the channels that play it
    for (AudioSource* s : sources) EXPECT_FALSE(s->isPlaying());
    Audio::Close();
}

TEST(MixerAudio, ADeviceThatCannotOpenLeavesTheSilentBackEndAndALine) {
    AudioDriver driver("no-such-driver");
    std::vector<std::string> lines;
    Log::SetEnabled(true);
    // The sink holds a reference to the local lines, so it is taken out right after Open, before
    // an assertion can leave the test early.
    Log::SetSink([&](LogLevel, std::string_view, std::string_view message) { lines.emplace_back(message); });
    Runtime runtime;
    AudioBackend& backend = Audio::Open(false);
    Log::SetSink({});
    EXPECT_TRUE(backend.IsSilent());
    // A recorder is there only with the silent back end in these tests, so it confirms which one
    // was installed.
    EXPECT_NE(Audio::Recorder(), nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("going on without sound"), std::string::npos) << lines[0];
}

// Covers the handover from the silent back end to the device: voices started before it must stay
// valid for their sources. A loop carries on, a one-shot under way ends, and voices of destroyed
// sources are not opened again.
TEST(MixerAudio, ADeviceOpenedInTheBackgroundTakesOverTheMusicAndItsVoices) {
    AudioDriver driver("dummy");
    Runtime runtime;
    std::string error;
    auto clip = AudioClip::Decode(wavtest::Tone(0.15, 22050), "tone", error);
    ASSERT_NE(clip, nullptr) << error;
    Audio::OpenInBackground();
    ASSERT_NE(Audio::Recorder(), nullptr) << "the silent back end plays until the device is open";
    // Before the device: the music (a loop), a one-shot, and a source that let its voice go.
    auto* music = runtime.GetScene().CreateGameObject("music")->AddComponent<AudioSource>();
    music->SetClip(clip);
    music->SetLoop(true);
    music->SetVolume(0.4f);
    music->Play();
    auto* gone = runtime.GetScene().CreateGameObject("gone")->AddComponent<AudioSource>();
    // Takes the voice between music and shot, so destroying this source leaves a gap in the
    // numbering that the handover has to keep.
    gone->PlayOneShot(clip);
    auto* shot = runtime.GetScene().CreateGameObject("shot")->AddComponent<AudioSource>();
    shot->PlayOneShot(clip);
    runtime.GetScene().DestroyImmediate(&gone->gameObject());  // voice 1 is free again

    // Ends the background opening at a known point, so the checks below do not depend on how fast
    // the device opens.
    Audio::FinishOpening();
    if (Audio::Backend().IsSilent()) GTEST_SKIP() << "SDL_mixer could not open the dummy audio device here";
    EXPECT_TRUE(music->isPlaying()) << "the loop goes on on the device";
    EXPECT_FALSE(shot->isPlaying()) << "a one-shot under way is let go";
    EXPECT_EQ(Audio::Backend().OpenVoiceCount(), 2) << "the voices of the living sources, no more";
    // The source's old voice must still work on the new back end, though its earlier sound was
    // dropped.
    shot->PlayOneShot(clip);
    EXPECT_TRUE(shot->isPlaying());
    EXPECT_FALSE(Audio::Poll()) << "installed once";
    Audio::Close();
}

TEST(MixerAudio, ADeviceThatCannotOpenInTheBackgroundSaysSoOnce) {
    AudioDriver driver("no-such-driver");
    std::vector<std::string> lines;
    Log::SetEnabled(true);
    Log::SetSink([&](LogLevel level, std::string_view, std::string_view message) {
        // Relies on the levels being ordered with Info below Warning, and keeps information lines
        // out of the count.
        if (level >= LogLevel::Warning) lines.emplace_back(message);
    });
    Runtime runtime;
    Audio::OpenInBackground();
    Audio::FinishOpening();
    // Asking again after the failure installs nothing and must not log a second line.
    EXPECT_FALSE(Audio::Poll());
    Log::SetSink({});
    EXPECT_TRUE(Audio::Backend().IsSilent());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("going on without sound"), std::string::npos) << lines[0];
}

// Only one streamed clip can play at a time, so starting another takes the music from the first
// source, which must then report that it is not playing.
TEST(MixerAudio, StreamedClipsPlayAsTheOneMusicFromTheirFile) {
    AudioDriver driver("dummy");
    Runtime runtime;
    AudioBackend& backend = Audio::Open(false);
    if (backend.IsSilent()) GTEST_SKIP() << "SDL_mixer could not open the dummy audio device here";
    // The process id keeps test programs running side by side from writing the same file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("pomelade-music-" + std::to_string(::getpid()) + ".wav");
    {
        // The inner scope closes the stream, so the whole file is on disk before OpenStream reads
        // it.
        std::ofstream out(file, std::ios::binary);
        out << wavtest::Tone(2, 22050);
    }
    std::string error;
    auto music = AudioClip::OpenStream(file, "music", error);
    // A second clip on the same file is still a clip of its own, so playing it counts as a change
    // of music.
    auto other = AudioClip::OpenStream(file, "other", error);
    ASSERT_TRUE(music && other) << error;
    auto* a = runtime.GetScene().CreateGameObject("a")->AddComponent<AudioSource>();
    auto* b = runtime.GetScene().CreateGameObject("b")->AddComponent<AudioSource>();
    a->SetClip(music);
    a->SetLoop(true);
    a->Play();
    EXPECT_TRUE(a->isPlaying());
    a->SetVolume(0.3f);
    // A second streamed clip takes the music over; the first voice is silent then.
    b->SetClip(other);
    b->Play();
    EXPECT_TRUE(b->isPlaying());
    EXPECT_FALSE(a->isPlaying());
    b->Stop();
    EXPECT_FALSE(b->isPlaying());
    // Closes the audio before the file is removed, as the back end may still have it open.
    Audio::Close();
    std::filesystem::remove(file);
}
