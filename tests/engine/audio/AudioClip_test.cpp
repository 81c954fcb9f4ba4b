/*
 * Checks the ways a clip comes into being: decoded from bytes in memory, built from samples,
 * loaded by resource path, or opened as a stream on a file. The WAV input is put together in
 * memory by the wavtest helpers, so a test can state exact samples or damage exact header bytes. A
 * failed decode or stream gives a null clip and a reason in the error string, while a failed
 * resource load is seen through the log lines the fixture gathers. The last test covers the end of
 * a clip's life, where Unload drops the samples and the data a back end attached.
 */
#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/audio/TestWav.h"
#include "engine/io/ResourceTestRoot.h"

using namespace eng;

namespace {
// Takes ints because values such as 128 and 255 do not fit a signed char in a braced list. The
// cast keeps the low eight bits, so 255 becomes the byte 0xff.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}
// Copies each float's bit pattern with memcpy, which avoids an aliasing cast, and lets Put32 write
// it low byte first as WAV needs, whatever the byte order of the host.
std::string Floats(std::initializer_list<float> values) {
    std::string out;
    for (float f : values) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        wavtest::Put32(out, bits);
    }
    return out;
}
}  // namespace

TEST(AudioClip, DecodesEveryPcmLayoutTo16BitSamples) {
    struct Case {
        const char* what;
        std::string file;
        int rate, channels, frames;
        // Interleaved by channel, so stereo {1, -1, 2, -2} is two frames of left and right.
        std::vector<int16_t> expected;  // leading samples
    };
    // Narrower and wider formats are scaled to the 16-bit range. Unsigned 8-bit is centred on 128:
    // 255 gives (255 - 128) * 256 = 32512 and 0 gives -32768. Float 0.5 gives about half of full
    // scale, 16384.
    const Case cases[] = {
        {"16-bit mono", wavtest::Pcm16(1, 8000, {0, 1000, -1000, 32767}), 8000, 1, 4, {0, 1000, -1000, 32767}},
        {"16-bit stereo", wavtest::Pcm16(2, 22050, {1, -1, 2, -2}), 22050, 2, 2, {1, -1, 2, -2}},
        {"8-bit unsigned", wavtest::Wav(1, 1, 11025, 8, Bytes({128, 255, 0})), 11025, 1, 3, {0, 32512, -32768}},
        {"32-bit float", wavtest::Wav(3, 1, 44100, 32, Floats({0.f, 0.5f, -1.f})), 44100, 1, 3, {0, 16384, -32768}},
    };
    for (const Case& c : cases) {
        std::string error;
        auto clip = AudioClip::Decode(c.file, "tone", error);
        // Stops the test here because the checks below dereference the clip.
        ASSERT_NE(clip, nullptr) << c.what << ": " << error;
        EXPECT_EQ(clip->name(), "tone");
        EXPECT_EQ(clip->frequency(), c.rate) << c.what;
        EXPECT_EQ(clip->channels(), c.channels) << c.what;
        // samples() counts frames, not single values: the stereo case holds four values and
        // reports 2.
        EXPECT_EQ(clip->samples(), c.frames) << c.what;
        // Length follows from frames and rate alone: 4 frames at 8000 Hz last 0.0005 s.
        EXPECT_FLOAT_EQ(clip->length(), static_cast<float>(c.frames) / c.rate) << c.what;
        ASSERT_EQ(clip->Data().size(), static_cast<size_t>(c.frames * c.channels)) << c.what;
        // The tolerance of 2 leaves room for a float scale of 32767 or 32768, which give different
        // last digits.
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(clip->Data()[i], c.expected[i], 2) << c.what << " sample " << i;
    }
}

