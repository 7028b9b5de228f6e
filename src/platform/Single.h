#pragma once
// Single precision is the system's storage precision: every stored value is a float, every
// expression is evaluated in double and rounded once where it is stored. These helpers make each
// rounding point visible, and run the counted loops with their single-precision counters.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace placas {

// Rounds a double-precision result to the single precision in which it is stored. Values past
// the float range round to an infinity, as the hardware does, without a formally undefined cast.
inline float toSingle(double value) {
  constexpr double kOverflow = 0x1.ffffffp127;  // halfway between FLT_MAX and 2^128
  if (std::fabs(value) < kOverflow) return static_cast<float>(value);  // nearly every value
  if (value >= kOverflow) return std::numeric_limits<float>::infinity();
  if (value <= -kOverflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);  // NaN
}

// A number used as a size, index, code, row, column or colour: nearest whole number, halves to
// the even neighbour (the default rounding mode). Values beyond the range of a 64-bit integer are
// pinned to its ends and NaN gives `whenNaN`, so no conversion is ever undefined.
inline std::int64_t wholeNumber(double value, std::int64_t whenNaN = 0) {
  // Below 2^52 in magnitude, adding and taking away 2^52 of the value's sign rounds to a whole
  // number in the current rounding mode, exactly as std::nearbyint does (the sum lies where the
  // doubles are the whole numbers), without its call into the maths library: a plot rounds every
  // point it draws. From 2^52 on, every double is whole.
  constexpr double kWhole = 0x1p52;
  if (std::fabs(value) < kWhole) {
    const double shift = std::copysign(kWhole, value);
    return static_cast<std::int64_t>((value + shift) - shift);
  }
  if (std::isnan(value)) return whenNaN;
  constexpr double kLimit = 4.0e18;
  if (value >= kLimit) return static_cast<std::int64_t>(kLimit);
  if (value <= -kLimit) return -static_cast<std::int64_t>(kLimit);
  return static_cast<std::int64_t>(value);
}

// A counted loop: single-precision counter, bound and step taken once, the counter going up to
// the bound for a step of 0 or more and down to it for a negative one, and advanced by adding the
// step and rounding to single. A NaN bound fails either test, so such a loop makes no pass. The
// loop also ends when the counter stops advancing (a step of 0, or a counter that has reached
// 2^24 with step 1), where a plain loop would run for ever.
struct CountedLoop {
  float counter;
  float bound;
  float step = 1;
  bool stuck = false;

  bool running() const { return !stuck && (step >= 0 ? counter <= bound : counter >= bound); }
  void advance() {
    const float next = toSingle(static_cast<double>(counter) + step);
    stuck = next == counter;
    counter = next;
  }
};

// The values a counted loop visits, in order, at most `limit` of them.
inline std::vector<float> countedValues(float start, float bound, float step, std::size_t limit) {
  std::vector<float> values;
  for (CountedLoop loop{start, bound, step}; loop.running() && values.size() < limit;
       loop.advance()) {
    values.push_back(loop.counter);
  }
  return values;
}

}  // namespace placas
