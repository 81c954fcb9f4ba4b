/*
 * Plays clips through AudioSource on the silent back end and reads the recorded events to see what
 * started, stopped or ended, and when. The fixture opens that back end, keeps its recorder and
 * puts one source in a scene. Time moves only when a test calls Frame, so lengths and frame
 * numbers can be checked exactly. Other tests cover replacing and closing the output, loading
 * settings from JSON and limiting the record.
 */
#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/app/Runtime.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/SilentAudio.h"
#include "engine/io/ResourceTestRoot.h"
#include "engine/io/Template.h"

using namespace eng;
using Kind = AudioEvent::Kind;

namespace {
constexpr float kFrame = 1.f / 70;

// Makes a mono clip at 8000 Hz, so 0.2 s becomes 1600 samples. The constant value 100 does not
// matter to the tests, which look at timing and events.
std::shared_ptr<AudioClip> Beep(const char* name, float seconds) {
    return AudioClip::FromSamples(name, 8000, 1, std::vector<int16_t>(static_cast<size_t>(seconds * 8000), 100));
}

// A runtime with the silent back end and one source on an object.
struct SilentSource : ::testing::Test {
    Runtime runtime;
    SilentAudio* rec = nullptr;
    AudioSource* source = nullptr;
    // The back end is opened before the source is made. The one frame run here means that sounds
    // played by a test start at frame 1. The rec pointer belongs to this back end, so a test that
    // opens another must fetch the recorder again.
    void SetUp() override {
        Audio::Open(true);
        rec = Audio::Recorder();
        ASSERT_NE(rec, nullptr);
        source = runtime.GetScene().CreateGameObject("speaker")->AddComponent<AudioSource>();
        runtime.Frame(kFrame);
    }
    // Gives the state of the first voice, which is the fixture's source. The static fallback keeps
    // the returned reference valid when the voice is missing and the expectation has already
    // failed.
    const SilentAudio::VoiceState& State() {
        const SilentAudio::VoiceState* s = rec->Voice(0);
        EXPECT_NE(s, nullptr);
        static SilentAudio::VoiceState none;
        return s ? *s : none;
    }
};
}  // namespace

TEST_F(SilentSource, OneShotPlaysForItsLengthOfRealTimeThenEnds) {
    auto clip = Beep("beep", 0.105f);
    source->SetVolume(0.8f);
    source->PlayOneShot(clip, 0.5f);
    EXPECT_EQ(source->clip(), nullptr);  // a one-shot leaves the source's clip alone
    ASSERT_TRUE(source->isPlaying());
    const double start = runtime.GetClock().unscaledTime;
    int frames = 0;
    // The cap of 100 frames ends the loop even if the sound does not.
    while (source->isPlaying() && frames < 100) {
        runtime.Frame(kFrame);
        ++frames;
        if (source->isPlaying()) {
            EXPECT_LT(runtime.GetClock().unscaledTime, start + 0.105);
        }
    }
    // 7 frames are 0.1 s and 8 are about 0.114 s, so the eighth is the first to pass 0.105 s.
    EXPECT_EQ(frames, 8);  // 0.105 s at 70 frames a second
    ASSERT_EQ(rec->Events().size(), 2u);
    const AudioEvent& s = rec->Events()[0];
    EXPECT_EQ(s.kind, Kind::Start);
    EXPECT_EQ(s.clip, "beep");
    EXPECT_FLOAT_EQ(s.volume, 0.4f);  // volume × volume scale
    EXPECT_FALSE(s.loop);
    EXPECT_EQ(s.frame, 1);
    EXPECT_DOUBLE_EQ(s.realTime, start);
    const AudioEvent& e = rec->Events()[1];
    EXPECT_EQ(e.kind, Kind::End);
    // The end carries the moment the clip ran out, not the later time of the frame that noticed
    // it. That frame is 1 + 8 = 9.
    EXPECT_NEAR(e.realTime, start + 0.105, 1e-6);
    EXPECT_EQ(e.frame, 9);
}

TEST_F(SilentSource, LoopRunsUntilStoppedAndPlayRestartsFromTheBeginning) {
    source->SetClip(Beep("tune", 0.2f));
    source->SetLoop(true);
    source->Play();
    for (int i = 0; i < 30; ++i) runtime.Frame(kFrame);
    EXPECT_TRUE(source->isPlaying());
    // 30 frames are about 0.4286 s, which is two rounds of 0.2 s and about 0.0286 s into the
    // third.
    EXPECT_NEAR(source->time(), std::fmod(30 * kFrame, 0.2f), 1e-4);
    source->SetVolume(0.7f);
    EXPECT_FLOAT_EQ(State().volume, 0.7f);  // applies to what plays

    rec->ClearEvents();
    // Playing a source that is already playing stops it first, so a Stop and a Start are recorded
    // in the same frame.
    source->Play();
    ASSERT_EQ(rec->Events().size(), 2u);
    EXPECT_EQ(rec->Events()[0].kind, Kind::Stop);
    EXPECT_EQ(rec->Events()[1].kind, Kind::Start);
    EXPECT_EQ(rec->Events()[0].frame, rec->Events()[1].frame);
    EXPECT_FLOAT_EQ(rec->Events()[1].volume, 0.7f);
    EXPECT_TRUE(rec->Events()[1].loop);
    EXPECT_EQ(source->time(), 0.f);

    source->Stop();
    source->Stop();  // a second stop records nothing
    EXPECT_FALSE(source->isPlaying());
    // One Stop came from the restart and one from the first Stop call, counted since ClearEvents.
    EXPECT_EQ(rec->Count(Kind::Stop, "tune"), 2);
}

