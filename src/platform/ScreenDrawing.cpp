// The screen's drawing in pixel and window coordinates: the screen and its palette, the
// viewport and window, and the primitives.
//
// How a drawing call becomes pixels. drawLine, drawBox, fillBox, lineTo, plotPoint and the
// macros' moves (ScreenMacros.cpp) all take the same road, one stage after the other:
//
//   1. Logical point: a Point in the current window's coordinates, or in pixels when no window
//      is set (state.windowSet).
//   2. Window mapping: WindowMapping::toPhysical (ScreenDevice.h) maps it onto the viewport, y up,
//      as unrounded doubles. toLogical is its inverse, for where a macro move ends.
//   3. Far clip: a line is cut in double precision to the far box of +-kFarLimit pixels
//      (FarClip.h, clipToFarBoxQuickly), so that a far-off end keeps the line's direction and no
//      conversion overflows; a point is drawn only strictly inside the box (roundsToPixel).
//   4. Pixel rounding: each end to the nearest whole pixel, halves to even (pinnedPixel).
//   5. Viewport: only pixels inside state.view are written (PixelRect::contains); a line with
//      both ends inside needs no test on the way.
//   6. Line stepping: the midpoint rule along the major axis (rasterLine; stepLineInView when
//      both ends are in the viewport).
//
// LineTrail (LineTrail.h) is the fast path of the same road for the plots' joined lines: it maps
// each point once (stage 2), takes stages 3 to 6 inline where both ends are in the far box and the
// viewport, and hands any other line to rasterLine, so its pixels are lineTo's to the bit.

#include "platform/ScreenDevice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/FarClip.h"
#include "platform/FreshMemory.h"
#include "platform/PaletteValue.h"
#include "platform/Single.h"

