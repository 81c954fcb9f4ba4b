// The one-shot effects. Each is drawn into a mono clip from layers of chirps, filtered noise and
// struck partials, then faded at both ends and brought to the common peak.
#include "tools/soundgen/Clips.h"
#include "tools/soundgen/Dsp.h"
#include "tools/soundgen/Voices.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace soundgen {
namespace {

// A sine whose pitch hz(t) and level(t) follow functions of the time since `at`.
template <typename Hz, typename Level>
void chirp(Mono& clip, double at, double seconds, Hz hz, Level level) {
    const long start = frames(at);
    const long n = frames(seconds);
    const long taper = std::min(n, frames(0.004));  // so a chirp cut short doesn't click
    double phase = 0;
    for (long i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        const double end = i < n - taper ? 1.0 : smoothRise(double(n - 1 - i) / double(taper));
        clip.add(start + i, end * level(t) * std::sin(phase));
        phase += kTwoPi * hz(t) / kSampleRate;
    }
}

// White noise n through a filter from `at` for `seconds`: shape(t, filter, n) retunes the filter for
// the sample, runs it and returns the level times the output it wants.
template <typename Shape>
void noise(Mono& clip, Rng& rng, double at, double seconds, Shape shape) {
    const long start = frames(at);
    const long n = frames(seconds);
    Svf filter;
    for (long i = 0; i < n; ++i) {
        clip.add(start + i, shape(double(i) / kSampleRate, filter, rng.bipolar()));
    }
}

auto into(Mono& clip) {
    return [&clip](long i, double v) { clip.add(i, v); };
}

// A short room round the dry sound, mixed in place.
void room(Mono& clip, double size, double damp, double wet) {
    Reverb reverb(size, damp);
    for (long i = 0; i < clip.size(); ++i) {
        const auto [l, r] = reverb.process(clip[i], clip[i]);
        clip[i] += wet * 0.5 * (l + r);
    }
}

Clip finish(Mono& clip, double fadeIn, double fadeOut) {
    fadeEdges(clip.samples(), fadeIn, fadeOut);
    normalise({&clip.samples()}, kPeak);
    return Clip{{clip.samples()}};
}

}  // namespace

Clip drop() {
    Mono c(0.22);
    Rng rng(0xD20B);
    // A bubble of air: a soft "bloop" rising in pitch, over a little body that sinks.
    chirp(c, 0, 0.2, [](double t) { return glide(t, 290, 640, 0.035); },
          [](double t) { return percussive(t, 0.002, 0.045); });
    chirp(c, 0, 0.12, [](double t) { return glide(t, 210, 150, 0.03); },
          [](double t) { return 0.45 * percussive(t, 0.0015, 0.028); });
    // The faint "p" as it lets go.
    noise(c, rng, 0, 0.005, [](double t, Svf& f, double n) {
        f.tune(2500, 0.7);
        return 0.18 * percussive(t, 0.0003, 0.001) * f.process(n).low;
    });
    return finish(c, 0.001, 0.03);
}

namespace {
// Where each level's merge sits on the ladder, in semitones above the first: the major pentatonic of
// the music's key, so any run of merges sounds like a tune climbing.
constexpr int kMergeLadder[] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21, 24};
}  // namespace

Clip mergeAt(int level) {
    level = std::clamp(level, 1, int(std::size(kMergeLadder)));
    const int step = kMergeLadder[level - 1];
    // The bubbles climb half as far as the sparkle, so big merges ring higher without getting shrill.
    const double rise = std::pow(2.0, step / 24.0);
    Mono c(0.42);
    Rng rng(0x3E26E);
    // The skin popping...
    noise(c, rng, 0, 0.02, [](double t, Svf& f, double n) {
        f.tune(1900, 1.3);
        return 0.7 * percussive(t, 0.0004, 0.004) * f.process(n).band;
    });
    // ...three bubbles climbing on top of one another...
    struct Bubble {
        double at, from, to, decay, level;
    };
    for (const Bubble& b : {Bubble{0.0, 380, 780, 0.05, 0.9}, Bubble{0.05, 560, 1150, 0.045, 0.7},
                            Bubble{0.095, 820, 1700, 0.04, 0.55}}) {
        chirp(c, b.at, 0.25, [&b, rise](double t) { return glide(t, b.from * rise, b.to * rise, 0.022); },
              [&b](double t) { return b.level * percussive(t, 0.002, b.decay); });
    }
    // ...and a sparkle ringing on after them: the level's note and its fifth, and from the apple up
    // the third as well, so the bigger merges land on a full chord.
    bell(into(c), frames(0.035), noteHz(77 + step), 0.28, 0.22);
    bell(into(c), frames(0.07), noteHz(84 + step), 0.2, 0.18);
    if (level >= 6) bell(into(c), frames(0.1), noteHz(81 + step), 0.16, 0.2);
    room(c, 0.45, 0.5, 0.18);
    return finish(c, 0.001, 0.06);
}

