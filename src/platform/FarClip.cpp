/*
 * Cuts a segment by narrowing its parameter range, t0 to t1, against each side of the box in turn.
 */
#include "platform/FarClip.h"

#include <algorithm>

namespace placas {

bool clipToFarBox(double& x1, double& y1, double& x2, double& y2) {
  double t0 = 0, t1 = 1;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 + kFarLimit, kFarLimit - x1, y1 + kFarLimit, kFarLimit - y1};
  for (int side = 0; side < 4; ++side) {
    if (p[side] == 0) {
      if (q[side] < 0) return false;
      continue;
    }
    // From x1 = 0 to x2 = 4000000, the right side gives 1000000 / 4000000 = 0.25, so t1 becomes
    // 0.25 and x2 1000000.
    const double t = q[side] / p[side];
    if (p[side] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  const double ox = x1, oy = y1;
  x1 = ox + t0 * dx;
  y1 = oy + t0 * dy;
  x2 = ox + t1 * dx;
  y2 = oy + t1 * dy;
  return true;
}

}  // namespace placas
