#pragma once
// Joined lines, each from where the last one ended, drawn as ScreenDevice::lineTo draws them but
// with every point mapped to pixels once, not once as a line's end and again as the next one's
// start. A wire-frame plot draws its grid this way, a line of a pixel or two per point.

#include <cstddef>

#include "platform/ScreenDevice.h"

namespace placas {

// Draws from the screen's last point on, in the window, viewport and current colour the screen
// has when the trail is made; those must not change while it draws. The pixels and the state it
// leaves are those of plotPoint and lineTo(to, -1) on the screen.
class LineTrail {
 public:
  // A point's pixel coordinates, unrounded, as the screen maps it.
  struct Mapped {
    double x, y;
  };
  // A point and its mapping (by map).
  struct MappedPoint {
    Point logical;
    Mapped mapped;
  };

  explicit LineTrail(ScreenDevice& screen);

  Mapped map(Point logical) const {
    Mapped at;
    mapping.toPhysical(logical, at.x, at.y);
    return at;
  }

  // As plotPoint(at).
  void moveTo(Point at);

  // As lineTo(to): from the last point to `to`, in the current colour.
  void lineTo(Point to) {
    const MappedPoint point{to, map(to)};
    lineThrough(&point, 1, 1);
  }

  // As lineTo for each of `count` points, `stride` apart from `first` on: the lines through
  // them in order.
  void lineThrough(const MappedPoint* first, std::size_t count, std::ptrdiff_t stride);

 private:
  ScreenDevice& screen;
  WindowMapping mapping;
  // The last point in pixel coordinates, unrounded.
  double lastX = 0, lastY = 0;
};

}  // namespace placas
