// The icon drawn at build time: the PNGs installed for the desktop and the copy compiled into the
// window are the same drawing, transparent around a rounded square, in the screen's colours.

#include "host/window/WindowIcon.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/Program.h"
#include "platform/ScreenDevice.h"

namespace placas {
namespace {

struct RgbaPng {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::string error;
};

RgbaPng readRgbaPng(const std::string& path) {
  RgbaPng read;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    read.error = path + ": " + image.message;
    return read;
  }
  image.format = PNG_FORMAT_RGBA;
  read.width = static_cast<int>(image.width);
  read.height = static_cast<int>(image.height);
  read.rgba.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, read.rgba.data(), 0, nullptr) == 0)
    read.error = path + ": " + image.message;
  return read;
}

TEST(WindowIcon, EachSizeIsTheSameDrawingInTheScreensColours) {
  ScreenDevice screen;
  screen.setPalette(kScreenPalette);
  std::set<std::array<std::uint8_t, 3>> palette;
  for (int colour = 0; colour < 16; ++colour) palette.insert(screen.rgbOf(colour));

  for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
    SCOPED_TRACE(size);
    const RgbaPng icon =
        readRgbaPng(std::string(PLACAS_ICON_DIR) + "/placas-" + std::to_string(size) + ".png");
    ASSERT_EQ(icon.error, "");
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    const auto at = [&](int x, int y) { return &icon.rgba[(std::size_t(y) * size + x) * 4]; };
    // Transparent corners around the rounded square, opaque within it.
    for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
      EXPECT_EQ(at(x, y)[3], 0) << x << "," << y;
    EXPECT_EQ(at(size / 2, size / 2)[3], 255);
    EXPECT_EQ(at(size / 2, size / 10)[3], 255);
    // Away from the edges of what is drawn (where samples are blended), every pixel is one of
    // the palette's colours; the larger icons have room for several of them unblended.
    std::set<std::array<std::uint8_t, 3>> used;
    int flat = 0;
    for (int y = 1; y + 1 < size; ++y) {
      for (int x = 1; x + 1 < size; ++x) {
        bool same = true;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            for (int c = 0; c < 4; ++c) same = same && at(x + dx, y + dy)[c] == at(x, y)[c];
        if (!same || at(x, y)[3] != 255) continue;
        ++flat;
        const std::array<std::uint8_t, 3> rgb{at(x, y)[0], at(x, y)[1], at(x, y)[2]};
        EXPECT_EQ(palette.count(rgb), 1u) << "at " << x << "," << y;
        used.insert(rgb);
      }
    }
    // The smallest icons are mostly edges, blended as they must be.
    EXPECT_GT(flat, size >= 32 ? size * size / 4 : size / 4);
    EXPECT_GE(used.size(), size >= 128 ? 3u : 1u);
    if (size == kWindowIconSize) {
      EXPECT_TRUE(icon.rgba ==
                  std::vector<std::uint8_t>(kWindowIconRgba.begin(), kWindowIconRgba.end()))
          << "the window's icon is not the installed one";
    }
  }
}

// The scalable icon is the same drawing as shapes: the rounded square, every cell of the plate
// as a polygon with its four grid lines, the contour and the load, in the screen's colours only.
TEST(WindowIcon, TheScalableIconIsTheSameDrawingAsShapes) {
  std::ifstream in(std::string(PLACAS_ICON_DIR) + "/placas.svg", std::ios::binary);
  const std::string svg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u) << svg.substr(0, 80);
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
  const auto count = [&svg](const std::string& what) {
    std::size_t found = 0;
    for (std::size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1))
      ++found;
    return found;
  };
  EXPECT_EQ(count("<rect "), 2u);
  EXPECT_EQ(count("<polygon "), 8u * 8 + 3) << "64 cells and three arrow heads";
  EXPECT_EQ(count("<line "), 8u * 8 * 4 + 2 + 3);
  ScreenDevice screen;
  screen.setPalette(kScreenPalette);
  std::set<std::string> palette;
  for (int colour = 0; colour < 16; ++colour) {
    const auto rgb = screen.rgbOf(colour);
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    palette.insert(hex);
  }
  for (std::size_t at = svg.find('#'); at != std::string::npos; at = svg.find('#', at + 1))
    EXPECT_EQ(palette.count(svg.substr(at, 7)), 1u) << svg.substr(at, 7);
}

}  // namespace
}  // namespace placas
