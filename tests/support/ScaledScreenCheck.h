#pragma once
// What a screen enlarged to any size must keep, read off the picture an output shows: the colour
// at every screen pixel's centre, edges softened by at most one output pixel, and strokes that
// keep one width to within one output pixel. Used on the real windows' and the page's pictures,
// and on the scaler's own output.

#include <string>

#include "platform/IndexedImage.h"
#include "support/WindowCapture.h"

namespace placas::testing {

// Where the screen is in the picture: its corner and its size (4:3, at least the screen's).
struct ScreenBox {
  int x = 0, y = 0, width = 640, height = 480;
};

// "" when `shown` holds `screen` at `box` as described above, else the first faults found, each
// with the screen pixel it is at. Black around the box is not looked at.
std::string scaledScreenFaults(const RgbImage& shown, const IndexedImage& screen, ScreenBox box);

}  // namespace placas::testing
