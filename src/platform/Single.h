#pragma once
// Single precision is the system's storage precision: every stored value is a float, every
// expression is evaluated in double and rounded once where it is stored. These two helpers make
// each rounding point visible.

#include <cmath>
#include <cstdint>

namespace placas {

// Rounds a double-precision result to the single precision in which it is stored.
inline float toSingle(double value) { return static_cast<float>(value); }

// A number used as a size, index, code, row, column or colour: nearest whole number, halves to
// the even neighbour (the default rounding mode). Values beyond the range of a 64-bit integer are
// pinned to its ends and NaN gives `whenNaN`, so no conversion is ever undefined.
inline std::int64_t wholeNumber(double value, std::int64_t whenNaN = 0) {
  if (std::isnan(value)) return whenNaN;
  constexpr double kLimit = 4.0e18;
  if (value >= kLimit) return static_cast<std::int64_t>(kLimit);
  if (value <= -kLimit) return -static_cast<std::int64_t>(kLimit);
  return static_cast<std::int64_t>(std::nearbyint(value));
}

}  // namespace placas
