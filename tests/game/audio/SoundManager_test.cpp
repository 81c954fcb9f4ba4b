// SoundManager over the recording back end, with small clips in a temporary resource root.
#include "game/audio/SoundManager.h"
#include "game/data/ExcelDataMgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SilentAudio.h"
#include "engine/audio/TestWav.h"
#include "engine/io/DataDir.h"
#include "engine/io/ResourceTestRoot.h"
#include "game/audio/SoundDefine.h"
#include "game/core/AppInit.h"
#include "game/data/PlayerPrefs.h"
#include "game/resources/ResourceManager.h"
#include "tests/game/data/DataTestFolder.h"

using Kind = eng::AudioEvent::Kind;

namespace {
// One simulated frame. Time moves only by this step, so a clip's end can be counted in frames:
// 0.12 s is 8.4 of them.
constexpr float kFrame = 1.f / 70;

// Each test gets a fresh runtime over its own clip files. SetUp stops short of creating the
// manager, so a test can still add files, scene objects or stored settings that the manager must
// find when the first Sm() call creates it. From then on the test asks Sm() for sounds, steps time
// with Frames() and reads back from rec what reached the audio back end.
class SoundManagerTest : public restest::ResourceRootTest {
protected:
    // The clips must be on disk before the manager exists, because it loads them all when it
    // starts. The single frame at the end puts the tests at frame 1, the number their timing
    // counts from.
    void SetUp() override {
        restest::ResourceRootTest::SetUp();
        // Lengths stay clear of frame boundaries, so "ended by frame N" is exact.
        Clip("bgm_tile", 1.005);
        Clip("merge", 0.205);
        Clip("drop", 0.12);
        Clip("biggest_wm", 0.305);
        Clip("knife_down", 0.155);
        Clip("knife_fruit", 0.155);
        Clip("knife_floor", 0.155);
        runtime = std::make_unique<eng::Runtime>();
        eng::DataDir::SetOverride(data.path);
        eng::Audio::Open(true);
        rec = eng::Audio::Recorder();
        ASSERT_NE(rec, nullptr);
        runtime->Frame(kFrame);
    }
    // The runtime goes down before the base fixture undoes its own set-up.
    void TearDown() override {
        runtime.reset();
        restest::ResourceRootTest::TearDown();
    }

    void Clip(const std::string& name, double seconds) { Write("Sounds/" + name + ".wav", wavtest::Tone(seconds)); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Frame(kFrame);
    }
    // The first call in a test creates the manager and loads the clips, so anything start-up
    // should see has to be in place before it.
    static SoundManager& Sm() { return SoundManager::Instance(); }
    eng::AudioSource& Bgm() { return *Sm().BGMSource(); }
    const eng::SilentAudio::VoiceState* BgmVoice() {
        // The music source is the first to take a voice in these tests.
        return rec->Voice(0);
    }
    int Starts(const char* name) const { return rec->Count(Kind::Start, name); }
    // A running total that start-up has already raised, so tests compare it with an earlier
    // reading instead of a fixed number. Lookups that find no file count too.
    int Loads() { return ResourceManager::Instance().LoadsFromDisk(); }

    // Declared before runtime and so destroyed after it: the folder outlives whatever might still
    // use it.
    datatest::TempFolder data;
    std::unique_ptr<eng::Runtime> runtime;
    // Not owned. It belongs to the audio opened last, so a test that builds a new runtime and
    // opens audio again must fetch it again.
    eng::SilentAudio* rec = nullptr;
};
}  // namespace

