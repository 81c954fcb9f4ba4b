// The synthesised sound clips as the game hears them: loaded from the resource root through
// SDL_mixer's own decoder, with the mixer open at the game's output format.
#include "tools/soundgen/Clips.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct ClipCase {
    const char* name;
    double minSeconds, maxSeconds;
};

const ClipCase kClips[] = {
    {"bgm_tile", 30.0, 45.0},  {"drop", 0.15, 0.3},        {"merge", 0.3, 0.5},
    {"biggest_wm", 1.0, 1.5},  {"knife_down", 0.3, 0.5},   {"knife_fruit", 0.2, 0.4},
    {"knife_floor", 0.2, 0.4},  {"merge_1", 0.3, 0.5},     {"merge_6", 0.3, 0.5},
    {"merge_11", 0.3, 0.5},
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

constexpr int kFullScale = 32767;

std::filesystem::path clipFile(const std::filesystem::path& dir, const std::string& name) {
    return dir / (name + ".wav");
}

const std::filesystem::path kSounds = std::filesystem::path(POMELADE_ASSETS_DIR) / "Sounds";

// A clip as interleaved signed 16-bit frames.
struct Decoded {
    int channels = 0, rate = 0;
    std::vector<std::int16_t> samples;

    long frames() const { return long(samples.size()) / channels; }
    double seconds() const { return double(frames()) / rate; }
    int at(long frame, int channel) const { return samples[std::size_t(frame * channels + channel)]; }
    int peak() const {
        int most = 0;
        for (const std::int16_t s : samples) {
            most = std::max(most, std::abs(int(s)));
        }
        return most;
    }
};

// Opens the mixer once per suite on the dummy driver (no sound card needed).
class Mixer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
            error_ = SDL_GetError();
            return;
        }
        Uint16 format = 0;
        Mix_QuerySpec(&rate_, &format, &channels_);
        if (format != AUDIO_S16SYS) {
            error_ = "the mixer opened with another sample format";
            return;
        }
        open_ = true;
    }
    static void TearDownTestSuite() {
        if (open_) {
            Mix_CloseAudio();
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        open_ = false;
    }
    void SetUp() override { ASSERT_TRUE(open_) << "cannot open the mixer: " << error_; }

    // Decoded by the mixer into its own format, the way the game loads it.
    static Decoded load(const std::string& name) {
        const std::string path = clipFile(kSounds, name).string();
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (chunk == nullptr) {
            ADD_FAILURE() << "Mix_LoadWAV(" << path << "): " << Mix_GetError();
            return {};
        }
        Decoded d{channels_, rate_, std::vector<std::int16_t>(chunk->alen / sizeof(std::int16_t))};
        std::memcpy(d.samples.data(), chunk->abuf, d.samples.size() * sizeof(std::int16_t));
        Mix_FreeChunk(chunk);
        return d;
    }

    // The samples as stored in the file. The mixer widens mono clips to stereo through floats,
    // which can shave a step off the loudest samples, so levels are checked here.
    static Decoded stored(const std::string& name) {
        const std::string path = clipFile(kSounds, name).string();
        SDL_AudioSpec wav;
        Uint8* buffer = nullptr;
        Uint32 bytes = 0;
        if (SDL_LoadWAV(path.c_str(), &wav, &buffer, &bytes) == nullptr) {
            ADD_FAILURE() << "SDL_LoadWAV(" << path << "): " << SDL_GetError();
            return {};
        }
        Decoded d{wav.channels, wav.freq, std::vector<std::int16_t>(bytes / sizeof(std::int16_t))};
        std::memcpy(d.samples.data(), buffer, d.samples.size() * sizeof(std::int16_t));
        SDL_FreeWAV(buffer);
        if (wav.format != AUDIO_S16LSB || wav.freq != 44100) {
            ADD_FAILURE() << path << " is not 16-bit PCM at 44100 Hz";
            return {};
        }
        return d;
    }

private:
    static inline bool open_ = false;
    static inline std::string error_;
    static inline int rate_ = 0, channels_ = 0;
};

class SoundClip : public Mixer, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(SoundClip, DecodesToItsLength) {
    const Decoded clip = load(GetParam().name);
    ASSERT_FALSE(clip.samples.empty());
    EXPECT_GE(clip.seconds(), GetParam().minSeconds);
    EXPECT_LE(clip.seconds(), GetParam().maxSeconds);
}

// Every clip is brought to about -1 dBFS: nowhere near silent, never touching full scale.
TEST_P(SoundClip, PeaksBelowFullScaleButClearlyAudible) {
    const Decoded clip = stored(GetParam().name);
    ASSERT_FALSE(clip.samples.empty());
    EXPECT_LT(clip.peak(), kFullScale);
    EXPECT_GT(clip.peak(), kFullScale / 4);
}

