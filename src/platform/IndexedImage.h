#pragma once
// A picture of palette numbers: the screen as it is, for whatever keeps it (a PNG, a window's
// capture) to compare number for number.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace placas {

class ScreenDevice;

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;                 // width * height, row by row from the top
  std::vector<std::array<std::uint8_t, 3>> palette;  // red, green, blue for each index
};

// The screen's pixels and its 16 colours as the screen shows them.
IndexedImage screenImage(const ScreenDevice& screen);

// What makes `image` unfit to be written ("" when nothing): no pixels, a count of pixels that
// is not width x height, no palette or more than 256 colours, a pixel outside the palette.
std::string imageFault(const IndexedImage& image);

}  // namespace placas
