#include <gtest/gtest.h>

#include <cstdint>

#include "platform/PaletteValue.h"
#include "ui/ScreenPalette.h"

namespace placas {
namespace {

// Each named colour against its red, green and blue of 0..63: a name that stood for the wrong
// palette number would draw in the wrong colour everywhere it is used.
TEST(ScreenPaletteTest, EachNameIsItsColour) {
  const struct {
    Colour colour;
    int red, green, blue;
  } named[] = {
      {Colour::Grey, 42, 42, 42},       {Colour::Blue, 0, 0, 42},
      {Colour::Green, 0, 42, 0},        {Colour::Cyan, 0, 42, 42},
      {Colour::Red, 42, 0, 0},          {Colour::Magenta, 42, 0, 42},
      {Colour::Brown, 42, 21, 0},       {Colour::Black, 0, 0, 0},
      {Colour::DarkGrey, 21, 21, 21},   {Colour::LightBlue, 19, 22, 62},
      {Colour::LightGreen, 16, 63, 26}, {Colour::LightCyan, 0, 63, 63},
      {Colour::LightRed, 63, 20, 24},   {Colour::LightMagenta, 63, 20, 63},
      {Colour::Yellow, 63, 63, 20},     {Colour::White, 63, 63, 63},
  };
  ASSERT_EQ(std::size(named), kScreenPalette.size());
  for (const auto& n : named) {
    EXPECT_EQ(kScreenPalette[n.colour], n.blue * 65536 + n.green * 256 + n.red) << n.colour;
  }
}

TEST(ScreenPaletteTest, SixBitComponentsScaleToEightBits) {
  const struct {
    std::int32_t value;
    std::array<std::uint8_t, 3> rgb;
  } cases[] = {
      {0, {0, 0, 0}},
      {63 + 63 * 256 + 63 * 65536, {255, 255, 255}},
      {42 + 21 * 256, {170, 85, 0}},
      {19 + 22 * 256 + 62 * 65536, {77, 89, 251}},
      // Only six bits of each component count.
      {64 + 127 * 256, {0, 255, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(paletteRgb(c.value), c.rgb) << c.value;
}

}  // namespace
}  // namespace placas
