#pragma once
// What the X server shows in a window, read from `xwd` (the X Window Dump format), and what it
// should show: a screen at a whole scale, placed in the window with black around it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/files/IndexedPng.h"

namespace placas::testing {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // red, green, blue of each pixel, row by row from the top
};

struct XwdRead {
  RgbImage image;
  std::string error;  // empty on success
};

// A window dump of a true- or direct-colour window (any byte order, 24 or 32 bits a pixel).
XwdRead readXwd(std::string_view dump);

// `screen` at `scale` window pixels per screen pixel, its top left corner at (x, y) of a black
// picture of `width` x `height` (parts outside it cut off).
RgbImage placedScreen(const IndexedImage& screen, int width, int height, int scale, int x, int y);

// Where two pictures differ ("" when they are the same): the size, or the first pixel and the
// number of pixels that differ.
std::string pictureDifference(const RgbImage& shown, const RgbImage& expected);

// Writes an RGB PNG, to look at what a test saw; "" on success.
std::string writeRgbPng(const std::filesystem::path& path, const RgbImage& image);

}  // namespace placas::testing