// A data chunk that claims far more than the file holds (the 64-bit form of RF64 too).
std::string ClaimsTooMuch(const std::string& tone) {
    // The header from wavtest::Wav is 44 bytes: 12 for RIFF, 24 for "fmt " and 8 for the data
    // chunk's name and size, so the size sits at offset 40. The bytes 00 ff ff ff read low byte
    // first are 0xffffff00, or 4294967040. The length of 4 is given because the first byte is a
    // NUL, which would end the literal.
    std::string out = tone;
    out.replace(40, 4, std::string("\x00\xff\xff\xff", 4));
    return out;
}
std::string Rf64ClaimingFourGigabytes(const std::string& tone) {
    // In RF64 the 32-bit sizes are all ones and the real ones stand in a ds64 chunk.
    std::string out = "RF64\xff\xff\xff\xffWAVEds64";
    // The ds64 body is three 64-bit numbers and a 32-bit table count: 3 * 8 + 4 = 28 bytes.
    wavtest::Put32(out, 28);
    // File size, data size and sample count, each written as low half then high half. The data
    // size 0x100000000 is 4294967296, one more than 32 bits can hold, so a reader that drops the
    // high half would see zero.
    for (uint64_t v : {uint64_t{0xffffffff}, uint64_t{0x100000000}, uint64_t{0}}) {
        wavtest::Put32(out, static_cast<uint32_t>(v));
        wavtest::Put32(out, static_cast<uint32_t>(v >> 32));
    }
    wavtest::Put32(out, 0);
    out += tone.substr(12, 24);  // the "fmt " chunk
    out += "data\xff\xff\xff\xff";
    // The real samples start after the 44 header bytes and are far fewer than the claim.
    out += tone.substr(44);
    return out;
}

