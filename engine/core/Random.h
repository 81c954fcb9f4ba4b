#pragma once
// The one platform source of random numbers. Seeded, every draw of a run repeats.
#include <array>
#include <cstdint>
#include <string>

namespace eng {

class Random {
public:
    /// Reseeds the process source; the same seed gives the same sequence of draws.
    static void Seed(uint64_t seed);
    /// Seeds from the operating system's entropy (the default at start).
    static void SeedFromEntropy();
    /// Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    [[nodiscard]] static int Range(int minInclusive, int maxExclusive);
    /// Uniform float in [minInclusive, maxInclusive].
    [[nodiscard]] static float Range(float minInclusive, float maxInclusive);
    /// Uniform float in [0, 1].
    [[nodiscard]] static float Value();
    [[nodiscard]] static uint64_t NextU64();
    /// 128 bits from the operating system's random source (not the seeded stream) as a version-4
    /// identifier, lowercase 8-4-4-4-12 hex.
    [[nodiscard]] static std::string NewGuid();
};

}  // namespace eng
