/*
 * Turns the bytes of a window dump into rows of RGB pixels, builds by hand the picture a window
 * should hold, and tells where two such pictures differ. readXwd checks the header before it
 * touches any pixel, then passes every pixel's three masks through component. placedScreen gives
 * the same RgbImage form, so pictureDifference can compare the two byte by byte, and writeRgbPng
 * can save either. Errors come back as text, and an empty string means success.
 */
#include "support/WindowCapture.h"

#include <png.h>

#include <array>
#include <sstream>

namespace placas::testing {

namespace {

// The header's fields, each a 32-bit number written most significant byte first.
enum XwdField {
  // Values are positions in 32-bit words, not byte offsets: kBitsPerPixel, 11, is read from bytes
  // 44 to 47.
  kHeaderSize = 0,
  kFileVersion = 1,
  kPixmapFormat = 2,
  kWidth = 4,
  kHeight = 5,
  kByteOrder = 7,
  kBitsPerPixel = 11,
  kBytesPerLine = 12,
  kVisualClass = 13,
  kRedMask = 14,
  kGreenMask = 15,
  kBlueMask = 16,
  kColourCount = 19,
  kFieldCount = 25,
};
constexpr std::uint32_t kZPixmap = 2;
constexpr std::uint32_t kTrueColour = 4;
constexpr std::uint32_t kDirectColour = 5;  // as true colour, each component through a colour map
constexpr std::size_t kColourEntryBytes = 12;

// Does no bounds check: `at + length` must lie within `bytes`. The cast to unsigned char keeps a
// byte above 127 from being sign-extended over the bits already gathered.
std::uint32_t bigEndian(std::string_view bytes, std::size_t at, std::size_t length = 4) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < length; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The 8-bit component a mask selects (masks of 8 contiguous bits, as on every visual of 24 bits),
// through the colour map's column for it where there is one (a direct-colour visual).
std::uint8_t component(std::uint32_t pixel, std::uint32_t mask,
                       const std::vector<std::uint8_t>& map) {
  // Without this the search for the lowest set bit would not end.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1u) == 0) ++shift;
  // With mask 0x00ff00 and pixel 0x123456 the shift is 8 and the value 0x34.
  const std::uint32_t value = (pixel & mask) >> shift;
  if (map.empty()) return static_cast<std::uint8_t>(value);
  return value < map.size() ? map[value] : 0;
}

}  // namespace

XwdRead readXwd(std::string_view dump) {
  XwdRead read;
  // 25 fields of 4 bytes: at least 100 bytes must be there before the fields are read.
  if (dump.size() < kFieldCount * 4) {
    read.error = "the dump is shorter than its header";
    return read;
  }
  std::array<std::uint32_t, kFieldCount> field{};
  for (std::size_t i = 0; i < field.size(); ++i) field[i] = bigEndian(dump, i * 4);
  if (field[kFileVersion] != 7) {
    read.error = "not a window dump of version 7";
    return read;
  }
  const bool direct = field[kVisualClass] == kDirectColour;
  if (field[kPixmapFormat] != kZPixmap || (field[kVisualClass] != kTrueColour && !direct) ||
      (field[kBitsPerPixel] != 32 && field[kBitsPerPixel] != 24)) {
    read.error = "not a true- or direct-colour dump of 24 or 32 bits a pixel";
    return read;
  }
  const std::size_t width = field[kWidth], height = field[kHeight];
  const std::size_t lineBytes = field[kBytesPerLine], pixelBytes = field[kBitsPerPixel] / 8;
  // Pixels follow the header, at its own stated size, and the colour map. Widening to size_t
  // before multiplying keeps the sum from wrapping at 32 bits.
  const std::size_t data =
      std::size_t{field[kHeaderSize]} + std::size_t{field[kColourCount]} * kColourEntryBytes;
  // The order matters: a width above 0 makes lineBytes above 0 once its own test has passed, so
  // the division is valid, and `data` is compared with the size before it is subtracted, so the
  // difference cannot wrap.
  if (width == 0 || height == 0 || width > 1u << 14 || height > 1u << 14 ||
      lineBytes < width * pixelBytes || data > dump.size() ||
      (dump.size() - data) / lineBytes < height) {
    read.error = "the dump's pixels are cut short";
    return read;
  }
  // Each colour-map entry: its pixel value, then red, green and blue in 16 bits each. A direct
  // colour visual looks each component up on its own, in entry `value` of its column.
  std::array<std::vector<std::uint8_t>, 3> maps;
  // For true colour the maps stay empty, which makes component return the masked value itself.
  if (direct) {
    for (std::size_t entry = 0; entry < field[kColourCount]; ++entry) {
      const std::size_t at = field[kHeaderSize] + entry * kColourEntryBytes;
      // Of each 16-bit intensity the high byte is kept: 0xABCD becomes 0xAB.
      for (std::size_t c = 0; c < 3; ++c)
        maps[c].push_back(static_cast<std::uint8_t>(bigEndian(dump, at + 4 + 2 * c, 2) >> 8));
    }
  }
  const bool mostSignificantFirst = field[kByteOrder] == 1;
  RgbImage& image = read.image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.rgb.resize(width * height * 3);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      // Lines are stepped by lineBytes, since a line may be padded beyond its last pixel.
      const std::size_t at = data + y * lineBytes + x * pixelBytes;
      std::uint32_t pixel = 0;
      // Bytes 11 22 33 (hex) give 0x112233 with the most significant byte first, else 0x332211.
      for (std::size_t i = 0; i < pixelBytes; ++i) {
        const auto byte = static_cast<unsigned char>(dump[at + i]);
        pixel |= std::uint32_t{byte} << (8 * (mostSignificantFirst ? pixelBytes - 1 - i : i));
      }
      std::uint8_t* out = &image.rgb[(y * width + x) * 3];
      out[0] = component(pixel, field[kRedMask], maps[0]);
      out[1] = component(pixel, field[kGreenMask], maps[1]);
      out[2] = component(pixel, field[kBlueMask], maps[2]);
    }
  }
  return read;
}

