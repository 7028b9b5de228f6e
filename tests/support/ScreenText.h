#pragma once
// Reads text back off the screen: whether the cells at a place show a given text in a colour.

#include <string_view>

#include "platform/ScreenDevice.h"

namespace placas::testing {

// True when the cells from (row, column) on show `text` drawn in `colour` on colour 0, exactly
// as printText draws it.
inline bool cellsShow(const ScreenDevice& screen, int row, int column, std::string_view text,
                      int colour) {
  ScreenDevice reference;
  reference.openScreen();
  reference.setColor(static_cast<float>(colour));
  reference.locate(static_cast<float>(row), static_cast<float>(column));
  reference.printText(text, TextEnd::Stay);
  for (std::size_t c = 0; c < text.size(); ++c) {
    const int x0 = 8 * (column - 1 + static_cast<int>(c)), y0 = 16 * (row - 1);
    for (int y = y0; y < y0 + 16; ++y)
      for (int x = x0; x < x0 + 8; ++x)
        if (screen.pixel(x, y) != reference.pixel(x, y)) return false;
  }
  return true;
}

}  // namespace placas::testing
