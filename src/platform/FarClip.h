#pragma once
// Lines are clipped in double precision to a far box before their ends become whole pixels, so a
// far-off end point keeps the direction of the line and no conversion can overflow.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace placas {

inline constexpr double kFarLimit = 1.0e6;

// The nearest whole pixel to `v`, halves to the even neighbour, for `v` within the far box: what
// wholeNumber gives there, in one addition. Past 1.5 * 2^52 the doubles are the whole numbers
// (for any v within 2^51 of it), so the sum rounds v in the current rounding mode, and its low
// 32 bits hold the result in two's complement.
inline int pixelWithinFarBox(double v) {
  const double shifted = v + 0x1.8p52;
  std::uint64_t bits = 0;  // (the browser build's library has no std::bit_cast)
  std::memcpy(&bits, &shifted, sizeof bits);
  return static_cast<int>(static_cast<std::uint32_t>(bits));
}

// Whether both coordinates are finite: a point with an infinity or a NaN is never drawn.
inline bool isFinitePoint(double x, double y) {
  return std::isfinite(x) && std::isfinite(y);
}

// Whether a point is drawn as a pixel: finite and strictly inside the far box.
inline bool roundsToPixel(double x, double y) {
  return isFinitePoint(x, y) && std::abs(x) < kFarLimit && std::abs(y) < kFarLimit;
}

// The pixel coordinate of a finite value, pinned to the far box first: a line's end clipped to
// the box may lie a rounding beyond its edge.
inline int pinnedPixel(double v) {
  return pixelWithinFarBox(std::clamp(v, -kFarLimit, kFarLimit));
}

// Whether (x, y) lies in the far box, its edges included; never for NaN.
inline bool withinFarBox(double x, double y) {
  return x >= -kFarLimit && x <= kFarLimit && y >= -kFarLimit && y <= kFarLimit;
}

// Liang-Barsky clipping of the segment to [-kFarLimit, kFarLimit] on both axes; false when no
// part of it is in the box. The ends are finite.
bool clipToFarBox(double& x1, double& y1, double& x2, double& y2);

// The same ends, bit for bit, as clipToFarBox, without its four divisions when both ends are
// already in the box, as they are for nearly every line drawn. There the clip keeps the whole
// segment (entry 0 and exit 1: rounding is monotonic, so no quotient can fall inside (0, 1)),
// and the ends are the clip's own expressions at those parameters.
inline bool clipToFarBoxQuickly(double& x1, double& y1, double& x2, double& y2) {
  if (!(withinFarBox(x1, y1) && withinFarBox(x2, y2))) return clipToFarBox(x1, y1, x2, y2);
  const double dx = x2 - x1, dy = y2 - y1;
  const double ox = x1, oy = y1;
  x1 = ox + 0.0 * dx;
  y1 = oy + 0.0 * dy;
  x2 = ox + dx;
  y2 = oy + dy;
  return true;
}

}  // namespace placas
