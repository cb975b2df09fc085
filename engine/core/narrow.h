// Numbers read from files, narrowed to the type of the field that keeps them. A value that does
// not fit is refused, never cast: a cast turns it into infinity or wraps it round, and the harm
// then shows far from the line of the file that caused it.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace eng {

// The nearest float to d, or nothing when d is not finite or rounds to infinity. A value just
// above FLT_MAX that rounds down to it fits: 3.4028235e38 is FLT_MAX written to float precision.
inline std::optional<float> NarrowToFloat(double d) {
    // Halfway between FLT_MAX and 2^128; rounding to nearest takes this and beyond to infinity.
    constexpr double kRoundsToInfinity = 0x1.ffffffp127;
    constexpr float kMax = std::numeric_limits<float>::max();
    if (!(std::fabs(d) < kRoundsToInfinity)) return std::nullopt;
    // The cast is only defined inside float's range; the few values above it round to FLT_MAX.
    if (std::fabs(d) > double(kMax)) return d > 0 ? kMax : -kMax;
    return float(d);
}

enum class WholeFit { Fits, Fraction, OutOfRange };

// Whether d is a whole number within [lo, hi]; out receives it when it is.
inline WholeFit NarrowToWhole(double d, int64_t lo, int64_t hi, int64_t& out) {
    if (std::isnan(d)) return WholeFit::Fraction;
    // 2^63 is the first double past int64_t; comparing before the cast keeps the cast defined.
    if (d < -0x1p63 || d >= 0x1p63) return WholeFit::OutOfRange;
    if (d != std::floor(d)) return WholeFit::Fraction;
    const auto v = static_cast<int64_t>(d);
    if (v < lo || v > hi) return WholeFit::OutOfRange;
    out = v;
    return WholeFit::Fits;
}

}  // namespace eng