Clip merge() {
    Mono c(0.42);
    Rng rng(0x3E26E);
    // The skin popping...
    noise(c, rng, 0, 0.02, [](double t, Svf& f, double n) {
        f.tune(1900, 1.3);
        return 0.7 * percussive(t, 0.0004, 0.004) * f.process(n).band;
    });
    // ...three bubbles climbing on top of one another...
    struct Bubble {
        double at, from, to, decay, level;
    };
    for (const Bubble& b : {Bubble{0.0, 380, 780, 0.05, 0.9}, Bubble{0.05, 560, 1150, 0.045, 0.7},
                            Bubble{0.095, 820, 1700, 0.04, 0.55}}) {
        chirp(c, b.at, 0.25, [&b](double t) { return glide(t, b.from, b.to, 0.022); },
              [&b](double t) { return b.level * percussive(t, 0.002, b.decay); });
    }
    // ...and a sparkle (the fifth of the music's key, F and C) ringing on after them.
    bell(into(c), frames(0.035), noteHz(89), 0.28, 0.22);
    bell(into(c), frames(0.07), noteHz(96), 0.2, 0.18);
    room(c, 0.45, 0.5, 0.18);
    return finish(c, 0.001, 0.06);
}

Clip biggestFruit() {
    Mono c(1.35);
    Rng rng(0xB16F);
    // A soft thump and a warm low bloom for weight.
    chirp(c, 0, 0.25, [](double t) { return glide(t, 170, 90, 0.04); },
          [](double t) { return 0.5 * percussive(t, 0.001, 0.06); });
    for (const auto& [note, level] : {std::pair{65, 0.3}, std::pair{72, 0.18}}) {
        chirp(c, 0.02, 1.0, [note](double) { return noteHz(note); },
              [level](double t) { return level * percussive(t, 0.03, 0.3); });
    }
    // The run up the F major chord, mallet and bell together...
    const int run[] = {77, 81, 84, 89, 93, 96};
    for (int k = 0; k < 6; ++k) {
        const long at = frames(0.065 * k);
        marimba(into(c), at, noteHz(run[k]), 0.42 + 0.05 * k, rng);
        bell(into(c), at, noteHz(run[k]), 0.2 + 0.03 * k, 0.3);
    }
    // ...landing on a shimmering chord...
    const long land = frames(0.42);
    for (const int note : {89, 93, 96, 101}) {
        bell(
            [&c, land](long i, double v) {
                const double t = double(i - land) / kSampleRate;
                c.add(i, v * (1.0 + 0.25 * std::sin(kTwoPi * 6.5 * t)));
            },
            land, noteHz(note), 0.24, 0.7);
    }
    marimba(into(c), land, noteHz(77), 0.45, rng);
    marimba(into(c), land, noteHz(84), 0.35, rng);
    // ...with glitter falling off it.
    for (int k = 0; k < 14; ++k) {
        const double at = 0.42 + 0.65 * std::pow(rng.uniform(), 1.3);
        const double hz = rng.range(2600, 6000);
        const double level = rng.range(0.06, 0.13) * (1.2 - (at - 0.42));
        chirp(c, at, 0.15, [hz](double t) { return glide(t, hz, hz * 1.15, 0.01); },
              [level](double t) { return level * percussive(t, 0.001, 0.025); });
    }
    room(c, 0.7, 0.35, 0.32);
    return finish(c, 0.001, 0.35);
}

