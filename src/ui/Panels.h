#pragma once
// The screen's furniture: the black background and the raised grey panels behind blocks of text.

#include "platform/ScreenDevice.h"
#include "ui/MainScreenLayout.h"

namespace placas {

// A grey face framed by a five-pixel bevel, light on the top and left and dark on the bottom and
// right, standing 6 pixels inside the outer edges of the block of text cells from rows topRow to
// bottomRow and columns leftColumn to rightColumn. The bevel colours derive from panelColor
// (0..14). Expects the full screen as viewport, in pixel coordinates.
void drawPanel(ScreenDevice& screen, float topRow, float bottomRow, float leftColumn,
               float rightColumn, float panelColor);

inline void drawPanel(ScreenDevice& screen, const TextBlock& block, float panelColor) {
  drawPanel(screen, block.topRow, block.bottomRow, block.leftColumn, block.rightColumn, panelColor);
}

// The whole screen in colour 7, the background.
void drawBackground(ScreenDevice& screen);

}  // namespace placas