namespace placas {

ScreenDevice::ScreenDevice() {
  growWithPagesGiven(pixels, static_cast<std::size_t>(kWidth) * kHeight);
}

void ScreenDevice::openScreen() {
  std::fill(pixels.begin(), pixels.end(), 0);
  state = ScreenState{};
  state.lastPoint = {kWidth / 2.0, kHeight / 2.0};
}

void ScreenDevice::setPalette(const std::array<std::int32_t, 16>& values) {
  palette = values;
}

std::array<std::uint8_t, 3> ScreenDevice::rgbOf(int colour) const {
  return paletteRgb(palette[static_cast<std::size_t>(colour & 15)]);
}

int ScreenDevice::colourArgument(float colour) const {
  if (std::isnan(colour)) return state.currentColour;
  const std::int64_t c = wholeNumber(colour);
  if (c == -1) return state.currentColour;
  return static_cast<int>(c & 15);  // the device has 16 colours; other values wrap
}

void ScreenDevice::setColor(float colour) {
  if (std::isnan(colour)) return;
  state.currentColour = static_cast<int>(wholeNumber(colour) & 15);
}

// --- Viewport and window: the operands of the mapping (stage 2) ---

Point ScreenDevice::toLogical(double px, double py) const {
  if (!state.windowSet) return {px, py};
  return {state.windowLeft + (px - state.view.left) * (state.windowRight - state.windowLeft) /
                                 (state.view.right - state.view.left),
          state.windowBottom + (state.view.bottom - py) * (state.windowTop - state.windowBottom) /
                                   (state.view.bottom - state.view.top)};
}

void ScreenDevice::setView(float x1, float y1, float x2, float y2) {
  auto pin = [](float v, int limit) {
    return static_cast<int>(std::clamp<std::int64_t>(wholeNumber(v), 0, limit));
  };
  const int ax = pin(x1, kWidth - 1), bx = pin(x2, kWidth - 1);
  const int ay = pin(y1, kHeight - 1), by = pin(y2, kHeight - 1);
  state.view = {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

void ScreenDevice::resetView() {
  state.view = {0, 0, kWidth - 1, kHeight - 1};
}

void ScreenDevice::setWindow(float x1, float y1, float x2, float y2) {
  state.windowSet = true;
  state.windowLeft = x1;
  state.windowBottom = y1;
  state.windowRight = x2;
  state.windowTop = y2;
}

void ScreenDevice::resetWindow() {
  state.windowSet = false;
  state.windowLeft = state.windowBottom = state.windowRight = state.windowTop = 0;
}

// --- The primitives: stages 3 to 6 ---

void ScreenDevice::setPixel(int x, int y, int colour) {
  if (!state.view.contains(x, y)) return;
  pixels[static_cast<std::size_t>(y) * kWidth + x] = static_cast<std::uint8_t>(colour);
}

void ScreenDevice::rasterLine(double x1, double y1, double x2, double y2, int colour) {
  if (!isFinitePoint(x1, y1) || !isFinitePoint(x2, y2)) return;
  if (!clipToFarBoxQuickly(x1, y1, x2, y2)) return;
  const std::int64_t ax = pinnedPixel(x1), ay = pinnedPixel(y1), bx = pinnedPixel(x2),
                     by = pinnedPixel(y2);
  if (state.view.contains(static_cast<int>(ax), static_cast<int>(ay)) &&
      state.view.contains(static_cast<int>(bx), static_cast<int>(by))) {
    stepLineInView(pixels.data(), static_cast<int>(ax), static_cast<int>(ay), static_cast<int>(bx),
                   static_cast<int>(by), colour);
    return;
  }
  // Otherwise the same steps, tested against the viewport.
  const std::int64_t dx = bx - ax, dy = by - ay;
  const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const bool alongX = adx >= ady;
  const std::int64_t major = alongX ? adx : ady, minor = alongX ? ady : adx;
  const std::int64_t majorStart = alongX ? ax : ay, minorStart = alongX ? ay : ax;
  const int majorSign = (alongX ? dx : dy) < 0 ? -1 : 1;
  const int minorSign = (alongX ? dy : dx) < 0 ? -1 : 1;
  const std::int64_t increment = major == 0 ? 0 : 2 * minor;
  const std::int64_t denominator = 2 * std::max<std::int64_t>(major, 1);
  // Only the steps whose major coordinate lies in the viewport can show: at most 640 of them.
  const std::int64_t low = alongX ? state.view.left : state.view.top,
                     high = alongX ? state.view.right : state.view.bottom;
  std::int64_t kFirst = 0, kLast = major;
  if (majorSign > 0) {
    kFirst = std::max<std::int64_t>(kFirst, low - majorStart);
    kLast = std::min<std::int64_t>(kLast, high - majorStart);
  } else {
    kFirst = std::max<std::int64_t>(kFirst, majorStart - high);
    kLast = std::min<std::int64_t>(kLast, majorStart - low);
  }
  if (kFirst > kLast) return;
  // The pixel nearest the ideal line at step k is `offset` minor steps along, offset being
  // (2 k minor + major) / (2 major) rounded down (midpoint rule, halves away from the start). It
  // is divided once, at the first step shown, then carried: each step adds 2 minor, at most
  // 2 major, to the numerator, so the quotient grows by at most one.
  const std::int64_t first = major == 0 ? 0 : 2 * kFirst * minor + major;
  // A line that starts in the viewport starts at offset 0 with `first` (< denominator) left over.
  std::int64_t offset = kFirst == 0 ? 0 : first / denominator;
  std::int64_t remainder = kFirst == 0 ? first : first % denominator;
  for (std::int64_t k = kFirst; k <= kLast; ++k) {
    const std::int64_t a = majorStart + majorSign * k;
    const std::int64_t b = minorStart + minorSign * offset;
    remainder += increment;
    if (remainder >= denominator) {
      remainder -= denominator;
      ++offset;
    }
    const std::int64_t x = alongX ? a : b, y = alongX ? b : a;
    if (state.view.contains(static_cast<int>(x), static_cast<int>(y))) {
      pixels[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(colour);
    }
  }
}

void ScreenDevice::fillPixels(double x1, double y1, double x2, double y2, int colour) {
  if (!isFinitePoint(x1, y1) || !isFinitePoint(x2, y2)) return;
  const int left = std::max(std::min(pinnedPixel(x1), pinnedPixel(x2)), state.view.left);
  const int right = std::min(std::max(pinnedPixel(x1), pinnedPixel(x2)), state.view.right);
  const int top = std::max(std::min(pinnedPixel(y1), pinnedPixel(y2)), state.view.top);
  const int bottom = std::min(std::max(pinnedPixel(y1), pinnedPixel(y2)), state.view.bottom);
  for (int y = top; y <= bottom; ++y) {
    if (left > right) break;
    std::uint8_t* line = &pixels[static_cast<std::size_t>(y) * kWidth];
    std::fill(line + left, line + right + 1, static_cast<std::uint8_t>(colour));
  }
}

void ScreenDevice::drawLine(Point from, Point to, float colour) {
  double x1, y1, x2, y2;
  toPhysical(from, x1, y1);
  toPhysical(to, x2, y2);
  rasterLine(x1, y1, x2, y2, colourArgument(colour));
  state.lastPoint = to;
}

void ScreenDevice::drawBox(Point corner1, Point corner2, float colour) {
  double x1, y1, x2, y2;
  toPhysical(corner1, x1, y1);
  toPhysical(corner2, x2, y2);
  const int c = colourArgument(colour);
  rasterLine(x1, y1, x2, y1, c);
  rasterLine(x2, y1, x2, y2, c);
  rasterLine(x2, y2, x1, y2, c);
  rasterLine(x1, y2, x1, y1, c);
  state.lastPoint = corner2;
}

void ScreenDevice::fillBox(Point corner1, Point corner2, float colour) {
  double x1, y1, x2, y2;
  toPhysical(corner1, x1, y1);
  toPhysical(corner2, x2, y2);
  fillPixels(x1, y1, x2, y2, colourArgument(colour));
  state.lastPoint = corner2;
}

void ScreenDevice::lineTo(Point to, float colour) {
  drawLine(state.lastPoint, to, colour);
}

void ScreenDevice::plotPoint(Point at) {
  double x, y;
  toPhysical(at, x, y);
  if (roundsToPixel(x, y)) {
    setPixel(pinnedPixel(x), pinnedPixel(y), state.currentColour);
  }
  state.lastPoint = at;
}

}  // namespace placas