TEST_F(SoundManagerTest, InitAdoptsTheMusicObjectMakesThreeIdleEffectsAndLoadsEveryClip) {
    // Made before the first Sm() call, since the manager adopts an object of this name only if it
    // is there at start-up.
    eng::GameObject* existing = runtime->GetScene().CreateGameObject("[_BGM]");
    auto* existingSource = existing->AddComponent<eng::AudioSource>();

    SoundManager& sm = Sm();
    eng::GameObject& go = sm.gameObject();
    EXPECT_EQ(go.GetName(), "[SoundManager]");
    EXPECT_TRUE(go.IsDontDestroyOnLoad());
    EXPECT_EQ(existing->GetParent(), &go);
    EXPECT_EQ(sm.BGMSource(), existingSource);  // its own source is kept, none added
    std::vector<eng::AudioSource*> onBgm;
    existing->GetComponents(onBgm);
    EXPECT_EQ(onBgm.size(), 1u);
    EXPECT_FALSE(existingSource->playOnAwake);
    EXPECT_FALSE(existingSource->isPlaying());

    eng::GameObject* soundRoot = go.Find("[_SOUND]");
    ASSERT_NE(soundRoot, nullptr);
    ASSERT_EQ(soundRoot->ChildCount(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        eng::GameObject* child = soundRoot->GetChild(i);
        EXPECT_EQ(child->GetName(), "sound_" + std::to_string(i));
        EXPECT_FALSE(child->activeSelf());
        ASSERT_NE(child->GetComponent<eng::AudioSource>(), nullptr);
        EXPECT_FALSE(child->GetComponent<eng::AudioSource>()->loop());
    }
    EXPECT_EQ(sm.Pool()->IdleCount(), 3u);
    EXPECT_EQ(sm.ClipCount(), 7u);
    EXPECT_TRUE(sm.IsSoundOn());
    EXPECT_TRUE(sm.IsBGMOn());
    EXPECT_FALSE(sm.soundOff);
    // Every clip came in at start-up: a request is a lookup, not a load.
    const int loads = Loads();
    EXPECT_TRUE(sm.PlaySound2D(SoundDefine::knife_floor, 1.0f));
    EXPECT_EQ(Loads(), loads);
    EXPECT_TRUE(lines.empty()) << Lines();
}

// Both duplicates are written before the first Sm() call, so the start-up load meets them. The
// lengths tell which merge was kept: 0.205 s is the first, 0.5 s the one in the subfolder. The
// count stays at 7 because a duplicate adds no entry.
TEST_F(SoundManagerTest, ADuplicateClipNameKeepsTheFirstAndWarns) {
    Write("Sounds/more/merge.wav", wavtest::Tone(0.5));
    Write("Sounds/drop.ogg", "never read: drop.wav resolves first");
    auto clip = Sm().GetAudioClip("merge");
    ASSERT_NE(clip, nullptr);
    EXPECT_NEAR(clip->length(), 0.205f, 1e-3);
    EXPECT_EQ(Sm().ClipCount(), 7u);
    std::vector<std::string> warnings;
    // Searching backwards from position 0 can match only at the very start, so this picks the
    // lines that begin with the warning mark.
    for (const std::string& line : lines)
        if (line.rfind("W ", 0) == 0) warnings.push_back(line);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "W SoundManager: SoundManager.LoadSounds() : clip is Exist in m_AudioClipsDic, clip.name = drop",
                            "W SoundManager: SoundManager.LoadSounds() : clip is Exist in m_AudioClipsDic, clip.name = merge"}))
        << Lines();
}

// The manager lists what it has started in the current frame. The second merge request finds its
// name there and returns true without taking a source, so three requests give two starts, two
// sources in use and two list entries.
TEST_F(SoundManagerTest, AClipSoundsAtMostOnceAFrameAndBothRequestsReportTrue) {
    EXPECT_TRUE(Sm().PlaySound2D(SoundDefine::merge, 1.0f));
    EXPECT_TRUE(Sm().PlaySound2D(SoundDefine::merge, 1.0f));
    EXPECT_TRUE(Sm().PlaySound2D(SoundDefine::drop, 1.0f));  // another clip in the same frame sounds
    EXPECT_EQ(Starts("merge"), 1);
    EXPECT_EQ(Starts("drop"), 1);
    EXPECT_EQ(Sm().Pool()->UsingCount(), 2u);
    ASSERT_EQ(Sm().PlayList().size(), 2u);
    EXPECT_EQ(Sm().PlayList()[0].soundName, "merge");
    EXPECT_FALSE(Sm().PlayList()[0].is3D);

    Frames(1);  // the list is emptied at the end of the frame
    EXPECT_TRUE(Sm().PlayList().empty());
    EXPECT_TRUE(Sm().PlaySound2D(SoundDefine::merge, 1.0f));
    EXPECT_EQ(Starts("merge"), 2);
    // The newest event is the start of merge just requested, so its volume and loop flag are those
    // of that request.
    const eng::AudioEvent& start = rec->Events().back();
    EXPECT_FLOAT_EQ(start.volume, 1.0f);
    EXPECT_FALSE(start.loop);
}

