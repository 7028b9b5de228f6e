#pragma once
// Joined lines, each from where the last one ended, drawn as ScreenDevice::lineTo draws them but
// with every point mapped to pixels once, not once as a line's end and again as the next one's
// start. A wire-frame plot draws its grid this way, a line of a pixel or two per point.

#include "platform/FarClip.h"
#include "platform/ScreenDevice.h"

namespace placas {

// Draws from the screen's last point on, in the window, viewport and current colour the screen
// has when the trail is made; those must not change while it draws. The pixels and the state it
// leaves are those of plotPoint and lineTo(to, -1) on the screen.
class LineTrail {
 public:
  explicit LineTrail(ScreenDevice& screen);

  // As plotPoint(at).
  void moveTo(Point at);

  // A point's pixel coordinates, unrounded, as the screen maps it.
  struct Mapped {
    double x, y;
  };
  Mapped map(Point logical) const {
    Mapped at;
    mapping.toPhysical(logical, at.x, at.y);
    return at;
  }

  // As lineTo(to): from the last point to `to`, in the current colour.
  void lineTo(Point to) { lineTo(to, map(to)); }

  // The same with `to` mapped already (by map), as a point drawn again is.
  void lineTo(Point to, Mapped at) {
    const double x = at.x, y = at.y;
    const bool inFarBox = withinFarBox(x, y);
    // Both ends in the far box: there the clip keeps the start as it is and makes the end
    // start + (end - start), which may differ from the end by a rounding, so it is rounded anew.
    const bool stepped =
        lastInFarBox && inFarBox && lastInView &&
        stepInView(pixelWithinFarBox(lastX + (x - lastX)), pixelWithinFarBox(lastY + (y - lastY)));
    if (!stepped) screen.rasterLine(lastX, lastY, x, y, colour);
    screen.state.lastPoint = to;
    setLast(x, y, inFarBox);
  }

 private:
  static bool withinFarBox(double x, double y) {
    // Fails for NaN too.
    return x >= -kFarLimit && x <= kFarLimit && y >= -kFarLimit && y <= kFarLimit;
  }

  // Steps the line from the last point to pixel (endX, endY) when that is in the viewport too.
  bool stepInView(int endX, int endY) {
    if (!view.contains(endX, endY)) return false;
    screen.stepLineInView(lastPixelX, lastPixelY, endX, endY, colour);
    return true;
  }

  void setLast(double x, double y, bool inFarBox) {
    lastX = x;
    lastY = y;
    lastInFarBox = inFarBox;
    if (inFarBox) {
      lastPixelX = pixelWithinFarBox(x);
      lastPixelY = pixelWithinFarBox(y);
    }
    lastInView = inFarBox && view.contains(lastPixelX, lastPixelY);
  }

  ScreenDevice& screen;
  WindowMapping mapping;
  PixelRect view;
  int colour;
  // The last point in pixel coordinates, unrounded and, within the far box, rounded.
  double lastX = 0, lastY = 0;
  int lastPixelX = 0, lastPixelY = 0;
  bool lastInFarBox = false, lastInView = false;
};

}  // namespace placas