TEST(AudioClip, BadBytesGiveAReasonAndNoClip) {
    // 80 samples of 16 bits, so 160 data bytes behind the 44-byte header. The cases cut this file
    // at 20, just after the "fmt " chunk's name and size, and at 36, just before the data chunk.
    const std::string tone = wavtest::Tone(0.01);
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;  // part of the message
    };
    const Case cases[] = {
        {"empty", "", "empty"},
        {"not audio", "hello, world", "neither a WAV nor an Ogg Vorbis"},
        {"cut in the header", tone.substr(0, 20), "WAV"},
        {"no samples", wavtest::Pcm16(1, 8000, {}), "samples"},
        {"a data chunk past the end", ClaimsTooMuch(tone), "\"data\" chunk says 4294967040 bytes"},
        {"an RF64 data chunk past the end", Rf64ClaimingFourGigabytes(tone), "\"data\" chunk says 4294967296 bytes"},
        {"no data chunk", tone.substr(0, 36), "no \"data\" chunk"},
        // No device is open in this test program's process at this point.
        {"ogg without a device", "OggS" + std::string(60, '\0'), "audio device"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(AudioClip::Decode(c.bytes, "x", error), nullptr) << c.what;
        // Matches a part of the message only, so the wording around it may change.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    EXPECT_EQ(AudioClip::FromSamples("odd", 8000, 2, {1, 2, 3}), nullptr);  // half a frame
    EXPECT_EQ(AudioClip::FromSamples("rate", 0, 1, {1}), nullptr);
}

using AudioClipResources = restest::ResourceRootTest;

// The fixture's log lines tell the two failures apart: a path that is missing or leaves the root
// returns null without a line, while a damaged file returns null and logs one line with its
// resource path.
TEST_F(AudioClipResources, MissingIsSilentDamagedIsNamedWavComesFirst) {
    EXPECT_EQ(AudioClip::LoadResource("Sounds/none"), nullptr);
    EXPECT_EQ(AudioClip::LoadResource("../outside"), nullptr);
    EXPECT_TRUE(lines.empty()) << Lines();  // games ask for sounds that may not exist

    Write("Sounds/broken.wav", "RIFF\x10\0\0\0WAVEjunk");
    EXPECT_EQ(AudioClip::LoadResource("Sounds/broken"), nullptr);
    ASSERT_EQ(lines.size(), 1u) << Lines();
    EXPECT_NE(lines[0].find("Sounds/broken"), std::string::npos) << lines[0];

    Write("Sounds/merge.wav", wavtest::Tone(0.25));
    Write("Sounds/merge.ogg", "not even ogg");
    // The .ogg beside it could not be decoded, so a clip of 0.25 s can only have come from the
    // .wav.
    auto clip = Resources::Load<AudioClip>("Sounds/merge");
    ASSERT_NE(clip, nullptr) << Lines();
    EXPECT_EQ(clip->name(), "merge");
    EXPECT_EQ(clip->ResourcePath(), "Sounds/merge");
    EXPECT_NEAR(clip->length(), 0.25f, 1e-4);
}

TEST_F(AudioClipResources, LongPlainWavsStreamFromTheirFileOthersAreDecoded) {
    // 8 s of 16-bit stereo at 44.1 kHz (1.4 MB): music. Same length as 32-bit float: decoded.
    const int rate = 44100, frames = 8 * rate;
    // Four bytes a frame fit both files below, as 16-bit stereo and as 32-bit mono: 352800 frames,
    // 1411200 bytes, 8 s each. Only the sample format and the channels differ, not the size.
    const std::string music(static_cast<size_t>(frames) * 4, '\x01');
    Write("Sounds/bgm.wav", wavtest::Wav(1, 2, rate, 16, music));
    Write("Sounds/float.wav", wavtest::Wav(3, 1, rate, 32, music));
    Write("Sounds/short.wav", wavtest::Tone(0.25));
    auto bgm = AudioClip::LoadResource("Sounds/bgm");
    ASSERT_NE(bgm, nullptr) << Lines();
    EXPECT_FALSE(bgm->StreamFile().empty());
    EXPECT_TRUE(bgm->Data().empty()) << "no samples held";
    // A streamed clip counts as loaded although it holds no samples, so empty Data() alone does
    // not mean unloaded.
    EXPECT_TRUE(bgm->IsLoaded());
    EXPECT_EQ(bgm->channels(), 2);
    EXPECT_EQ(bgm->frequency(), rate);
    EXPECT_NEAR(bgm->length(), 8.f, 1e-4);
    for (const char* decoded : {"Sounds/float", "Sounds/short"}) {
        auto clip = AudioClip::LoadResource(decoded);
        ASSERT_NE(clip, nullptr) << decoded << Lines();
        EXPECT_TRUE(clip->StreamFile().empty()) << decoded;
        EXPECT_FALSE(clip->Data().empty()) << decoded;
    }
    std::string error;
    EXPECT_EQ(AudioClip::OpenStream(root / "Sounds/short.wav.missing", "x", error), nullptr);
    // Long enough to stream, but float samples are refused, and the reason names PCM as what is
    // needed.
    EXPECT_EQ(AudioClip::OpenStream(root / "Sounds/float.wav", "x", error), nullptr);
    EXPECT_NE(error.find("PCM"), std::string::npos) << error;
}

// Listing goes by file name, since these empty files could not be decoded. Paths come back sorted
// and without extension, so merge.wav and merge.ogg give the same entry twice.
TEST_F(AudioClipResources, ListFolderWalksSubFoldersAndKeepsEveryFile) {
    Write("Sounds/merge.wav", "");
    Write("Sounds/merge.ogg", "");
    Write("Sounds/b/drop.wav", "");
    Write("Sounds/readme.txt", "");
    Write("Sounds/LOUD.WAV", "");  // resources resolve lowercase extensions only
    Write("Other/knife.wav", "");
    EXPECT_EQ(AudioClip::ListFolder("Sounds/"), (std::vector<std::string>{"Sounds/b/drop", "Sounds/merge", "Sounds/merge"}));
    EXPECT_EQ(AudioClip::ListFolder("Sounds"), AudioClip::ListFolder("Sounds/"));
    EXPECT_TRUE(AudioClip::ListFolder("Missing/").empty());
    // A folder above the root lists as empty, just as LoadResource gives null for such a path.
    EXPECT_TRUE(AudioClip::ListFolder("../").empty());
}

TEST(AudioClip, UnloadFreesTheSamplesAndMarksItDestroyed) {
    auto clip = AudioClip::FromSamples("beep", 8000, 1, std::vector<int16_t>(800, 5));
    ASSERT_NE(clip, nullptr);
    // Back end data is stored under a key, and asking with another key gives null rather than
    // someone else's object.
    clip->SetBackendData(7, std::make_shared<int>(1));
    ASSERT_NE(clip->BackendData(7), nullptr);
    EXPECT_EQ(clip->BackendData(8), nullptr);  // another back end's key
    clip->Unload();
    EXPECT_TRUE(clip->IsDestroyed());
    EXPECT_FALSE(clip->IsLoaded());
    EXPECT_TRUE(clip->Data().empty());
    EXPECT_EQ(clip->BackendData(7), nullptr);
    // Length has to be zero after Unload, along with the samples it was worked out from.
    EXPECT_EQ(clip->length(), 0.f);
    clip->Unload();  // twice is harmless
}