// A request still reports whether the name is known while effects are off: true for merge, false
// for a missing name. The result therefore can't be read as "it sounded".
TEST_F(SoundManagerTest, WithEffectsOffAKnownNameReportsTrueAndNothingSoundsThenOrLater) {
    std::vector<bool> notified;
    Sm().onSoundEnableChanged.Subscribe([&](bool on) { notified.push_back(on); });
    Sm().DisableSound();
    Sm().DisableSound();  // already off: no second notification
    EXPECT_TRUE(Sm().PlaySound2D(SoundDefine::merge, 1.0f));
    EXPECT_FALSE(Sm().PlaySound2D("no_such_sound", 1.0f));
    // 30 frames are about 0.43 s, time enough for a request that had merely been postponed to show
    // up as a start.
    Frames(30);
    EXPECT_EQ(Starts("merge"), 0);
    EXPECT_EQ(Sm().Pool()->UsingCount(), 0u);

    Sm().EnableSound();
    Sm().EnableSound();
    // Four calls but two entries: only a real change of the switch notifies.
    EXPECT_EQ(notified, (std::vector<bool>{false, true}));
    EXPECT_TRUE(Sm().PlaySound2D(SoundDefine::merge, 1.0f));
    EXPECT_EQ(Starts("merge"), 1);
}

TEST_F(SoundManagerTest, SwitchingEffectsOffCutsTheOnesPlaying) {
    // Three different names, because a name repeated within one frame would not start a second
    // voice.
    for (const char* name : {SoundDefine::merge, SoundDefine::drop, SoundDefine::biggest_wm})
        ASSERT_TRUE(Sm().PlaySound2D(name, 1.0f));
    ASSERT_EQ(rec->PlayingCount(), 3);
    Sm().DisableSound();
    EXPECT_EQ(rec->PlayingCount(), 0);
    for (const char* name : {"merge", "drop", "biggest_wm"}) EXPECT_EQ(rec->Count(Kind::Stop, name), 1) << name;
    EXPECT_EQ(Sm().Pool()->UsingCount(), 0u);
    EXPECT_EQ(Sm().Pool()->IdleCount(), 3u);
    // A source back in the pool is inactive and holds no clip.
    for (eng::GameObject* child : Sm().gameObject().Find("[_SOUND]")->Children()) {
        EXPECT_FALSE(child->activeSelf());
        EXPECT_EQ(child->GetComponent<eng::AudioSource>()->clip(), nullptr);
    }
}

// PlayBGM starts at the volume it is given, and SetBGMVolume then brings the playing track to 0.7.
// Asking for the track that already plays is no shortcut: it stops and starts again from 0.
TEST_F(SoundManagerTest, SwitchingMusicOnWhileItPlaysRestartsTheTrackAt07) {
    ASSERT_TRUE(Sm().PlayBGM(SoundDefine::bgm_Game, 1.0f));
    Sm().SetBGMVolume(0.7f);
    // 20 frames are about 0.29 s, so the track is clearly past its start and the later time of 0
    // proves a restart.
    Frames(20);
    ASSERT_TRUE(Bgm().isPlaying());
    EXPECT_GT(Bgm().time(), 0.2f);

    rec->ClearEvents();
    ASSERT_TRUE(Sm().PlayBGM(SoundDefine::bgm_Game, 1.0f));
    Sm().SetBGMVolume(0.7f);
    // Exactly two events, the stop and the start: the volume change records none.
    ASSERT_EQ(rec->Events().size(), 2u);
    EXPECT_EQ(rec->Events()[0].kind, Kind::Stop);
    EXPECT_EQ(rec->Events()[1].kind, Kind::Start);
    EXPECT_EQ(rec->Events()[1].clip, "bgm_tile");
    EXPECT_TRUE(rec->Events()[1].loop);
    EXPECT_EQ(Bgm().time(), 0.f);
    ASSERT_NE(BgmVoice(), nullptr);
    EXPECT_FLOAT_EQ(BgmVoice()->volume, 0.7f);
    // 100 frames are about 1.43 s against a clip of 1.005 s.
    Frames(100);  // longer than the clip: it loops
    EXPECT_TRUE(Bgm().isPlaying());
}

