// The background music: sixteen bars in F major at 100 beats a minute (38.4 s), a marimba tune
// over a soft pad, a round bass and a quiet shaker, with a bell doubling the tune in the second
// half. Everything is drawn into a loop buffer, so notes and the reverb tail still sounding at the
// end carry on into the first bar and the file repeats without a seam.
#include "tools/soundgen/Clips.h"
#include "tools/soundgen/Dsp.h"
#include "tools/soundgen/Voices.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace soundgen {
namespace {

constexpr double kBeat = 0.6;  // seconds, 100 bpm
constexpr int kBars = 16;
constexpr int kTranspose = 5;  // the tune is written in C and played in F

// Written pitches (MIDI numbers in C major, before kTranspose).
enum : int {
    F3 = 53, G3 = 55, A3 = 57, B3 = 59,
    C4 = 60, D4 = 62, E4 = 64, F4 = 65, G4 = 67, A4 = 69, B4 = 71,
    C5 = 72, D5 = 74, E5 = 76, F5 = 77, G5 = 79, A5 = 81,
    C6 = 84, E6 = 88, G6 = 91, C7 = 96,
};

struct Note {
    int bar;  // 1-based
    double beat, length;
    int pitch;
};

// The tune. Bars 1-8 state it over C G Am F / C G F-G C; bars 9-16 answer over F G Em Am / Dm G F G
// and end on the dominant, which resolves into bar 1 as the loop comes round.
const std::vector<Note> kTune = {
    {1, 0, .5, G4}, {1, .5, .5, C5}, {1, 1, 1, E5}, {1, 2, .5, D5}, {1, 2.5, .5, C5}, {1, 3, 1, E5},
    {2, 0, 1.5, D5}, {2, 1.5, .5, B4}, {2, 2, 1.5, G4},
    {3, 0, .5, A4}, {3, .5, .5, C5}, {3, 1, 1, E5}, {3, 2, .5, D5}, {3, 2.5, .5, C5}, {3, 3, .5, E5},
    {3, 3.5, .5, G5},
    {4, 0, 1.5, F5}, {4, 1.5, .5, E5}, {4, 2, 2, C5},
    {5, 0, .5, G4}, {5, .5, .5, C5}, {5, 1, 1, E5}, {5, 2, .5, D5}, {5, 2.5, .5, C5}, {5, 3, 1, E5},
    {6, 0, 1, D5}, {6, 1, .5, B4}, {6, 1.5, .5, D5}, {6, 2, 1.5, G5}, {6, 3.5, .5, F5},
    {7, 0, 1, E5}, {7, 1, 1, C5}, {7, 2, 1, D5}, {7, 3, .5, B4}, {7, 3.5, .5, D5},
    {8, 0, 2.5, C5}, {8, 3, .5, G4}, {8, 3.5, .5, A4},
    {9, 0, .5, C5}, {9, .5, .5, F5}, {9, 1, 1, A5}, {9, 2, .5, G5}, {9, 2.5, .5, F5}, {9, 3, 1, F5},
    {10, 0, 1.5, G5}, {10, 1.5, .5, F5}, {10, 2, 1, D5}, {10, 3, 1, B4},
    {11, 0, .5, B4}, {11, .5, .5, E5}, {11, 1, 1, G5}, {11, 2, .5, E5}, {11, 2.5, .5, D5}, {11, 3, 1, E5},
    {12, 0, 1.5, C5}, {12, 1.5, .5, B4}, {12, 2, 2, A4},
    {13, 0, .5, D5}, {13, .5, .5, F5}, {13, 1, 1, A5}, {13, 2, .5, G5}, {13, 2.5, .5, F5}, {13, 3, 1, D5},
    {14, 0, .5, B4}, {14, .5, .5, D5}, {14, 1, 1, G5}, {14, 2, .5, F5}, {14, 2.5, .5, D5}, {14, 3, 1, B4},
    {15, 0, 1, C5}, {15, 1, .5, A4}, {15, 1.5, .5, C5}, {15, 2, 1, F5}, {15, 3, 1, E5},
    {16, 0, 2, D5}, {16, 2, .5, B4}, {16, 2.5, .5, C5}, {16, 3, 1, D5},
};

// Bell answers at the ends of the first two phrases (the tune is resting there).
const std::vector<Note> kChimes = {
    {4, 2.5, 1, C6}, {4, 3, 1, E6}, {8, 1, 1, E6}, {8, 1.5, 1, G6}, {8, 2, 1, C7},
};

struct Chord {
    int bar;
    double beat, length;
    int root;  // bass note
    std::vector<int> voicing;
};

const std::vector<Chord> kChords = [] {
    const std::vector<int> c = {C4, E4, G4}, g = {B3, D4, G4}, am = {A3, C4, E4}, f = {F3, A3, C4, E4},
                           em = {G3, B3, E4}, dm = {A3, D4, F4}, gsus = {C4, D4, G4};
    enum : int { rC = 36, rD = 38, rE = 40, rF = 41, rG = 43, rA = 45 };
    return std::vector<Chord>{
        {1, 0, 4, rC, c},   {2, 0, 4, rG, g},   {3, 0, 4, rA, am},  {4, 0, 4, rF, f},
        {5, 0, 4, rC, c},   {6, 0, 4, rG, g},   {7, 0, 2, rF, f},   {7, 2, 2, rG, g},
        {8, 0, 4, rC, c},   {9, 0, 4, rF, f},   {10, 0, 4, rG, g},  {11, 0, 4, rE, em},
        {12, 0, 4, rA, am}, {13, 0, 4, rD, dm}, {14, 0, 4, rG, g},  {15, 0, 4, rF, f},
        {16, 0, 2, rG, gsus}, {16, 2, 2, rG, g},
    };
}();

double beatsAt(int bar, double beat) { return (bar - 1) * 4 + beat; }
double hzOf(int pitch) { return noteHz(pitch + kTranspose); }

// The dry mix and the reverb send, drawn side by side.
struct Mix {
    StereoLoop dry, send;
    explicit Mix(long length) : dry(length), send(length) {}
    auto into(double pan, double sendLevel) {
        return [this, gains = StereoLoop::pan(pan), sendLevel](long i, double v) {
            dry.add(i, v, gains);
            send.add(i, v * sendLevel, gains);
        };
    }
};

// A warm pad note: two soft-saw voices a few cents apart, spread left and right, each drifting
// slowly in pitch so the chord breathes.
void padNote(Mix& mix, const Wavetable& wave, long start, double held, double hz, double level,
             double drift) {
    const Adsr env{0.45, 1.0, 0.7, 1.0};
    const long n = frames(held + env.release);
    for (int voice = 0; voice < 2; ++voice) {
        const double sign = voice == 0 ? -1.0 : 1.0;
        const double detune = std::exp2(sign * 6.0 / 1200.0);
        auto out = mix.into(0.6 * sign, 0.4);
        double phase = drift * (voice + 1);
        double wobble = 1;
        for (long i = 0; i < n; ++i) {
            const double t = double(i) / kSampleRate;
            if (i % 64 == 0) {  // the drift is far too slow to need working out every sample
                wobble = std::exp2(2.0 / 1200.0 * std::sin(kTwoPi * 0.25 * t + drift + voice * 2.1));
            }
            out(start + i, level * env.level(t, held) * wave.at(phase));
            phase += hz * detune * wobble / kSampleRate;
        }
    }
}

// A round, light bass: a few low harmonics with a pluck at the front.
void bassNote(Mix& mix, const Wavetable& wave, long start, double held, double hz, double level) {
    const Adsr env{0.006, 0.25, 0.45, 0.12};
    const long n = frames(held + env.release);
    auto out = mix.into(0, 0.05);
    for (long i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        out(start + i, level * env.level(t, held) * wave.at(hz * t));
    }
}

// A shaker grain: high band of noise with a soft attack.
void shake(Mix& mix, Rng& rng, long start, double level, double pan) {
    Svf band;
    band.tune(6500, 0.9);
    OnePole low;
    low.tune(2000);
    auto out = mix.into(pan, 0.2);
    const long n = frames(0.12);
    for (long i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        out(start + i, level * percussive(t, 0.004, 0.022) * low.high(band.process(rng.bipolar()).band));
    }
}

}  // namespace