TEST_F(SilentSource, StopsWhenDisabledDeactivatedOrGivenAnotherClipAndGivesItsVoiceBack) {
    auto clip = Beep("tune", 1.f);
    // With playOnAwake off, enabling or activating the source again between the steps does not
    // start it by itself.
    source->playOnAwake = false;
    source->SetClip(clip);
    source->SetLoop(true);
    // Starts the source, runs the action and expects silence. The ASSERT leaves just this lambda,
    // so the steps after it still run.
    auto stopsAfter = [&](const char* what, auto&& action) {
        source->Play();
        ASSERT_TRUE(source->isPlaying()) << what;
        action();
        EXPECT_FALSE(source->isPlaying()) << what;
    };
    stopsAfter("disabled", [&] { source->SetEnabled(false); });
    source->SetEnabled(true);
    stopsAfter("deactivated", [&] { source->gameObject().SetActive(false); });
    source->gameObject().SetActive(true);
    stopsAfter("another clip", [&] { source->SetClip(Beep("other", 1.f)); });
    source->SetClip(clip);

    // An inactive source plays nothing.
    source->gameObject().SetActive(false);
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    source->gameObject().SetActive(true);
    // Play on an inactive source is not remembered: activating the object later does not start the
    // sound.
    EXPECT_FALSE(source->isPlaying());

    // playOnAwake: enabling a source with a clip starts it.
    auto* second = runtime.GetScene().CreateGameObject("auto")->AddComponent<AudioSource>();
    EXPECT_FALSE(second->isPlaying());  // no clip yet
    second->SetClip(clip);
    // Setting the clip came after the source was first enabled, so it takes another round of
    // disabling and enabling to trigger playOnAwake.
    second->SetEnabled(false);
    second->SetEnabled(true);
    EXPECT_TRUE(second->isPlaying());
    EXPECT_EQ(rec->OpenVoiceCount(), 2);
    // Destroying the object must hand its voice back, which takes the count from 2 to 1. The voice
    // that remains belongs to the fixture's source, which is stopped.
    runtime.GetScene().DestroyImmediate(&second->gameObject());
    EXPECT_EQ(rec->OpenVoiceCount(), 1);
    EXPECT_EQ(rec->PlayingCount(), 0);
}

TEST_F(SilentSource, UnloadedClipStopsAndCannotBePlayed) {
    auto clip = Beep("tune", 1.f);
    source->SetClip(clip);
    source->SetLoop(true);
    source->Play();
    clip->Unload();
    EXPECT_FALSE(source->isPlaying());
    // Unloading is recorded as End and not as Stop.
    EXPECT_EQ(rec->Count(Kind::End, "tune"), 1);
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    // Still the one Start from before Unload, so the second Play recorded nothing.
    EXPECT_EQ(rec->Count(Kind::Start, "tune"), 1);
}

TEST_F(SilentSource, ANewBackEndGivesSourcesNewVoicesAndShutdownClosesIt) {
    source->SetClip(Beep("tune", 1.f));
    source->SetLoop(true);
    source->Play();
    Audio::Open(true);
    // The fixture's rec belongs to the replaced back end, so the checks below use the new
    // recorder.
    SilentAudio* fresh = Audio::Recorder();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(source->isPlaying());  // the old output is gone
    // The source works on the new back end without being set up again, but it has to be told to
    // play.
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(fresh->Count(Kind::Start, "tune"), 1);
    Audio::Close();
    EXPECT_EQ(Audio::Recorder(), nullptr);
    EXPECT_FALSE(source->isPlaying());
    // Opened again so that the runtime finds an output to close at the end, as in the other tests
    // of this fixture.
    Audio::Open(true);
}

TEST(AudioLifetime, TheRuntimeClosesTheOutputWhenItGoes) {
    {
        Runtime runtime;
        Audio::Open(true);
        ASSERT_NE(Audio::Recorder(), nullptr);
    }
    EXPECT_EQ(Audio::Recorder(), nullptr);
}

using AudioSourceTemplate = restest::ResourceRootTest;

TEST_F(AudioSourceTemplate, SettingsOfTheWrongKindAreNamedAndKeepTheirValues) {
    Runtime runtime;
    AudioSource source;
    TemplateContext context;
    context.m_Path = "UIPrefabs/Test";
    // The numbers outside 0 to 1 end at 1 and 0 without a line. The string for playOnAwake and the
    // missing clip give one line each, which makes the two lines expected below.
    source.Load(nlohmann::json{{"volume", 3}, {"loop", true}, {"playOnAwake", "yes"}, {"spatialBlend", -1},
                               {"clip", "Sounds/none"}},
                context);
    EXPECT_EQ(source.volume(), 1.f);
    EXPECT_TRUE(source.loop());
    EXPECT_TRUE(source.playOnAwake);
    EXPECT_EQ(source.spatialBlend(), 0.f);
    EXPECT_EQ(source.clip(), nullptr);
    ASSERT_EQ(lines.size(), 2u) << Lines();
    EXPECT_NE(lines[0].find("playOnAwake"), std::string::npos) << Lines();
    EXPECT_NE(lines[1].find("Sounds/none"), std::string::npos) << Lines();
}

TEST_F(SilentSource, ALimitedRecordKeepsTheLatestEventsOnly) {
    rec->SetRecordLimit(16);
    auto clip = Beep("tick", 1.f);
    for (int i = 0; i < 1000; ++i) {
        // The volume numbers the events: the last one is 999 / 1000 = 0.999, which shows that the
        // newest event survived.
        source->SetVolume(static_cast<float>(i) / 1000.f);
        source->PlayOneShot(clip, 1.f);
    }
    EXPECT_LE(rec->Events().size(), 16u);
    ASSERT_FALSE(rec->Events().empty());
    EXPECT_FLOAT_EQ(rec->Events().back().volume, 0.999f);
    rec->SetRecordLimit(0);
}
