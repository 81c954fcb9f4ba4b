#include "engine/core/Random.h"

#include <cstdio>   // Required for: snprintf()
#include <mutex>
#include <random>

namespace eng {
namespace {
// xoshiro256**: small, fast, and the same on every compiler (the standard distributions are not).
struct Xoshiro {
    uint64_t s[4]{};
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    void Seed(uint64_t seed) {
        for (auto& word : s) {  // splitmix64 spreads one seed over the state
            seed += 0x9e3779b97f4a7c15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            word = z ^ (z >> 31);
        }
    }
    uint64_t Next() {
        const uint64_t result = Rotl(s[1] * 5, 7) * 9;
        const uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = Rotl(s[3], 45);
        return result;
    }
};

std::mutex g_mutex;  // identifiers may be drawn off the main thread
Xoshiro& Source() {
    static Xoshiro source = [] {
        Xoshiro x;
        std::random_device rd;
        x.Seed((static_cast<uint64_t>(rd()) << 32) ^ rd());
        return x;
    }();
    return source;
}
}  // namespace

void Random::Seed(uint64_t seed) {
    std::lock_guard lock(g_mutex);
    Source().Seed(seed);
}

void Random::SeedFromEntropy() {
    std::random_device rd;
    Seed((static_cast<uint64_t>(rd()) << 32) ^ rd());
}

uint64_t Random::NextU64() {
    std::lock_guard lock(g_mutex);
    return Source().Next();
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps every value equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do r = NextU64(); while (r >= limit);
    return static_cast<int>(minInclusive + static_cast<int64_t>(r % span));
}

float Random::Value() { return static_cast<float>(NextU64() >> 40) / static_cast<float>((1u << 24) - 1); }

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

std::string Random::NewGuid() {
    // From the operating system, never from the seeded stream: two installations started with
    // the same seed are still two players, and making an identity leaves the seeded game as it is.
    std::random_device os;
    auto next64 = [&os] { return (static_cast<uint64_t>(os()) << 32) ^ static_cast<uint64_t>(os()); };
    uint64_t hi = next64(), lo = next64();
    hi = (hi & 0xffffffffffff0fffull) | 0x0000000000004000ull;  // version 4
    lo = (lo & 0x3fffffffffffffffull) | 0x8000000000000000ull;  // variant 1
    char buf[37];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xffff), static_cast<unsigned>(hi & 0xffff),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xffffffffffffull));
    return buf;
}

}  // namespace eng
