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

// True when the message box of a failure (ui/MessageBox.h) begins its first line with `text`:
// row 14 for a message of one or two lines, row 13 for one of three.
inline bool failureBoxBegins(const ScreenDevice& screen, std::string_view text) {
  constexpr int kMessageColour = 15;
  return cellsShow(screen, 14, 5, text, kMessageColour) ||
         cellsShow(screen, 13, 5, text, kMessageColour);
}

}  // namespace placas::testing
