#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/ScreenDevice.h"
#include "platform/Single.h"

namespace placas {

// Text: glyphs of code page 437 in the 80 x 30 cells, at the text position, in the current colour
// on colour 0. Text is never clipped by the viewport.

void ScreenDevice::locate(float row, float column) {
  state.textRow = static_cast<int>(std::clamp<std::int64_t>(wholeNumber(row, 1), 1, kRows));
  state.textColumn =
      static_cast<int>(std::clamp<std::int64_t>(wholeNumber(column, 1), 1, kColumns));
}

void ScreenDevice::drawGlyph(unsigned char code, int row, int column) {
  const Glyph& glyph = kScreenFont[code];
  const int x0 = kCellWidth * (column - 1);
  const int y0 = kCellHeight * (row - 1);
  const auto ink = static_cast<std::uint8_t>(state.currentColour);
  for (int r = 0; r < kCellHeight; ++r) {
    std::uint8_t* line = &pixels[static_cast<std::size_t>(y0 + r) * kWidth + x0];
    const std::uint8_t bits = glyph[static_cast<std::size_t>(r)];
    for (int c = 0; c < kCellWidth; ++c) line[c] = (bits & (0x80 >> c)) ? ink : 0;
  }
}

void ScreenDevice::newline() {
  state.textColumn = 1;
  if (state.textRow < kRows)
    ++state.textRow;  // the last row scrolls nothing: the position stays there
}

void ScreenDevice::printText(std::string_view text, TextEnd end) {
  auto put = [this](unsigned char code) {
    // A text that runs past column 80 goes on at the start of the next row.
    if (state.textColumn > kColumns) newline();
    drawGlyph(code, state.textRow, state.textColumn);
    ++state.textColumn;
  };
  for (char c : text) put(static_cast<unsigned char>(c));
  switch (end) {
    case TextEnd::Newline:
      newline();
      break;
    case TextEnd::Stay:
      break;
    case TextEnd::NextZone: {
      const int onLine = state.textColumn - 1;
      const int blanks = kZoneWidth - onLine % kZoneWidth;
      for (int b = 0; b < blanks; ++b) put(' ');
      break;
    }
  }
}

}  // namespace placas