// StopBGM(false) leaves the clip on the source, while StopBGM(true) takes it off as well. After
// that neither a volume change nor passing time brings the music back, so the start count stays at
// 1 until PlayBGM sets a clip again.
TEST_F(SoundManagerTest, StopBGMWithClearLeavesNoClipUntilTheNextPlayBGM) {
    ASSERT_TRUE(Sm().PlayBGM(SoundDefine::bgm_Game, 1.0f));
    Sm().StopBGM(false);
    EXPECT_FALSE(Bgm().isPlaying());
    EXPECT_NE(Bgm().clip(), nullptr);

    Sm().StopBGM(true);
    EXPECT_EQ(Bgm().clip(), nullptr);
    Sm().SetBGMVolume(0.7f);
    Frames(10);
    EXPECT_FALSE(Bgm().isPlaying());
    EXPECT_EQ(Starts("bgm_tile"), 1);

    ASSERT_TRUE(Sm().PlayBGM(SoundDefine::bgm_Game, 1.0f));
    EXPECT_TRUE(Bgm().isPlaying());
    EXPECT_EQ(Starts("bgm_tile"), 2);
}

TEST_F(SoundManagerTest, AnUnknownNameIsFalseSilentAndLookedUpAgainEachTime) {
    ASSERT_TRUE(Sm().PlayBGM(SoundDefine::bgm_Game, 1.0f));
    auto track = Bgm().clip();
    // Read after the manager has started, so that only the lookups below are counted.
    const int loads = Loads();
    EXPECT_FALSE(Sm().PlaySound2D("bgm_tiles", 1.0f));
    EXPECT_FALSE(Sm().PlaySound2D("bgm_tiles", 1.0f));
    EXPECT_FALSE(Sm().PlayBGM("bgm_tiles", 1.0f));
    // Two effect requests and one music request each go to the disk, because a miss is not
    // remembered. That is what lets a file added later be found.
    EXPECT_EQ(Loads(), loads + 3);
    EXPECT_EQ(Bgm().clip(), track);  // a failed PlayBGM changes nothing
    EXPECT_TRUE(Bgm().isPlaying());
    EXPECT_FALSE(Sm().PlaySound2D("", 1.0f));
    EXPECT_EQ(Loads(), loads + 3);  // an empty name is not looked up
    EXPECT_TRUE(lines.empty()) << Lines();

    Clip("bgm_tiles", 0.155);  // appears later: the next request finds it
    EXPECT_TRUE(Sm().PlaySound2D("bgm_tiles", 1.0f));
    EXPECT_EQ(Starts("bgm_tiles"), 1);
}

// The pool begins with three sources, so five sounds in one frame make two more, sound_3 and
// sound_4. Five different names are needed, as a repeat in the same frame takes no source.
TEST_F(SoundManagerTest, ThePoolGrowsOnDemandNeverShrinksAndReclaimsTheFrameAClipEnds) {
    const char* names[] = {SoundDefine::merge, SoundDefine::drop, SoundDefine::biggest_wm, SoundDefine::knife_down,
                           SoundDefine::knife_fruit};
    for (const char* name : names) ASSERT_TRUE(Sm().PlaySound2D(name, 1.0f));
    eng::GameObject* soundRoot = Sm().gameObject().Find("[_SOUND]");
    ASSERT_EQ(soundRoot->ChildCount(), 5u);
    EXPECT_EQ(soundRoot->GetChild(4)->GetName(), "sound_4");
    EXPECT_EQ(Sm().Pool()->UsingCount(), 5u);

    // "drop" (0.12 s) started at frame 1 (1/70 s): it still plays at frame 9 and is back by frame 10.
    auto dropInUse = [&] {
        for (const AudioSourceInfo& info : Sm().Pool()->UsingList())
            if (info.clip && info.clip->name() == "drop") return true;
        return false;
    };
    // From frame 1 to frame 9 is 8/70 = 0.114 s, just short of 0.12 s. One more frame makes 0.129
    // s, past the end.
    Frames(8);
    EXPECT_TRUE(dropInUse());
    Frames(1);
    EXPECT_FALSE(dropInUse());
    // The next shortest clips last 0.155 s, or 10.85 frames, so the other four still play after
    // nine.
    EXPECT_EQ(Sm().Pool()->UsingCount(), 4u);

    Frames(30);
    EXPECT_EQ(Sm().Pool()->UsingCount(), 0u);
    EXPECT_EQ(Sm().Pool()->IdleCount(), 5u);
    ASSERT_EQ(soundRoot->ChildCount(), 5u);
    for (eng::GameObject* child : soundRoot->Children()) EXPECT_FALSE(child->activeSelf());

    ASSERT_TRUE(Sm().PlaySound2D(SoundDefine::merge, 1.0f));
    ASSERT_TRUE(Sm().PlaySound2D(SoundDefine::drop, 1.0f));
    EXPECT_EQ(soundRoot->ChildCount(), 5u);  // idle sources are used again, none made
    // Still one voice for each of the five sources: playing again on a used source opens no sixth.
    EXPECT_EQ(rec->OpenVoiceCount(), 5);
}