RgbImage placedScreen(const IndexedImage& screen, int width, int height, int scale, int x, int y) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const int sx = column - x, sy = row - y;
      // Negative offsets must go before the division: -1 / 2 is 0 and would repeat the first
      // column outside the screen. With x = 10 and scale 2, column 13 has sx = 3 and shows screen
      // column 1.
      if (sx < 0 || sy < 0 || sx >= screen.width * scale || sy >= screen.height * scale) continue;
      const std::uint8_t index =
          screen.indices[static_cast<std::size_t>(sy / scale) * screen.width + sx / scale];
      const auto& colour = screen.palette.at(index);
      std::uint8_t* out = &image.rgb[(static_cast<std::size_t>(row) * width + column) * 3];
      out[0] = colour[0];
      out[1] = colour[1];
      out[2] = colour[2];
    }
  }
  return image;
}

std::string pictureDifference(const RgbImage& shown, const RgbImage& expected) {
  std::ostringstream report;
  // Sizes come first because the loop below uses one offset for both pictures.
  if (shown.width != expected.width || shown.height != expected.height) {
    report << "the window shows " << shown.width << " x " << shown.height << " pixels, not "
           << expected.width << " x " << expected.height;
    return report.str();
  }
  std::size_t differing = 0;
  for (std::size_t at = 0; at + 2 < shown.rgb.size(); at += 3) {
    if (shown.rgb[at] == expected.rgb[at] && shown.rgb[at + 1] == expected.rgb[at + 1] &&
        shown.rgb[at + 2] == expected.rgb[at + 2])
      continue;
    if (differing++ == 0) {
      // In a picture 4 wide, offset 18 is pixel 6, reported as (2,1).
      const std::size_t pixel = at / 3;
      report << "first at (" << pixel % shown.width << "," << pixel / shown.width
             << "): " << int(shown.rgb[at]) << "," << int(shown.rgb[at + 1]) << ","
             << int(shown.rgb[at + 2]) << " against " << int(expected.rgb[at]) << ","
             << int(expected.rgb[at + 1]) << "," << int(expected.rgb[at + 2]) << "; ";
    }
  }
  if (differing > 0) report << differing << " pixels differ";
  return report.str();
}

std::string writeRgbPng(const std::filesystem::path& path, const RgbImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng that rows are packed without padding; a result of 0 is failure.
  if (png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr) != 0) return "";
  return "cannot write " + path.string() + ": " + png.message;
}

}  // namespace placas::testing