Clip backgroundMusicLoop() {
    const long length = frames(kBars * 4 * kBeat);
    Mix mix(length);
    Rng rng(0xB6A7);
    const auto at = [](double beats) { return frames(beats * kBeat); };

    // The tune on marimba, a touch right; a little loose in time and touch, as if played.
    for (const Note& n : kTune) {
        const double beats = beatsAt(n.bar, n.beat);
        const bool strong = std::fmod(n.beat, 2.0) == 0;
        const double velocity = (strong ? 0.62 : 0.52) + rng.range(-0.04, 0.04);
        const long start = frames(beats * kBeat + rng.range(-0.004, 0.004));
        marimba(mix.into(0.15, 0.3), start, hzOf(n.pitch), velocity, rng);
        // The second half lifts: a bell doubles the tune an octave up, further left.
        if (n.bar > 8) {
            bell(mix.into(-0.35, 0.5), start, hzOf(n.pitch + 12), 0.2 * velocity, 0.9);
        }
    }
    for (const Note& n : kChimes) {
        bell(mix.into(-0.35, 0.5), at(beatsAt(n.bar, n.beat)), hzOf(n.pitch), 0.22, 1.2);
    }

    // Pad chords and the bass under them.
    const Wavetable padWave = [] {
        std::vector<double> h;
        for (int k = 1; k <= 14; ++k) {
            h.push_back(std::exp(-(k - 1) / 2.5) / k);
        }
        return Wavetable(h);
    }();
    const Wavetable bassWave({1.0, 0.35, 0.12, 0.05, 0.02});
    for (const Chord& c : kChords) {
        const double beats = beatsAt(c.bar, c.beat);
        const double held = c.length * kBeat - 0.02;
        for (const int pitch : c.voicing) {
            padNote(mix, padWave, at(beats), held, hzOf(pitch), 0.1, rng.range(0, kTwoPi));
        }
        const int fifth = c.root + 7;
        // Whole bars walk root - fifth - root; half bars play root - fifth.
        const std::vector<std::pair<double, int>> line =
            c.length == 4 ? std::vector<std::pair<double, int>>{{0, c.root}, {2, fifth}, {3, c.root}}
                          : std::vector<std::pair<double, int>>{{0, c.root}, {1, fifth}};
        for (std::size_t k = 0; k < line.size(); ++k) {
            const double next = k + 1 < line.size() ? line[k + 1].first : c.length;
            const double hold = std::min(1.4, next - line[k].first - 0.1) * kBeat;
            const double level = k == 0 ? 0.42 : 0.34;
            bassNote(mix, bassWave, at(beats + line[k].first), hold, hzOf(line[k].second), level);
        }
    }

    // Quiet shaker eighths, leaning on the off-beats.
    for (int eighth = 0; eighth < kBars * 8; ++eighth) {
        const bool off = eighth % 2 == 1;
        shake(mix, rng, at(eighth * 0.5), off ? 0.55 : 0.3, off ? 0.25 : -0.25);
    }

    // The room. Run the send through twice and keep the second pass: by then the reverb holds the
    // tail of the end of the loop, which is what it should be ringing with at the start.
    Reverb reverb(0.82, 0.45);
    auto& l = mix.dry.left();
    auto& r = mix.dry.right();
    const auto& sendL = mix.send.left();
    const auto& sendR = mix.send.right();
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < l.size(); ++i) {
            const auto [wl, wr] = reverb.process(sendL[i], sendR[i]);
            if (pass == 1) {
                l[i] += 0.35 * wl;
                r[i] += 0.35 * wr;
            }
        }
    }
    normalise({&l, &r}, kPeak);
    return Clip{{l, r}};
}

Clip backgroundMusic() {
    Clip music = backgroundMusicLoop();
    auto& l = music.channels[0];
    auto& r = music.channels[1];
    const long length = long(l.size());
    // Cut the file where both sides are quiet on both sides of the cut, somewhere in the last
    // tenth of a second before the first downbeat, so the first sample played is close to
    // silence and the first note is heard from its start. The loop itself is unchanged; only where
    // it is cut moves.
    const auto loudness = [&](long i) {
        const auto j = std::size_t(i), p = std::size_t(i - 1);
        return std::max({std::abs(l[j]), std::abs(r[j]), std::abs(l[p]), std::abs(r[p])});
    };
    const long latest = length - frames(0.006);  // clear of the first notes, which start a little loose
    long best = latest;
    for (long i = length - frames(0.1); i < latest; ++i) {
        if (loudness(i) < loudness(best)) {
            best = i;
        }
    }
    std::rotate(l.begin(), l.begin() + best, l.end());
    std::rotate(r.begin(), r.begin() + best, r.end());
    return music;
}

}  // namespace soundgen