// An unloaded clip in the manager's table counts as missing: the next request loads a new object
// and stores it in the old one's place, so the request after that costs no load.
TEST_F(SoundManagerTest, ADroppedClipIsLoadedAgainOnItsNextUse) {
    auto clip = Sm().GetAudioClip(SoundDefine::merge);
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(Sm().PlaySound2D(SoundDefine::merge, 1.0f));
    clip->Unload();  // stops the voice playing it
    // The pool takes back the stopped source when a frame runs. The new frame also lets merge
    // sound again below, since a clip starts once a frame.
    Frames(1);
    EXPECT_EQ(Sm().Pool()->UsingCount(), 0u);

    const int loads = Loads();
    auto again = Sm().GetAudioClip(SoundDefine::merge);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, clip);
    EXPECT_TRUE(again->IsLoaded());
    EXPECT_EQ(Loads(), loads + 1);
    EXPECT_EQ(Sm().GetAudioClip(SoundDefine::merge), again);  // and kept
    EXPECT_TRUE(Sm().PlaySound2D(SoundDefine::merge, 1.0f));
    EXPECT_EQ(Starts("merge"), 2);
}

// The two stored switches act differently. With UI_SoundOff at 1 an effect request is refused and
// returns false, even for a known name; a value of 2 does not refuse it. With UI_BGM at 1 PlayBGM
// still returns true and sets the track, but the track does not play.
TEST_F(SoundManagerTest, StoredSwitchesRefuseEffectsOrHoldTheMusic) {
    struct Case {
        const char* key;
        int value;
        bool soundOff, bgmOn;
    };
    for (const Case& c : {Case{"UI_SoundOff", 1, true, true}, Case{"UI_SoundOff", 2, false, true},
                          Case{"UI_BGM", 1, false, false}}) {
        // Reset first: a plain assignment would build the new runtime while the old one is still
        // alive.
        runtime.reset();
        runtime = std::make_unique<eng::Runtime>();
        eng::DataDir::SetOverride(data.path);
        // The data folder is shared by all the cases, so both keys are cleared or the previous
        // case's value would leak into this one. The value is stored before the first Sm() call,
        // in time for start-up.
        PlayerPrefs::DeleteKey("UI_SoundOff");
        PlayerPrefs::DeleteKey("UI_BGM");
        PlayerPrefs::SetInt(c.key, c.value);
        eng::Audio::Open(true);
        rec = eng::Audio::Recorder();
        SCOPED_TRACE(std::string(c.key) + "=" + std::to_string(c.value));

        EXPECT_EQ(Sm().soundOff, c.soundOff);
        EXPECT_EQ(Sm().IsBGMOn(), c.bgmOn);
        EXPECT_EQ(Sm().PlaySound2D(SoundDefine::merge, 1.0f), !c.soundOff);
        EXPECT_EQ(Starts("merge"), c.soundOff ? 0 : 1);
        EXPECT_TRUE(Sm().PlayBGM(SoundDefine::bgm_Game, 1.0f));  // the track is set either way
        EXPECT_NE(Bgm().clip(), nullptr);
        EXPECT_EQ(Bgm().isPlaying(), c.bgmOn);
    }
}

