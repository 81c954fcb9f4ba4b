// The tuned percussion shared by the music and the effects. A voice writes each sample through
// `out(frame, value)`, so the same note can land in a one-shot clip or in the music loop.
#pragma once

#include "tools/soundgen/Dsp.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace soundgen {

// A fixed-frequency sine made by turning a unit vector a fixed angle each sample.
class Sine {
public:
    Sine() : Sine(0.0) {}
    explicit Sine(double hz, double phase = 0)
        : c_(std::cos(kTwoPi * hz / kSampleRate)), s_(std::sin(kTwoPi * hz / kSampleRate)),
          x_(std::sin(phase)), y_(std::cos(phase)) {}
    double next() {
        const double v = x_;
        const double x = x_ * c_ + y_ * s_;
        y_ = y_ * c_ - x_ * s_;
        x_ = x;
        return v;
    }

private:
    double c_, s_, x_, y_;
};

struct Partial {
    double ratio, amp, decay;
};

// Sums decaying partials of `hz` from frame `start` until the slowest has died away (-60 dB).
// Partials above the audible band are left out. Each rises as a quarter sine over `attack`, then
// falls exponentially (kept as a running product, which is what makes long notes cheap).
template <typename Out>
void strike(Out&& out, long start, double hz, double velocity, double attack, const Partial* partials,
            int count) {
    struct Ring {
        Sine osc;
        double amp, fall;
    };
    std::vector<Ring> rings;
    double longest = 0;
    for (int p = 0; p < count; ++p) {
        if (partials[p].ratio * hz < 18000) {
            rings.push_back({Sine(partials[p].ratio * hz), partials[p].amp,
                             std::exp(-1.0 / (partials[p].decay * kSampleRate))});
            longest = std::max(longest, partials[p].decay);
        }
    }
    const long rise = frames(attack);
    const long n = rise + frames(7 * longest);
    for (long i = 0; i < n; ++i) {
        const double shape = i < rise ? std::sin(0.5 * std::numbers::pi * double(i) / double(rise)) : 1.0;
        double v = 0;
        for (Ring& r : rings) {
            v += r.amp * r.osc.next();
            if (i >= rise) {
                r.amp *= r.fall;
            }
        }
        out(start + i, velocity * shape * v);
    }
}

// A soft rosewood bar: the fundamental with the bar's tuned fourth-ish and tenth-ish overtones,
// which die quickly, plus a tiny felt-mallet knock. Low notes ring longer.
template <typename Out>
void marimba(Out&& out, long start, double hz, double velocity, Rng& rng) {
    const double ring = std::clamp(0.7 * std::sqrt(523.25 / hz), 0.22, 1.1);
    const Partial partials[] = {{1.0, 1.0, ring}, {3.93, 0.2, ring * 0.2}, {9.17, 0.045, ring * 0.06}};
    strike(out, start, hz, velocity, 0.0015, partials, 3);
    Svf knock;
    knock.tune(hz * 2.5, 0.8);
    const long n = frames(0.006);
    for (long i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        out(start + i, velocity * 0.12 * percussive(t, 0.0004, 0.0012) * knock.process(rng.bipolar()).band);
    }
}

// A glockenspiel-like bell: the free bar's inharmonic modes (1 : 2.76 : 5.40 : 8.93), the upper
// ones short so the strike sparkles and the fundamental rings for `ring` seconds.
template <typename Out>
void bell(Out&& out, long start, double hz, double velocity, double ring) {
    const Partial partials[] = {
        {1.0, 1.0, ring}, {2.756, 0.32, ring * 0.32}, {5.404, 0.14, ring * 0.14}, {8.933, 0.05, ring * 0.07}};
    strike(out, start, hz, velocity, 0.001, partials, 4);
}

}  // namespace soundgen
