// The building blocks of the sound generator: noise, envelopes, oscillators, filters, reverb and
// the buffers the clips are drawn into. Everything is plain double-precision maths, so a run on the
// same machine always makes the same bytes.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

namespace soundgen {

constexpr int kSampleRate = 44100;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

inline long frames(double seconds) { return std::lround(seconds * kSampleRate); }
inline double noteHz(double midi) { return 440.0 * std::exp2((midi - 69.0) / 12.0); }
// A raised-cosine step: 0 at x = 0, 1 at x = 1, flat at both ends.
inline double smoothRise(double x) { return 0.5 - 0.5 * std::cos(std::numbers::pi * x); }

// splitmix64: small, fast and the same everywhere. Every clip seeds its own.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    double uniform() { return double(next() >> 11) * 0x1.0p-53; }  // [0, 1)
    double bipolar() { return 2.0 * uniform() - 1.0; }               // [-1, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

private:
    std::uint64_t state_;
};

// A struck or plucked shape: a quarter-sine rise over `attack`, then an exponential fall with time
// constant `decay`. t is seconds since the onset; 0 before it.
double percussive(double t, double attack, double decay);

// Attack-decay-sustain-release for held notes; `held` is how long the key is down. The release
// falls smoothly and reaches exactly zero at held + release.
struct Adsr {
    double attack = 0.01, decay = 0.1, sustain = 0.7, release = 0.2;
    double level(double t, double held) const;
};

// A frequency gliding exponentially from `from` towards `to` with time constant `tau`.
inline double glide(double t, double from, double to, double tau) {
    return to + (from - to) * std::exp(-t / tau);
}

// Zavalishin's trapezoidal state-variable filter: all three outputs at once, and stable when the
// cutoff is swept every sample.
class Svf {
public:
    struct Out {
        double low, band, high;
    };
    void tune(double hz, double q);
    Out process(double x);

private:
    double k_ = 1, a1_ = 0, a2_ = 0, a3_ = 0;
    double ic1_ = 0, ic2_ = 0;
};

// One-pole smoother; high() is the complementary high-pass.
class OnePole {
public:
    void tune(double hz);
    double low(double x) { return z_ += a_ * (x - z_); }
    double high(double x) { return x - low(x); }

private:
    double a_ = 1, z_ = 0;
};

// One cycle of a band-limited wave built from its harmonic amplitudes (index 0 = fundamental),
// read with linear interpolation. Cheap enough for the long pad and bass notes of the music.
class Wavetable {
public:
    explicit Wavetable(const std::vector<double>& harmonics);
    double at(double phase) const;  // phase in cycles, any value

private:
    static constexpr int kSize = 4096;
    std::vector<double> table_;
};

// A small Freeverb-style room: eight damped combs into four allpasses per side, the right side's
// delays a little longer for width. Returns the wet signal only.
class Reverb {
public:
    // room in [0, 1): longer tail as it grows; damp in [0, 1]: darker tail as it grows.
    Reverb(double room, double damp);
    std::pair<double, double> process(double left, double right);

private:
    struct Comb {
        std::vector<double> line;
        std::size_t pos = 0;
        double store = 0;
        double run(double x, double feedback, double damp);
    };
    struct Allpass {
        std::vector<double> line;
        std::size_t pos = 0;
        double run(double x);
    };
    double feedback_, damp_;
    std::vector<Comb> combs_[2];
    std::vector<Allpass> allpasses_[2];
};

// A mono clip being drawn: writes outside the clip are dropped.
class Mono {
public:
    explicit Mono(double seconds) : s_(std::size_t(frames(seconds)), 0.0) {}
    long size() const { return long(s_.size()); }
    void add(long i, double v) {
        if (i >= 0 && i < size()) s_[std::size_t(i)] += v;
    }
    double& operator[](long i) { return s_[std::size_t(i)]; }
    std::vector<double>& samples() { return s_; }

private:
    std::vector<double> s_;
};

// A stereo loop being drawn: a write past the end wraps round to the start, so a note still
// ringing at the loop point carries on into the first bar.
class StereoLoop {
public:
    explicit StereoLoop(long length) : l_(std::size_t(length), 0.0), r_(std::size_t(length), 0.0) {}
    long size() const { return long(l_.size()); }
    // Constant-power gains for a position in [-1 (left), 1 (right)].
    struct Pan {
        double left, right;
    };
    static Pan pan(double position);
    void add(long i, double v, Pan p) {
        const long n = size();
        const auto at = std::size_t(((i % n) + n) % n);
        l_[at] += v * p.left;
        r_[at] += v * p.right;
    }
    std::vector<double>& left() { return l_; }
    std::vector<double>& right() { return r_; }

private:
    std::vector<double> l_, r_;
};

// Raised-cosine fades at both ends; the very first and last samples become exactly zero.
void fadeEdges(std::vector<double>& s, double inSeconds, double outSeconds);
// Scales so the largest |sample| over all the given channels is `peak` (silence stays silence).
void normalise(std::vector<std::vector<double>*> channels, double peak);

}  // namespace soundgen
