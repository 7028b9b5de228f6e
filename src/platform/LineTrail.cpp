#include "platform/LineTrail.h"

#include <cstdint>

#include "platform/FarClip.h"

namespace placas {

LineTrail::LineTrail(ScreenDevice& screen) : screen(screen), mapping(screen.state) {
  const Mapped last = map(screen.state.lastPoint);
  lastX = last.x;
  lastY = last.y;
}

void LineTrail::moveTo(Point at) {
  screen.plotPoint(at);
  const Mapped mapped = map(at);
  lastX = mapped.x;
  lastY = mapped.y;
}

void LineTrail::lineThrough(const MappedPoint* first, std::size_t count, std::ptrdiff_t stride) {
  if (count == 0) return;
  // Everything a line reads is kept here rather than read back from the screen after each pixel
  // written: a byte written could, for all the compiler knows, be any of it.
  const PixelRect view = screen.state.view;
  const bool noView = view.right < view.left || view.bottom < view.top;
  const auto viewWidth = static_cast<unsigned>(view.right - view.left);
  const auto viewHeight = static_cast<unsigned>(view.bottom - view.top);
  const auto inView = [&](int x, int y) {
    return !noView && static_cast<unsigned>(x - view.left) <= viewWidth &&
           static_cast<unsigned>(y - view.top) <= viewHeight;
  };
  const int colour = screen.state.currentColour;
  std::uint8_t* const pixels = screen.pixels.data();
  double fromX = lastX, fromY = lastY;
  bool fromInFarBox = withinFarBox(fromX, fromY);
  int fromPixelX = fromInFarBox ? pixelWithinFarBox(fromX) : 0;
  int fromPixelY = fromInFarBox ? pixelWithinFarBox(fromY) : 0;
  bool fromInView = fromInFarBox && inView(fromPixelX, fromPixelY);
  for (std::size_t k = 0; k < count; ++k) {
    const MappedPoint& point = first[static_cast<std::ptrdiff_t>(k) * stride];
    const double x = point.mapped.x, y = point.mapped.y;
    const bool inFarBox = withinFarBox(x, y);
    bool stepped = false;
    if (fromInView && inFarBox) {
      // Both ends in the far box: there the clip keeps the start as it is and makes the end
      // start + (end - start), which may differ from the end by a rounding, so it is rounded
      // anew.
      const int endX = pixelWithinFarBox(fromX + (x - fromX));
      const int endY = pixelWithinFarBox(fromY + (y - fromY));
      if (inView(endX, endY)) {
        ScreenDevice::stepLineInView(pixels, fromPixelX, fromPixelY, endX, endY, colour);
        stepped = true;
      }
    }
    if (!stepped) screen.rasterLine(fromX, fromY, x, y, colour);
    fromX = x;
    fromY = y;
    if (inFarBox) {
      fromPixelX = pixelWithinFarBox(x);
      fromPixelY = pixelWithinFarBox(y);
    }
    fromInView = inFarBox && inView(fromPixelX, fromPixelY);
  }
  lastX = fromX;
  lastY = fromY;
  screen.state.lastPoint = first[static_cast<std::ptrdiff_t>(count - 1) * stride].logical;
}

}  // namespace placas