// Starting or stopping on a loud sample clicks; the one-shots fade in and out, and the music is
// cut where it is quiet.
TEST_P(SoundClip, StartsAndEndsNearSilence) {
    const Decoded clip = stored(GetParam().name);
    ASSERT_FALSE(clip.samples.empty());
    constexpr int kQuiet = kFullScale / 50;
    for (int c = 0; c < clip.channels; ++c) {
        EXPECT_LE(std::abs(clip.at(0, c)), kQuiet) << "channel " << c;
        EXPECT_LE(std::abs(clip.at(clip.frames() - 1, c)), kQuiet) << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Sounds, SoundClip, ::testing::ValuesIn(kClips),
                         [](const auto& param) { return std::string(param.param.name); });

// Across the join from the last sample back to the first, the wave must carry on as it does
// anywhere else: no jump in level (a note or the reverb tail cut off at the end) and no kink in
// its slope, each measured against the clip's own typical sample-to-sample change.
void expectSeamless(const std::vector<double>& x, const std::string& what) {
    const long n = long(x.size());
    ASSERT_GT(n, 3) << what;
    const auto at = [&](long i) { return x[std::size_t(((i % n) + n) % n)]; };
    std::vector<double> steps, bends;
    for (long i = 1; i + 1 < n; ++i) {
        steps.push_back(std::abs(at(i) - at(i - 1)));
        bends.push_back(std::abs(at(i + 1) - 2 * at(i) + at(i - 1)));
    }
    const auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double step = median(steps), bend = median(bends);
    ASSERT_GT(step, 0) << what;
    EXPECT_LE(std::abs(at(0) - at(n - 1)), 2 * step) << what << ": jump";
    EXPECT_LE(std::abs(at(0) - 2 * at(n - 1) + at(n - 2)), 3 * bend) << what << ": kink before the join";
    EXPECT_LE(std::abs(at(1) - 2 * at(0) + at(n - 1)), 3 * bend) << what << ": kink after the join";
}

using BackgroundMusic = Mixer;
using MergeLadder = Mixer;

// Each level's merge rings higher than the one below it: after the pop, the clip crosses zero more
// often (the bubbles and the sparkle both climb), so a run of merges is heard climbing.
TEST_F(MergeLadder, EveryLevelRingsHigherThanTheOneBelow) {
    double below = 0;
    for (int level = 1; level <= 11; ++level) {
        const Decoded clip = stored("merge_" + std::to_string(level));
        ASSERT_FALSE(clip.samples.empty());
        long crossings = 0;
        const long from = long(0.03 * clip.rate), to = std::min(clip.frames(), long(0.3 * clip.rate));
        for (long i = from + 1; i < to; ++i) {
            crossings += (clip.at(i - 1, 0) < 0) != (clip.at(i, 0) < 0);
        }
        const double rate = double(crossings) / (to - from);
        EXPECT_GT(rate, below * 1.02) << "merge_" << level << " is not higher than merge_" << level - 1;
        below = rate;
    }
}

TEST_F(BackgroundMusic, LoopsWithoutASeam) {
    const Decoded music = stored("bgm_tile");
    ASSERT_FALSE(music.samples.empty());
    for (int c = 0; c < music.channels; ++c) {
        std::vector<double> x;
        for (long i = 0; i < music.frames(); ++i) {
            x.push_back(music.at(i, c));
        }
        expectSeamless(x, "channel " + std::to_string(c));
    }
}

// The file is cut a little way into the loop, where it happens to be quiet, which would hide a
// fault at the loop's own join in the middle of the file. So look at the loop as drawn: it starts
// on the first downbeat, where the notes and the reverb still ringing at the end must carry on.
TEST(MusicLoop, CarriesItsEndStraightIntoItsStart) {
    const soundgen::Clip loop = soundgen::backgroundMusicLoop();
    ASSERT_EQ(loop.channels.size(), 2u);
    for (std::size_t c = 0; c < loop.channels.size(); ++c) {
        expectSeamless(loop.channels[c], "channel " + std::to_string(c));
    }
}

std::vector<char> bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The clips come from fixed seeds: a second run writes the very same files.
TEST(SoundGenerator, WritesTheSameBytesEveryRun) {
#ifndef POMELADE_SOUNDGEN
    GTEST_SKIP() << "the generator's path was not given to this build";
#else
    const auto dir = std::filesystem::temp_directory_path() / ("pomelade-sounds-" + std::to_string(getpid()));
    const std::string command = std::string("\"") + POMELADE_SOUNDGEN + "\" \"" + dir.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const ClipCase& clip : kClips) {
        const auto again = bytesOf(clipFile(dir, clip.name));
        EXPECT_FALSE(again.empty()) << clip.name;
        EXPECT_TRUE(again == bytesOf(clipFile(kSounds, clip.name))) << clip.name << " differs";
    }
    std::filesystem::remove_all(dir);
#endif
}

}  // namespace
