#include "ui/Panels.h"

#include "platform/Single.h"
#include "ui/ScreenPalette.h"

namespace placas {

namespace {
constexpr Colour kFaceColour = Colour::Grey;
constexpr Colour kBackgroundColour = Colour::Black;
constexpr float kBevelWidth = 5;
constexpr double kCellWidth = ScreenDevice::kCellWidth;
constexpr double kCellHeight = ScreenDevice::kCellHeight;
constexpr double kInsideCells = 6;  // how far the panel's outer edge stands inside its cells
}  // namespace

void drawPanel(ScreenDevice& screen, float topRow, float bottomRow, float leftColumn,
               float rightColumn, float panelColor) {
  // Subtracting seven, not eight, makes 8..13 match 1..6 and 14 match 7; black (7) takes a dark
  // grey shadow so that the bevel shows on the black background.
  float q = panelColor;
  if (q > 7) q = toSingle(q - 7.0);
  const float lightColor = toSingle(q + 8.0);
  if (q == 7) q = 8;
  const float darkColor = q;

  const float left = toSingle(kCellWidth * leftColumn - kCellWidth + kInsideCells);
  const float top = toSingle(kCellHeight * topRow - kCellHeight + kInsideCells);
  const float right = toSingle(kCellWidth * rightColumn - 1 - kInsideCells);
  const float bottom = toSingle(kCellHeight * bottomRow - 1 - kInsideCells);

  // The face goes first so that the panel replaces whatever lay under it.
  screen.fillBox({left, top}, {right, bottom}, kFaceColour);
  // Each ring ends on its top edge, so its top-right corner is light and its bottom-left dark.
  for (CountedLoop t{0, kBevelWidth - 1}; t.running(); t.advance()) {
    const double l = left + static_cast<double>(t.counter);
    const double tp = top + static_cast<double>(t.counter);
    const double r = right - static_cast<double>(t.counter);
    const double b = bottom - static_cast<double>(t.counter);
    screen.drawLine({l, tp}, {l, b}, lightColor);
    screen.drawLine({l, b}, {r, b}, darkColor);
    screen.drawLine({r, b}, {r, tp}, darkColor);
    screen.drawLine({r, tp}, {l, tp}, lightColor);
  }
}

void drawBackground(ScreenDevice& screen) {
  screen.fillBox({0, 0}, {ScreenDevice::kWidth - 1, ScreenDevice::kHeight - 1}, kBackgroundColour);
}

}  // namespace placas
