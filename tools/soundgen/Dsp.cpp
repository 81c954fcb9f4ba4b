/*
 * Computes the signals from which clips are built, mostly one sample per call. The envelopes
 * depend only on their settings and arguments, but the noise source, the filters and the reverb
 * carry state between calls, so samples must be fed in time order and each independent signal
 * needs its own object. Filters are tuned before they process. fadeEdges() and normalise() work on
 * finished buffers; fading can lower the peak, so normalising belongs after it.
 */
#include "tools/soundgen/Dsp.h"

#include <algorithm>
#include <numbers>

namespace soundgen {

std::uint64_t Rng::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The rise ends at 1 where the fall begins, so the curve has no jump. With attack 0.01 and decay
// 0.1, t = 0.005 gives 0.71 and t = 0.11 gives 0.37. A zero attack skips the division.
double percussive(double t, double attack, double decay) {
    if (t < 0) {
        return 0;
    }
    if (t < attack) {
        return std::sin(0.5 * std::numbers::pi * t / attack);
    }
    return std::exp(-(t - attack) / decay);
}

double Adsr::level(double t, double held) const {
    const auto on = [this](double u) {
        if (u < attack) {
            return std::sin(0.5 * std::numbers::pi * u / attack);
        }
        return sustain + (1.0 - sustain) * std::exp(-(u - attack) / decay);
    };
    if (t < 0) {
        return 0;
    }
    if (t < held) {
        return on(t);
    }
    const double x = (t - held) / release;
    if (x >= 1) {
        return 0;
    }
    const double left = 1.0 - x;
    // Starts from the level reached at held, even in mid-attack, so letting go early makes no
    // jump. Half-way through the release an eighth of it remains.
    return on(held) * left * left * left;
}

void Svf::tune(double hz, double q) {
    hz = std::clamp(hz, 10.0, 0.45 * kSampleRate);
    const double g = std::tan(std::numbers::pi * hz / kSampleRate);
    k_ = 1.0 / q;
    a1_ = 1.0 / (1.0 + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
}

Svf::Out Svf::process(double x) {
    const double v3 = x - ic2_;
    const double v1 = a1_ * ic1_ + a2_ * v3;
    const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    return {v2, v1, x - k_ * v1 - v2};
}

void OnePole::tune(double hz) { a_ = 1.0 - std::exp(-kTwoPi * hz / kSampleRate); }

// The extra entry repeats the first, so at() can read i + 1 without wrapping. Harmonics are summed
// as given: the caller must choose few enough for the pitch to avoid aliasing.
Wavetable::Wavetable(const std::vector<double>& harmonics) : table_(kSize + 1, 0.0) {
    for (int i = 0; i <= kSize; ++i) {
        const double phase = kTwoPi * i / kSize;
        double v = 0;
        for (std::size_t h = 0; h < harmonics.size(); ++h) {
            v += harmonics[h] * std::sin(double(h + 1) * phase);
        }
        table_[std::size_t(i)] = v;
    }
}

double Wavetable::at(double phase) const {
    const double pos = (phase - std::floor(phase)) * kSize;
    // A tiny negative phase can round to a full cycle, giving pos 4096; min() keeps i + 1 inside
    // the table.
    const auto i = std::min(std::size_t(pos), std::size_t(kSize - 1));
    const double frac = pos - double(i);
    return table_[i] + (table_[i + 1] - table_[i]) * frac;
}

// Feedback runs from 0.7 to just under 0.98, below 1 so that the tail dies away.
Reverb::Reverb(double room, double damp) : feedback_(0.7 + 0.28 * room), damp_(0.4 * damp) {
    static constexpr int kCombs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr int kAllpasses[] = {556, 441, 341, 225};
    static constexpr int kSpread = 23;
    for (int side = 0; side < 2; ++side) {
        for (int length : kCombs) {
            combs_[side].push_back({std::vector<double>(std::size_t(length + side * kSpread), 0.0)});
        }
        for (int length : kAllpasses) {
            allpasses_[side].push_back({std::vector<double>(std::size_t(length + side * kSpread), 0.0)});
        }
    }
}

double Reverb::Comb::run(double x, double feedback, double damp) {
    const double out = line[pos];
    store = out * (1.0 - damp) + store * damp;
    line[pos] = x + store * feedback;
    pos = (pos + 1) % line.size();
    return out;
}

double Reverb::Allpass::run(double x) {
    const double delayed = line[pos];
    line[pos] = x + delayed * 0.5;
    pos = (pos + 1) % line.size();
    return delayed - x;
}

// Both sides get the same mono sum; only the differing delay lengths make the output stereo. Combs
// add up in parallel, allpasses run in series.
std::pair<double, double> Reverb::process(double left, double right) {
    const double in = (left + right) * 0.015;
    double out[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
        for (auto& c : combs_[side]) {
            out[side] += c.run(in, feedback_, damp_);
        }
        for (auto& a : allpasses_[side]) {
            out[side] = a.run(out[side]);
        }
    }
    // Roughly unity loudness against the dry signal.
    return {3.0 * out[0], 3.0 * out[1]};
}

StereoLoop::Pan StereoLoop::pan(double position) {
    const double angle = (std::clamp(position, -1.0, 1.0) + 1.0) * std::numbers::pi / 4;
    return {std::cos(angle), std::sin(angle)};
}

void fadeEdges(std::vector<double>& s, double inSeconds, double outSeconds) {
    const auto ramp = [](long i, long n) { return smoothRise(double(i) / double(n)); };
    const long size = long(s.size());
    const long in = std::min(frames(inSeconds), size);
    const long out = std::min(frames(outSeconds), size);
    for (long i = 0; i < in; ++i) {
        s[std::size_t(i)] *= ramp(i, in);
    }
    for (long i = 0; i < out; ++i) {
        s[std::size_t(size - 1 - i)] *= ramp(i, out);
    }
}

// One gain for all channels keeps the stereo balance: a peak of 0.5 on either side with a target
// of 0.89 scales both by 1.78.
void normalise(std::vector<std::vector<double>*> channels, double peak) {
    double most = 0;
    for (const auto* c : channels) {
        for (double v : *c) {
            most = std::max(most, std::abs(v));
        }
    }
    if (most == 0) {
        return;
    }
    const double gain = peak / most;
    for (auto* c : channels) {
        for (double& v : *c) {
            v *= gain;
        }
    }
}

}  // namespace soundgen
