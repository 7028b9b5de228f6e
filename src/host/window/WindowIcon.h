#pragma once
// The program's icon on its window. It is drawn when the program is built, by tools/icongen.cpp,
// with the same drawing as the icons installed beside the program, and compiled in, so that no
// file is needed at run time.

#include <array>
#include <cstdint>

namespace placas {

inline constexpr int kWindowIconSize = 64;

// Red, green, blue and alpha (0 transparent) of each pixel, row by row from the top.
extern const std::array<std::uint8_t, kWindowIconSize * kWindowIconSize * 4> kWindowIconRgba;

}  // namespace placas
