// The engine's one random source. Draws are our own arithmetic over a 32-bit generator,
// so a seed gives the same sequence on every platform.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/math.h"

namespace eng {

// Anything that can stand in for the engine's generator (a scripted source in tests).
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual uint32_t NextU32() = 0;

    // Integer uniform in [0, n); n <= 0 returns 0 and logs a warning.
    virtual int Range(int n);
    // Integer uniform in [lo, hi], both ends possible.
    virtual int RangeInclusive(int lo, int hi);
    // Float in [a, b], both ends possible: a + (b - a)·k / (2^24 - 1).
    virtual float Value(float a, float b);
    // Uniform direction of length 1.
    virtual Vec3 OnUnitSphere();
    // Float in [0, 1).
    virtual float Frand01();

protected:
    // Unbiased integer in [0, bound), bound > 0.
    uint32_t Below(uint32_t bound);
};

// PCG32 (XSH RR).
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(uint64_t seed);
    uint32_t NextU32() override;

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

// Static access to the engine's current source.
class Random {
public:
    static void Seed(uint64_t seed);
    static void SetSource(std::unique_ptr<RandomSource> source);
    static RandomSource& Source();

    static int Range(int n) { return Source().Range(n); }
    static int RangeInclusive(int lo, int hi) { return Source().RangeInclusive(lo, hi); }
    static float Value(float a, float b) { return Source().Value(a, b); }
    static float Value01() { return Source().Value(0.0f, 1.0f); }
    // A probability p is met when Value(0, 1) < p.
    static bool Chance(float p) { return Source().Value(0.0f, 1.0f) < p; }
    static Vec3 OnUnitSphere() { return Source().OnUnitSphere(); }
    // Plain function pointer for libraries that take one.
    static float Frand01() { return Source().Frand01(); }
};

}  // namespace eng