Clip knifeDown() {
    constexpr double kLength = 0.42;
    constexpr double kCut = 0.75;  // where the blade is loudest, as a fraction of the clip
    Mono c(kLength);
    Rng rng(0x5E1CE);
    Svf edge;
    OnePole air;
    air.tune(5000);
    // Noise in a band that climbs as the blade speeds up (with a whistle of the edge a little
    // above it), swelling to the cut, then dropping away with the pitch sagging past.
    noise(c, rng, 0, kLength, [&](double t, Svf& body, double n) {
        const double x = t / kLength;
        const double level = x < kCut ? std::pow(x / kCut, 2.2) : std::pow(1 - (x - kCut) / (1 - kCut), 1.5);
        double centre = 320 * std::pow(3400.0 / 320.0, std::pow(std::min(x, kCut) / kCut, 1.4));
        if (x > kCut) {
            centre *= 1 - 0.3 * (x - kCut) / (1 - kCut);
        }
        body.tune(centre, 1.6);
        edge.tune(centre * 1.9, 7);
        return level * (body.process(n).band + 0.35 * edge.process(n).band + 0.12 * air.high(n));
    });
    return finish(c, 0.004, 0.02);
}

Clip knifeFruit() {
    Mono c(0.3);
    Rng rng(0xF2017);
    // The edge parting the skin: a crisp "tsk".
    noise(c, rng, 0, 0.03, [](double t, Svf& f, double n) {
        f.tune(3000, 0.7);
        return 0.55 * percussive(t, 0.0005, 0.006) * f.process(n).high;
    });
    // The chop into the flesh.
    chirp(c, 0.002, 0.12, [](double t) { return glide(t, 260, 120, 0.025); },
          [](double t) { return 0.6 * percussive(t, 0.001, 0.03); });
    // The juice: a resonant squelch sliding down with a wobble...
    noise(c, rng, 0.004, 0.25, [](double t, Svf& f, double n) {
        f.tune(glide(t, 1400, 550, 0.06) * (1 + 0.15 * std::sin(kTwoPi * 28 * t)), 4);
        return 0.5 * percussive(t, 0.006, 0.06) * f.process(n).band;
    });
    // ...and droplets flicking off.
    for (int k = 0; k < 12; ++k) {
        const double at = 0.012 + 0.2 * std::pow(rng.uniform(), 1.6);
        const double hz = rng.range(900, 2600);
        const double level = 0.22 * (1 - at / 0.25) * rng.range(0.5, 1.0);
        chirp(c, at, 0.04, [hz](double t) { return glide(t, hz, hz * 1.7, 0.008); },
              [level](double t) { return level * percussive(t, 0.0008, 0.007); });
    }
    return finish(c, 0.001, 0.04);
}

Clip knifeFloor() {
    Mono c(0.32);
    Rng rng(0xF100E);
    // The thud: a low drop in pitch, its octave, and some low rumble of noise.
    chirp(c, 0, 0.3, [](double t) { return glide(t, 140, 52, 0.035); },
          [](double t) { return percussive(t, 0.001, 0.06); });
    chirp(c, 0, 0.15, [](double t) { return glide(t, 280, 104, 0.035); },
          [](double t) { return 0.25 * percussive(t, 0.001, 0.04); });
    noise(c, rng, 0, 0.08, [](double t, Svf& f, double n) {
        f.tune(260, 0.7);
        return 1.2 * percussive(t, 0.0005, 0.018) * f.process(n).low;
    });
    // The knock of the boards: a few damped wooden modes and the click of the point going in.
    const Partial boards[] = {
        {1.0, 0.45, 0.045}, {2.31, 0.3, 0.028}, {4.07, 0.18, 0.016}, {6.6, 0.08, 0.009}};
    strike(into(c), frames(0.001), 410, 0.6, 0.0003, boards, 4);
    noise(c, rng, 0, 0.01, [](double t, Svf& f, double n) {
        f.tune(2200, 1.1);
        return 0.5 * percussive(t, 0.0003, 0.0018) * f.process(n).band;
    });
    // The blade quivering where it stands.
    const long quiver = frames(0.004);
    const Partial blade[] = {{1.0, 1.0, 0.09}, {1.546, 0.6, 0.06}};
    strike(
        [&c, quiver](long i, double v) {
            const double t = double(i - quiver) / kSampleRate;
            c.add(i, v * (0.6 + 0.4 * std::sin(kTwoPi * 32 * t)));
        },
        quiver, 3150, 0.05, 0.001, blade, 2);
    return finish(c, 0.0005, 0.06);
}

}  // namespace soundgen
