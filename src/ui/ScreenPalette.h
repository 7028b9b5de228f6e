#pragma once
// The palette the program sets at start-up, and its colours by name. Every drawing call names its
// colour here; the screen takes it as the palette number it is.

#include <array>
#include <cstdint>

namespace placas {

namespace palette {
// Unscoped inside its own namespace so that a colour passes as the number the screen takes, while
// its names are written Colour::White and clash with nothing.
enum Colour : int {
  Grey = 0,  // every text cell's background and every panel's face
  Blue = 1,
  Green = 2,
  Cyan = 3,
  Red = 4,
  Magenta = 5,
  Brown = 6,
  Black = 7,  // the screen's background
  DarkGrey = 8,
  LightBlue = 9,
  LightGreen = 10,
  LightCyan = 11,
  LightRed = 12,
  LightMagenta = 13,
  Yellow = 14,
  White = 15,
};
}  // namespace palette
using palette::Colour;

// The values set for colours 0 to 15 at start-up, in setPalette's encoding:
// blue * 65536 + green * 256 + red, each component 0..63.
inline constexpr std::array<std::int32_t, 16> kScreenPalette = {
    2763306,  // Grey: 42, 42, 42
    2752512,  // Blue: 0, 0, 42
    10752,    // Green: 0, 42, 0
    2763264,  // Cyan: 0, 42, 42
    42,       // Red: 42, 0, 0
    2752554,  // Magenta: 42, 0, 42
    5418,     // Brown: 42, 21, 0
    0,        // Black
    1381653,  // DarkGrey: 21, 21, 21
    4068883,  // LightBlue: 19, 22, 62
    1720080,  // LightGreen: 16, 63, 26
    4144896,  // LightCyan: 0, 63, 63
    1578047,  // LightRed: 63, 20, 24
    4133951,  // LightMagenta: 63, 20, 63
    1326911,  // Yellow: 63, 63, 20
    4144959,  // White: 63, 63, 63
};

}  // namespace placas
