/*
 * Turns raw 32-bit draws from a replaceable source into bounded integers, floats and points on a
 * sphere. The helpers all draw through NextU32, so a source installed with SetSource drives them
 * all, and the same seed and calls replay the same results.
 */
#include "engine/core/random.h"

#include <chrono>
#include <cmath>

#include "engine/core/log.h"

namespace eng {

uint32_t RandomSource::Below(uint32_t bound) {
    // Lemire's multiply-and-reject.
    uint64_t m = uint64_t(NextU32()) * bound;
    uint32_t low = uint32_t(m);
    if (low < bound) {
        // This is 2^32 mod bound, the count of low words to redraw so that results stay even. For
        // bound 3 it is 1, so only a low word of 0 is redrawn.
        uint32_t threshold = uint32_t(-bound) % bound;
        // A handful of retries is plenty for a real generator and keeps a scripted one finite.
        for (int tries = 0; low < threshold && tries < 16; ++tries) {
            m = uint64_t(NextU32()) * bound;
            low = uint32_t(m);
        }
    }
    return uint32_t(m >> 32);
}

int RandomSource::Range(int n) {
    if (n <= 0) {
        Log::Warning("Random.Range called with n = ", n, "; returning 0");
        return 0;
    }
    return int(Below(uint32_t(n)));
}

int RandomSource::RangeInclusive(int lo, int hi) {
    if (hi < lo) std::swap(lo, hi);
    uint64_t span = uint64_t(int64_t(hi) - int64_t(lo)) + 1;
    // The full int range spans 2^32 values, too many for Below's argument, but a raw draw already
    // covers it.
    if (span > 0xFFFFFFFFull) return int(int64_t(lo) + int64_t(NextU32()));
    return int(int64_t(lo) + int64_t(Below(uint32_t(span))));
}

float RandomSource::Value(float a, float b) {
    // Dividing by 2^24 - 1, not 2^24, lets the fraction reach 1.
    constexpr uint32_t kMax = (1u << 24) - 1;
    uint32_t k = NextU32() >> 8;  // uniform in [0, 2^24 - 1]
    float r = a + (b - a) * (float(k) / float(kMax));
    // Guard the ends against rounding so both stay reachable and nothing lies outside.
    float lo = a < b ? a : b, hi = a < b ? b : a;
    if (r < lo) r = lo;
    if (r > hi) r = hi;
    return r;
}

Vec3 RandomSource::OnUnitSphere() {
    // Slices of equal height on a sphere have equal area, so a uniform z spreads points evenly.
    float z = Value(-1.0f, 1.0f);
    float phi = Frand01() * 2.0f * kPi;
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(phi), r * std::sin(phi), z};
}

float RandomSource::Frand01() { return float(NextU32() >> 8) / float(1u << 24); }

SeededRandom::SeededRandom(uint64_t seed) {
    // The generator needs an odd increment for its full period.
    inc_ = (seed << 1u) | 1u;
    state_ = 0;
    NextU32();
    state_ += 0x853c49e6748fea9bULL ^ seed;
    NextU32();
}

uint32_t SeededRandom::NextU32() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = uint32_t(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

namespace {
std::unique_ptr<RandomSource>& Current() {
    static std::unique_ptr<RandomSource> source = std::make_unique<SeededRandom>(
        uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    return source;
}
}  // namespace

void Random::Seed(uint64_t seed) { Current() = std::make_unique<SeededRandom>(seed); }
void Random::SetSource(std::unique_ptr<RandomSource> source) {
    // Null is ignored because Source dereferences the pointer unchecked.
    if (source) Current() = std::move(source);
}
// The reference dies at the next Seed or accepted SetSource, which destroys the old source.
RandomSource& Random::Source() { return *Current(); }

}  // namespace eng
