#pragma once
// A palette value as setPalette takes it (blue * 65536 + green * 256 + red, each component 0..63)
// turned into the 8-bit red, green and blue a display shows: each 6-bit component scaled so that
// 63 is full brightness.

#include <array>
#include <cmath>
#include <cstdint>

namespace placas {

inline std::array<std::uint8_t, 3> paletteRgb(std::int32_t value) {
  const auto scaled = [](std::int32_t component) {
    return static_cast<std::uint8_t>(std::lround((component & 63) * 255.0 / 63.0));
  };
  return {scaled(value), scaled(value >> 8), scaled(value >> 16)};
}

}  // namespace placas