// Here the start-up code creates the manager, not the test, and the settings must already be in
// force in the frame the manager first appears.
TEST_F(SoundManagerTest, StartUpAppliesTheStoredMusicAndEffectSettings) {
    struct Case {
        std::optional<int> bgMusic, effectMusic;
        bool musicPlays, effectsOn;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, true, true},  // a first launch: both on
        {0, 0, false, false},
        {1, 0, true, false},
        {0, 1, false, true},
    };
    for (const Case& c : cases) {
        runtime.reset();
        runtime = std::make_unique<eng::Runtime>();
        eng::DataDir::SetOverride(data.path);
        PlayerPrefs::DeleteKey("BgMusic");
        PlayerPrefs::DeleteKey("EffectMusic");
        if (c.bgMusic) PlayerPrefs::SetInt("BgMusic", *c.bgMusic);
        if (c.effectMusic) PlayerPrefs::SetInt("EffectMusic", *c.effectMusic);
        eng::Audio::Open(true);
        rec = eng::Audio::Recorder();
        // The whole start-up runs: it needs the real size table, data table and interface root.
        eng::Resources::SetRoot(POMELADE_ASSETS_DIR);
        ExcelDataMgr::SetResourceRoot(POMELADE_ASSETS_DIR);
        SCOPED_TRACE("BgMusic=" + (c.bgMusic ? std::to_string(*c.bgMusic) : std::string("none")) +
                     " EffectMusic=" + (c.effectMusic ? std::to_string(*c.effectMusic) : std::string("none")));

        runtime->GetScene().CreateGameObject("AppInit")->AddComponent<AppInit>();
        // Polls without creating: Instance() would make the manager itself and hide a start-up
        // that never does. The limit of 200 frames is about 2.9 s.
        for (int i = 0; i < 200 && !SoundManager::InstanceNotAutoCreate(); ++i) runtime->Frame(kFrame);
        SoundManager* sm = SoundManager::InstanceNotAutoCreate();
        ASSERT_NE(sm, nullptr);
        EXPECT_EQ(sm->BGMSource()->isPlaying(), c.musicPlays);
        EXPECT_EQ(sm->BGMSource()->clip() != nullptr, c.musicPlays);  // off: StopBGM(true)
        if (c.musicPlays) {
            EXPECT_TRUE(sm->BGMSource()->loop());
            EXPECT_FLOAT_EQ(sm->BGMSource()->volume(), 0.7f);
        }
        EXPECT_EQ(sm->IsSoundOn(), c.effectsOn);
    }
}

TEST(SoundManagerAssets, EveryNamedSoundHasAGeneratedClip) {
    datatest::TempFolder data;
    // A copy, since this test has no fixture to put the resource root back.
    const std::filesystem::path oldRoot = eng::Resources::Root();
    eng::Resources::SetRoot(POMELADE_ASSETS_DIR);
    {
        // The inner block ends the runtime before the old root is restored.
        eng::Runtime runtime;
        eng::DataDir::SetOverride(data.path);
        eng::Audio::Open(true);
        SoundManager& sm = SoundManager::Instance();
        for (const char* name : {SoundDefine::bgm_Game, SoundDefine::drop, SoundDefine::merge, SoundDefine::biggest_wm,
                                 SoundDefine::knife_down, SoundDefine::knife_fruit, SoundDefine::knife_floor}) {
            auto clip = sm.GetAudioClip(name);
            ASSERT_NE(clip, nullptr) << name;
            EXPECT_GT(clip->length(), 0.f) << name;
        }
        for (int level = 1; level <= 11; ++level) EXPECT_NE(sm.GetAudioClip(SoundDefine::MergeSound(level)), nullptr) << level;
        // Seven named sounds plus one for each of the 11 levels makes 18. As every clip is loaded
        // at start-up, a stray file in the folder breaks the count too.
        EXPECT_EQ(sm.ClipCount(), 7u + 11u);
        EXPECT_GE(sm.GetAudioClip(SoundDefine::bgm_Game)->length(), 30.f);
    }
    eng::Resources::SetRoot(oldRoot);
}
